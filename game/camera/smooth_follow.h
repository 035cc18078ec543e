#pragma once
// The chase camera: behind and above its target, its yaw and height easing toward the target's,
// always looking at it. Keeps no state: each frame starts from the camera's own pose.

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"

namespace game {

class SmoothFollowCSharp : public engine::Component {
    ENGINE_COMPONENT(SmoothFollowCSharp)
public:
    engine::Ref<engine::Object> target;
    /// Horizontal distance behind the target.
    float distance = 10.0f;
    /// Height above the target.
    float height = 5.0f;
    /// Per second.
    float heightDamping = 2.0f;
    /// Per second.
    float rotationDamping = 3.0f;

    void lateUpdate() override;

    static void describe(engine::TypeBuilder<SmoothFollowCSharp>& t) {
        t.field("target", &SmoothFollowCSharp::target)
            .field("distance", &SmoothFollowCSharp::distance)
            .field("height", &SmoothFollowCSharp::height)
            .field("heightDamping", &SmoothFollowCSharp::heightDamping)
            .field("rotationDamping", &SmoothFollowCSharp::rotationDamping);
    }
};

} // namespace game
