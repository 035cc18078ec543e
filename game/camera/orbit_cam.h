#pragma once
// A camera on a sphere around its target at a fixed distance: clamped pitch, orbit velocities
// that die away. Runs after every update, so it sees the target where it ended the frame.

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"

namespace game {

class OrbitCam : public engine::Component {
    ENGINE_COMPONENT(OrbitCam)
public:
    engine::Ref<engine::Object> target;
    float distance = 5.0f;
    float xSpeed = 120.0f;
    float ySpeed = 120.0f;
    float yMinLimit = -20.0f;
    float yMaxLimit = 80.0f;
    float distanceMin = 0.5f;
    float distanceMax = 15.0f;
    /// How fast the orbit velocities die away, per second.
    float smoothTime = 2.0f;

    static float ClampAngle(float angle, float min, float max);

    void start() override;
    void lateUpdate() override;

    /// Orbit input: yaw added and pitch taken away every frame while it lasts.
    void addVelocity(float yaw, float pitch) {
        velocityX += yaw;
        velocityY += pitch;
    }
    float yaw() const { return rotationYAxis; }
    float pitch() const { return rotationXAxis; }
    float yawVelocity() const { return velocityX; }
    float pitchVelocity() const { return velocityY; }

    static void describe(engine::TypeBuilder<OrbitCam>& t) {
        t.field("target", &OrbitCam::target)
            .field("distance", &OrbitCam::distance)
            .field("xSpeed", &OrbitCam::xSpeed)
            .field("ySpeed", &OrbitCam::ySpeed)
            .field("yMinLimit", &OrbitCam::yMinLimit)
            .field("yMaxLimit", &OrbitCam::yMaxLimit)
            .field("distanceMin", &OrbitCam::distanceMin)
            .field("distanceMax", &OrbitCam::distanceMax)
            .field("smoothTime", &OrbitCam::smoothTime);
    }

private:
    float rotationYAxis = 0.0f;
    float rotationXAxis = 0.0f;
    float velocityX = 0.0f;
    float velocityY = 0.0f;
};

} // namespace game
