#pragma once
// A free camera for looking around the town with keyboard and mouse: the arrow keys move it
// along the world axes, the scroll wheel lifts it up and along +z, and dragging with the primary
// mouse button turns it.
//
// Input names: axes "Mouse ScrollWheel", "Mouse X", "Mouse Y"; keys "RightArrow", "LeftArrow",
// "UpArrow", "DownArrow"; the primary mouse button "Mouse0".

#include "engine/base/math.h"
#include "engine/core/component.h"

namespace game {

class CameraMovement : public engine::Component {
    ENGINE_COMPONENT(CameraMovement)
public:
    float minX = -360.0f;
    float maxX = 360.0f;
    float minY = -45.0f;
    float maxY = 45.0f;
    /// Degrees per second per unit of mouse axis.
    float sensX = 100.0f;
    float sensY = 100.0f;

    void update() override;

    float pitch() const { return rotationY; }
    float yaw() const { return rotationX; }
    /// Takes up the view from these Euler angles (a camera it starts from), so turning with the
    /// mouse carries on from there instead of snapping level.
    void lookFrom(const engine::Vec3& eulerDegrees);

    static void describe(engine::TypeBuilder<CameraMovement>& t) {
        t.field("minX", &CameraMovement::minX)
            .field("maxX", &CameraMovement::maxX)
            .field("minY", &CameraMovement::minY)
            .field("maxY", &CameraMovement::maxY)
            .field("sensX", &CameraMovement::sensX)
            .field("sensY", &CameraMovement::sensY);
    }

private:
    float speed = 2.0f;
    float zoomSpeed = 2.0f;
    float rotationY = 0.0f;
    float rotationX = 0.0f;
};

} // namespace game
