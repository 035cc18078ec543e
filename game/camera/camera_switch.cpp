#include "game/camera/camera_switch.h"

#include "engine/core/engine.h"
#include "engine/render/components.h"
#include "game/camera/camera_movement.h"

namespace game {

void CameraSwitch::toggleFreeCamera() {
    engine::Object* chase = chaseCamera.get();
    engine::Object* free = freeCamera.get();
    if (!chase || !free) {
        engine().log().warning("CameraSwitch on \"" + object().path() +
                               "\": no chase or free camera to switch between");
        return;
    }
    auto* chaseView = chase->getComponent<engine::Camera>();
    on_ = !on_;
    if (on_) {
        free->setPosition(chase->position());
        free->setRotation(chase->rotation());
        if (auto* movement = free->getComponent<CameraMovement>())
            movement->lookFrom(free->localEulerAngles());
    }
    free->setActive(on_);
    // The chase camera keeps following, unseen: the first live camera is the one drawn.
    if (chaseView) chaseView->setEnabled(!on_);
}

} // namespace game
