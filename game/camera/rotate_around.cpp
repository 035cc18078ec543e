/*
 * Fixes the centre once in start, then moves the object round it in update, scaled by frame time.
 */
#include "game/camera/rotate_around.h"

#include "engine/core/engine.h"
#include "engine/core/object.h"

namespace game {

void RotateAround::start() {
    if (!target) {
        engine().log().warning("RotateAround on " + object().path() +
                               " has no target; it stays where it is");
        return;
    }
    point = target->position();
    hasPoint_ = true;
    object().lookAt(point, engine::kUp);
}

void RotateAround::update() {
    // Without a target at start there is no centre, and point still holds zeros.
    if (!hasPoint_) return;
    object().rotateAround(point, engine::kUp, 20.0f * speedMod * engine().time().deltaTime);
}

} // namespace game
