#include "game/camera/smooth_follow.h"

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/render/components.h"
#include "game/camera/clamp_angle.h"

namespace game {

void SmoothFollowCSharp::lateUpdate() {
    if (!target) return;
    engine::Object& cam = object();
    const float dt = engine().time().deltaTime;
    const engine::Vec3 targetPos = target->position();
    // The yaw alone: the same angle eulerAngles().y reads, without the other two.
    const float wantedYaw = engine::quatYaw(target->rotation());
    const float wantedHeight = targetPos.y + height;
    float currentYaw = engine::quatYaw(cam.rotation());
    float currentHeight = cam.position().y;
    currentYaw = lerpAngle(currentYaw, wantedYaw, rotationDamping * dt);
    currentHeight = lerpClamped(currentHeight, wantedHeight, heightDamping * dt);
    const engine::Quat yawRotation = engine::eulerToQuat({0.0f, currentYaw, 0.0f});
    engine::Vec3 position = targetPos - yawRotation * engine::kForward * distance;
    position.y = currentHeight;
    cam.setPosition(position);
    cam.lookAt(targetPos, engine::kUp);
    // The renderer thins out whatever stands between the camera and the target.
    if (auto* camera = getComponent<engine::Camera>()) camera->focus = target.get();
}

} // namespace game
