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
    claimArrows(on_);
    // The chase camera keeps following, unseen: the first live camera is the one drawn.
    if (chaseView) chaseView->setEnabled(!on_);
}

void CameraSwitch::onEnable() {
    claimArrows(on_);
}

void CameraSwitch::onDisable() {
    claimArrows(false);
}

void CameraSwitch::claimArrows(bool claim) {
    engine::InputContexts& contexts = engine().input().contexts();
    if (!claim) {
        contexts.remove(arrows_);
        arrows_ = engine::InputContextId::None;
    } else if (arrows_ == engine::InputContextId::None) {
        // The camera reads the arrow keys themselves (CameraMovement); the bindings do not hear
        // them go down.
        engine::InputContext free;
        free.name = "free camera";
        free.claims = {"key Up", "key Down", "key Left", "key Right"};
        arrows_ = contexts.push(std::move(free));
    }
}

} // namespace game
