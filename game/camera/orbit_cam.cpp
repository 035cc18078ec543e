#include "game/camera/orbit_cam.h"

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/components.h"
#include "game/camera/clamp_angle.h"

namespace game {

float OrbitCam::ClampAngle(float angle, float min, float max) {
    return clampAngle(angle, min, max);
}

void OrbitCam::start() {
    // Read back in [0, 360): a camera tilted slightly up (350) is not taken for -10.
    const engine::Vec3 e = object().eulerAngles();
    rotationYAxis = e.y;
    rotationXAxis = e.x;
    if (auto* body = getComponent<engine::RigidBody>()) body->setFreezeRotation(true);
}

void OrbitCam::lateUpdate() {
    if (!target) return;
    rotationYAxis += velocityX;
    rotationXAxis = ClampAngle(rotationXAxis - velocityY, yMinLimit, yMaxLimit);
    const engine::Quat rotation = engine::eulerToQuat({rotationXAxis, rotationYAxis, 0.0f});
    const engine::Vec3 position =
        rotation * engine::Vec3{0.0f, 0.0f, -distance} + target->position();
    object().setRotation(rotation);
    object().setPosition(position);
    // The renderer thins out whatever stands between the camera and the target.
    if (auto* camera = getComponent<engine::Camera>()) camera->focus = target.get();
    const float t = engine().time().deltaTime * smoothTime;
    velocityX = lerpClamped(velocityX, 0.0f, t);
    velocityY = lerpClamped(velocityY, 0.0f, t);
}

} // namespace game
