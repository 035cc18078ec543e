/*
 * Rebuilds the local rotation on every update from the start rotation and the stored yaw and
 * pitch, so turns do not pile up from frame to frame.
 */
#include "game/camera/smooth_mouse_look.h"

#include "engine/core/object.h"
#include "engine/physics/rigid_body.h"
#include "game/camera/clamp_angle.h"

namespace game {

float SmoothMouseLook::ClampAngle(float angle, float min, float max) {
    return clampAngle(angle, min, max);
}

void SmoothMouseLook::start() {
    if (auto* body = getComponent<engine::RigidBody>()) body->setFreezeRotation(true);
    // Taken before update first overwrites the local rotation; later outside changes to it are
    // replaced.
    originalRotation = object().localRotation();
}

void SmoothMouseLook::update() {
    using engine::angleAxis;
    if (axes == MouseXAndY) {
        // The clamped value is stored back: with the default limits a yaw of 400 becomes 40.
        rotationX = ClampAngle(rotationX, minimumX, maximumX);
        rotationY = ClampAngle(rotationY, minimumY, maximumY);
        // Pitch is applied inside the yaw, so it tilts about the already turned side axis.
        object().setLocalRotation(originalRotation * angleAxis(rotationX, {0.0f, 1.0f, 0.0f}) *
                                  angleAxis(rotationY, {-1.0f, 0.0f, 0.0f}));
    } else if (axes == MouseX) {
        rotationX = ClampAngle(rotationX, minimumX, maximumX);
        object().setLocalRotation(originalRotation * angleAxis(rotationX, {0.0f, 1.0f, 0.0f}));
    } else {
        rotationY = ClampAngle(rotationY, minimumY, maximumY);
        object().setLocalRotation(originalRotation * angleAxis(-rotationY, {1.0f, 0.0f, 0.0f}));
    }
}

} // namespace game
