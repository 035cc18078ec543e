#pragma once
// Circles the point where its target stood at the start, about the vertical, facing it: the
// menus' slowly turning views. Later movement of the target is not followed.

#include "engine/base/math.h"
#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"

namespace game {

class RotateAround : public engine::Component {
    ENGINE_COMPONENT(RotateAround)
public:
    engine::Ref<engine::Object> target;
    /// The circling speed is 20 x speedMod degrees per second.
    float speedMod = 10.0f;

    void start() override;
    void update() override;

    const engine::Vec3& centre() const { return point; }

    static void describe(engine::TypeBuilder<RotateAround>& t) {
        t.required("target", &RotateAround::target).field("speedMod", &RotateAround::speedMod);
    }

private:
    engine::Vec3 point{0.0f};
    bool hasPoint_ = false;
};

} // namespace game
