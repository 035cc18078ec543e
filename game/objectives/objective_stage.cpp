/*
 * Makes one set of scene changes after a watched object has gone from active to inactive, or
 * straight away if none is set. update polls the object and moves from unarmed to armed to fired;
 * firing queues advance by name, and advance makes the changes after the delay.
 */
#include "game/objectives/objective_stage.h"

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/physics/rigid_body.h"
#include "game/level/dialog_script.h"
#include "game/level/game_play_manager.h"
#include "game/level/scene_refs.h"

namespace game {

void ObjectiveStage::describe(engine::TypeBuilder<ObjectiveStage>& t) {
    t.required("gpm", &ObjectiveStage::gpm)
        .field("watch", &ObjectiveStage::watch)
        .field("delay", &ObjectiveStage::delay)
        .field("text", &ObjectiveStage::text)
        .field("activate", &ObjectiveStage::activate)
        .field("deactivate", &ObjectiveStage::deactivate)
        .field("releasePlayer", &ObjectiveStage::releasePlayer);
    t.op("advance", &ObjectiveStage::advance);
}

void ObjectiveStage::update() {
    if (fired_) return;
    if (watch) {
        // Armed only once seen on: a fire stage that has not burned yet is not "out".
        if (watch->activeSelf()) {
            armed_ = true;
            return;
        }
        if (!armed_) return;
    }
    // Set before the wait begins, so updates during the delay do not queue advance again.
    fired_ = true;
    invoke("advance", delay);
}

void ObjectiveStage::advance() {
    if (releasePlayer && gpm) {
        if (gpm->player) {
            if (auto* body = gpm->player->getComponentInParent<engine::RigidBody>())
                body->setKinematic(false);
        }
        setActive(gpm->player, true);
        setActive(gpm->mainCanvas, true);
    }
    // Off comes before on, so an object in both lists ends up active.
    for (engine::Object* o : deactivate)
        setActive(o, false);
    for (engine::Object* o : activate)
        setActive(o, true);
    // The box comes last, after the canvas has been switched on above.
    if (text.empty()) return;
    if (gpm && gpm->dialogScript)
        gpm->dialogScript->showObjBox(text);
    else
        engine().log().warning(object().path() + ": ObjectiveStage has no objective box for \"" +
                               text + "\"");
}

} // namespace game
