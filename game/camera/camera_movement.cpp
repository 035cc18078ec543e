#include "game/camera/camera_movement.h"

#include "engine/core/engine.h"
#include "engine/core/object.h"

#include <algorithm>

namespace game {

void CameraMovement::lookFrom(const engine::Vec3& eulerDegrees) {
    // Pitch up is a turn about x the other way; read back in (-180, 180].
    const float up = -(engine::wrapDegrees(eulerDegrees.x + 180.0f) - 180.0f);
    rotationY = std::clamp(up, minY, maxY);
    rotationX = eulerDegrees.y;
}

void CameraMovement::update() {
    const engine::Input& in = engine().input();
    const float dt = engine().time().deltaTime;
    engine::Object& cam = object();

    const float s = in.getAxis("Mouse ScrollWheel");
    if (s != 0.0f) cam.translate({0.0f, s * zoomSpeed, s * zoomSpeed}, engine::Space::World);

    const float step = speed * dt;
    if (in.getKey("RightArrow")) cam.translate({step, 0.0f, 0.0f}, engine::Space::World);
    if (in.getKey("LeftArrow")) cam.translate({-step, 0.0f, 0.0f}, engine::Space::World);
    if (in.getKey("UpArrow")) cam.translate({0.0f, 0.0f, step}, engine::Space::World);
    if (in.getKey("DownArrow")) cam.translate({0.0f, 0.0f, -step}, engine::Space::World);

    // While the button is up the orientation is left alone, so one set elsewhere stays.
    if (!in.getKey("Mouse0")) return;
    rotationX += in.getAxis("Mouse X") * sensX * dt;
    rotationY = std::clamp(rotationY + in.getAxis("Mouse Y") * sensY * dt, minY, maxY);
    cam.setLocalEulerAngles({-rotationY, rotationX, 0.0f});
}

} // namespace game
