#pragma once
// Switches the gameplay view between the chase camera and a free camera for looking around the
// town. The free camera starts where the chase camera stands, facing the same way, and is the
// one drawn while on; switching off goes back to the chase camera, which kept following the
// goose all along (its listener still hears the town from there).

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"

namespace game {

class CameraSwitch : public engine::Component {
    ENGINE_COMPONENT(CameraSwitch)
public:
    engine::Ref<engine::Object> chaseCamera;
    engine::Ref<engine::Object> freeCamera;

    /// The LOOK button: on, or back off.
    void toggleFreeCamera();
    bool freeCameraOn() const { return on_; }

    static void describe(engine::TypeBuilder<CameraSwitch>& t) {
        t.required("chaseCamera", &CameraSwitch::chaseCamera)
            .required("freeCamera", &CameraSwitch::freeCamera)
            .op("toggleFreeCamera", &CameraSwitch::toggleFreeCamera);
    }

private:
    bool on_ = false;
};

} // namespace game
