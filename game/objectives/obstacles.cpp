/*
 * Holds four independent components that react to physics events, timers or direct calls.
 * Obstacles and AnimationSet repeat without an update method: two methods queue each other by
 * name. Obstacles also queues its outcome, LevelFail or Complete, which goes through gpm, while
 * ChainBreak sets the shared fail flag itself. Both ways of failing publish FailRequested with
 * their own reason. UserHealth only maps GameConstants::hitCount to an icon.
 */
#include "game/objectives/obstacles.h"

#include "engine/anim/animation.h"
#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/components.h"
#include "game/level/game_play_manager.h"
#include "game/level/level_outcome.h"
#include "game/level/scene_refs.h"
#include "game/state/game_constants.h"

#include <sstream>

namespace game {

void logTriggerLine(const engine::Component& volume, const engine::Object& other) {
    volume.engine().log().writeJoined("log", [&](std::string& line) {
        line += volume.object().name();
        line += " OnTriggerEnter ";
        line += other.name();
    });
}

// ---------------------------------------------------------------- Obstacles

void Obstacles::describe(engine::TypeBuilder<Obstacles>& t) {
    t.required("gpm", &Obstacles::gpm)
        .required("materialToRender", &Obstacles::materialToRender)
        .field("objectMaterial", &Obstacles::objectMaterial)
        .field("isAnimator", &Obstacles::isAnimator);
    t.op("changeMaterial", &Obstacles::changeMaterial)
        .op("changeMaterial2", &Obstacles::changeMaterial2)
        .op("LevelFail", &Obstacles::LevelFail)
        .op("Complete", &Obstacles::Complete);
}

void Obstacles::start() {
    // What the obstacle shows when the level opens is its normal look.
    if (auto* renderer = getComponent<engine::MeshRenderer>())
        objectMaterial = renderer->material();
    else
        engine().log().warning(object().path() + ": Obstacles has no MeshRenderer to blink");
    // Without a renderer this takes whatever objectMaterial already held.
    shown_ = objectMaterial;
}

// shown_ changes even when there is no renderer, so material() still follows the blink.
void Obstacles::show(const std::string& material) {
    shown_ = material;
    if (auto* renderer = getComponent<engine::MeshRenderer>()) renderer->setMaterial(material);
}

void Obstacles::hold(engine::Object& other) const {
    if (auto* body = other.getComponentInParent<engine::RigidBody>())
        body->setKinematic(true);
    else
        engine().log().warning(object().path() + ": " + other.name() +
                               " has no body to hold; it keeps moving");
}

void Obstacles::showCanvas() const {
    if (gpm) setActive(gpm->mainCanvas, true);
}

void Obstacles::onTriggerEnter(engine::Object& other) {
    logTriggerLine(*this, other);
    if (tag() == "obstacle" && other.compareTag("Player")) {
        log(std::string("player triggered ") + (isAnimator ? "True" : "False"));
        hold(other);
        // Shows the warning material at once and starts the blink: warning at 0 s, normal at 0.5
        // s, warning at 1 s and so on.
        changeMaterial();
        if (gpm && gpm->crashSound) gpm->crashSound->play();
        if (isAnimator) {
            log("stop");
            // Speed 0 freezes the pose at the moment of the strike, instead of letting the motion
            // run on through the 3 s before the level fails.
            if (auto* animator = object().getComponentInParent<engine::Animator>())
                animator->speed = 0.0f;
            else
                engine().log().warning(object().path() + ": Obstacles.isAnimator is set but no "
                                                         "Animator is on it or above it");
        }
        invoke("LevelFail", kOutcomeDelay);
    }
    if (tag() == "End" && other.compareTag("Player")) {
        log("player triggered");
        hold(other);
        // Stays hidden for the 3 s wait; Complete shows it again before it reports the level done.
        if (gpm) setActive(gpm->mainCanvas, false);
        invoke("Complete", kOutcomeDelay);
    }
}

void Obstacles::changeMaterial() {
    show(materialToRender);
    invoke("changeMaterial2", kBlinkHalfPeriod);
}

// Neither half of the blink tests an end condition, so LevelFail does not stop it.
void Obstacles::changeMaterial2() {
    show(objectMaterial);
    invoke("changeMaterial", kBlinkHalfPeriod);
}

void Obstacles::LevelFail() {
    // Tested before anything else, so without a controller the FailRequested event is not
    // published either.
    if (!gpm) {
        engine().log().warning(object().path() + ": Obstacles.gpm is not set; nothing fails");
        return;
    }
    showCanvas();
    engine().events().publish(FailRequested{FailReason::ObstacleHit});
    gpm->GameOver();
}

void Obstacles::Complete() {
    if (!gpm) {
        engine().log().warning(object().path() + ": Obstacles.gpm is not set; nothing completes");
        return;
    }
    showCanvas();
    gpm->LevelComplete();
}

// ---------------------------------------------------------------- AnimationSet

void AnimationSet::describe(engine::TypeBuilder<AnimationSet>& t) {
    t.required("animator", &AnimationSet::animator).field("time", &AnimationSet::time);
    t.op("goBack", &AnimationSet::goBack).op("goBackAgain", &AnimationSet::goBackAgain);
}

void AnimationSet::set(const char* parameter, bool value) const {
    if (animator)
        animator->setBool(parameter, value);
    else
        engine().log().warning(object().path() + ": AnimationSet.animator is not set");
}

void AnimationSet::start() {
    // The first raise comes after one full wait. With time = 4 the flag goes true at 4 s, false at
    // 8 s and true again at 12 s, so a whole cycle lasts twice the field's value.
    invoke("goBack", time);
}

void AnimationSet::goBack() {
    set("goBack", true);
    invoke("goBackAgain", time);
}

void AnimationSet::goBackAgain() {
    set("goBack", false);
    invoke("goBack", time);
}

void AnimationSet::onTriggerEnter(engine::Object& other) {
    logTriggerLine(*this, other);
    // Nothing lowers the pole again.
    if (tag() == "pole" && other.compareTag("Player")) set("goUp", true);
}

// ---------------------------------------------------------------- ChainBreak

void ChainBreak::onJointBreak(float force) {
    // This component holds no controller, so the failure goes out through the shared flag and the
    // event rather than a GameOver call.
    GameConstants::isLevelFail = true;
    engine().events().publish(FailRequested{FailReason::ChainBroke});
    std::ostringstream line;
    // A default stream writes six significant digits, so a force of 1234.567 is logged as 1234.57.
    line << "chain broke: " << force;
    log(line.str());
}

// ---------------------------------------------------------------- UserHealth

void UserHealth::describe(engine::TypeBuilder<UserHealth>& t) {
    t.field("gpm", &UserHealth::gpm)
        .required("health1", &UserHealth::health1)
        .required("health2", &UserHealth::health2)
        .required("health3", &UserHealth::health3)
        .required("health4", &UserHealth::health4)
        .required("health5", &UserHealth::health5);
    t.op("changeHealth", &UserHealth::changeHealth);
}

// Each call hides one icon, the one for the current count, and does not catch up: if the count
// went from 2 to 4 between calls, health3 would stay visible. A count of 0 or above 5 changes
// nothing.
void UserHealth::changeHealth() {
    engine::Object* icon = nullptr;
    // This is the same counter that MyParticleSystem raises with each report and resets between
    // fires.
    switch (GameConstants::hitCount) {
    case 1:
        icon = health5;
        break;
    case 2:
        icon = health4;
        break;
    case 3:
        icon = health3;
        break;
    case 4:
        icon = health2;
        break;
    case 5:
        icon = health1;
        break;
    default:
        return;
    }
    if (icon)
        icon->setActive(false);
    else
        engine().log().warning(object().path() + ": UserHealth has an empty health icon for " +
                               std::to_string(GameConstants::hitCount));
}

} // namespace game
