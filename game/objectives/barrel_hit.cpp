/*
 * Carries a rammed object from its first contact to its disappearance. onCollisionEnter picks the
 * response from the object's present tag and raises the shared GameConstants::hitCount once a
 * target is broken; from there delayed calls run, first barrelDestroying or carDestroying, then
 * destroyed. Barrels guard the count with oneTimeCheck, cars and containers with totalCount, the
 * attackCheck latch and a change of tag. That change is why awake has to save the tag that kind
 * later reports.
 */
#include "game/objectives/barrel_hit.h"

#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/core/events.h"
#include "engine/core/object.h"
#include "engine/physics/rigid_body.h"
#include "game/level/game_play_manager.h" // the field type, for the type descriptor
#include "game/state/game_constants.h"

#include <string>

namespace game {

namespace {
const engine::Vec3 kBarrelPush{100.0f, 0.0f, 100.0f};
const engine::Vec3 kEnvironmentPush{20.0f, 4.0f, 20.0f};
} // namespace

void barrelHit::describe(engine::TypeBuilder<barrelHit>& t) {
    t.field("gpm", &barrelHit::gpm)
        .field("oneTimeCheck", &barrelHit::oneTimeCheck)
        .field("barrelBoom", &barrelHit::barrelBoom)
        .field("carBoom", &barrelHit::carBoom)
        .field("explode", &barrelHit::explode)
        .field("totalCount", &barrelHit::totalCount)
        .field("attackCheck", &barrelHit::attackCheck);
    // invoke uses these same names, so an operation renamed here must be renamed in the delayed
    // calls below too.
    t.op("barrelDestroying", &barrelHit::barrelDestroying)
        .op("carDestroying", &barrelHit::carDestroying)
        .op("destroyed", &barrelHit::destroyed)
        .op("resumeAttack", &barrelHit::resumeAttack);
}

// Null is a result callers must expect: they skip the push or the gravity change, and the hit
// still counts.
engine::RigidBody* barrelHit::body() const {
    engine::RigidBody* rb = object().getComponent<engine::RigidBody>();
    if (!rb)
        engine().log().warning("barrelHit on " + object().path() + " has no RigidBody to move");
    return rb;
}

namespace {
bool targetTag(const std::string& tag) {
    return tag == "barrel" || tag == "car" || tag == "container";
}
} // namespace

void barrelHit::awake() {
    // Remembered before the third hit retags a car or container "Untagged".
    if (targetTag(tag())) kind_ = tag();
}

std::string_view barrelHit::kind() const {
    // Until awake has run kind_ is empty, and the present tag answers instead.
    if (!kind_.empty()) return kind_;
    return targetTag(tag()) ? std::string_view(tag()) : std::string_view();
}

bool barrelHit::isTarget() const {
    return !kind().empty() || counted();
}

void barrelHit::onCollisionEnter(const engine::Collision& collision) {
    if (!collision.other) return;
    const engine::Object& other = *collision.other;

    // Each block reads the tags afresh: the car block may retag this object before the
    // container block looks, which is what keeps one contact from counting twice.
    if (tag() == "barrel" && other.compareTag("Player")) {
        // Every ram pushes, also after the barrel was counted and while it explodes.
        if (engine::RigidBody* rb = body()) {
            rb->setUseGravity(false);
            rb->addForce(kBarrelPush, engine::ForceMode::Impulse);
        }
        if (!oneTimeCheck) {
            GameConstants::hitCount += 1;
            oneTimeCheck = true;
            // The barrel blows up 3 s after the first ram and vanishes 4 s later, at 7 s. Later
            // rams push it but do not schedule this again.
            invoke("barrelDestroying", kExplodeDelay);
            log("hit" + std::to_string(GameConstants::hitCount));
        }
    }
    vehicleBlock("car", other);
    vehicleBlock("container", other);
    if (tag() == "environment" && other.compareTag("Player")) {
        if (engine::RigidBody* rb = body())
            rb->addForce(kEnvironmentPush, engine::ForceMode::Impulse);
    }
}

void barrelHit::vehicleBlock(std::string_view kind, const engine::Object& other) {
    if (tag() != kind || !other.compareTag("Player") || attackCheck) return;
    // With rams at 0, 1, 3.5 and 7 s, the one at 1 s falls inside the latch, so totalCount reaches
    // 3 at 7 s.
    totalCount += 1;
    if (totalCount == kHitsToBreak) {
        GameConstants::hitCount += 1;
        if (engine::RigidBody* rb = body()) rb->setUseGravity(false);
        // No block matches an "Untagged" target, so the wreck ignores further rams.
        object().setTag("Untagged");
        invoke("carDestroying", kExplodeDelay);
    }
    log("hit" + std::to_string(GameConstants::hitCount));
    invoke("resumeAttack", kAttackLatch);
    attackCheck = true;
}

void barrelHit::startExploding(engine::Object* effect, float vanishDelay, const char* field) {
    // Counting switched gravity off; it returns here, together with the exploding mass. A missing
    // effect costs only the visuals, as destroyed is scheduled either way.
    if (engine::RigidBody* rb = body()) {
        rb->setUseGravity(true);
        rb->setMass(kExplodingMass);
    }
    if (effect)
        effect->setActive(true);
    else
        engine().log().warning("barrelHit on " + object().path() + ": " + field + " is not set");
    invoke("destroyed", vanishDelay);
}

void barrelHit::barrelDestroying() {
    startExploding(barrelBoom, kBarrelVanishDelay, "barrelBoom");
}

void barrelHit::carDestroying() {
    startExploding(carBoom, kCarVanishDelay, "carBoom");
}

void barrelHit::destroyed() {
    if (explode)
        explode->play();
    else
        engine().log().warning("barrelHit on " + object().path() + ": explode is not set");
    engine().events().publish(WreckCleared{object().position()});
    // Hidden and not destroyed, so the component stays for the objective tally to count.
    object().setActive(false);
}

void barrelHit::resumeAttack() {
    attackCheck = false;
}

} // namespace game
