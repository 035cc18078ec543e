#pragma once
// Mouse look: the local rotation is the start rotation turned by a clamped yaw and pitch, on the
// axes `axes` selects. Nothing feeds the yaw and pitch yet, so it holds its start rotation
// (within its limits); `look` is where an input would go.

#include "engine/base/math.h"
#include "engine/core/component.h"

namespace game {

class SmoothMouseLook : public engine::Component {
    ENGINE_COMPONENT(SmoothMouseLook)
public:
    enum RotationAxes { MouseXAndY = 0, MouseX = 1, MouseY = 2 };

    /// A RotationAxes value; any other number acts as MouseY.
    int axes = MouseXAndY;
    float sensitivityX = 15.0f;
    float sensitivityY = 15.0f;
    float minimumX = -360.0f;
    float maximumX = 360.0f;
    float minimumY = -60.0f;
    float maximumY = 60.0f;

    static float ClampAngle(float angle, float min, float max);

    void start() override;
    void update() override;

    /// Sets the yaw (positive turns right) and pitch (positive tilts up) before clamping.
    void look(float yaw, float pitch) {
        rotationX = yaw;
        rotationY = pitch;
    }
    float yaw() const { return rotationX; }
    float pitch() const { return rotationY; }

    static void describe(engine::TypeBuilder<SmoothMouseLook>& t) {
        t.field("axes", &SmoothMouseLook::axes)
            .field("sensitivityX", &SmoothMouseLook::sensitivityX)
            .field("sensitivityY", &SmoothMouseLook::sensitivityY)
            .field("minimumX", &SmoothMouseLook::minimumX)
            .field("maximumX", &SmoothMouseLook::maximumX)
            .field("minimumY", &SmoothMouseLook::minimumY)
            .field("maximumY", &SmoothMouseLook::maximumY);
    }

private:
    float rotationX = 0.0f;
    float rotationY = 0.0f;
    engine::Quat originalRotation{1.0f, 0.0f, 0.0f, 0.0f};
};

} // namespace game
