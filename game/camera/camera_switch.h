#pragma once
// Switches the gameplay view between the chase camera and a free camera for looking around the
// town. The free camera starts where the chase camera stands, facing the same way, and is the
// one drawn while on; switching off goes back to the chase camera, which kept following the
// goose all along (its listener still hears the town from there). While the free camera is on
// it claims the arrow keys from the bindings (an input context), so they move it instead of
// driving the goose; W, A, S, D still drive.

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/input/input_contexts.h"

namespace game {

class CameraSwitch : public engine::Component {
    ENGINE_COMPONENT(CameraSwitch)
public:
    engine::Ref<engine::Object> chaseCamera;
    engine::Ref<engine::Object> freeCamera;

    /// The LOOK button: on, or back off.
    void toggleFreeCamera();
    bool freeCameraOn() const { return on_; }

    void onEnable() override;
    void onDisable() override;

    static void describe(engine::TypeBuilder<CameraSwitch>& t) {
        t.required("chaseCamera", &CameraSwitch::chaseCamera)
            .required("freeCamera", &CameraSwitch::freeCamera)
            .op("toggleFreeCamera", &CameraSwitch::toggleFreeCamera);
    }

private:
    /// Claims the arrow keys while the free camera is on and the switch live; lets them go else.
    void claimArrows(bool claim);

    bool on_ = false;
    engine::InputContextId arrows_ = engine::InputContextId::None;
};

} // namespace game
