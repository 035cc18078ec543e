/*
 * Points a bone, a hand or a whole object at a target's position. AimScript and IKHandling look up
 * the Animator once in start, then act at different moments: the first overwrites the bone's
 * rotation in lateUpdate, the second hands a goal to the animator during its IK callback. Their
 * content checks share needsRig, which reports an unsuitable rig. MyLookAt needs no rig and simply
 * turns its object in update.
 */
#include "game/player/aim_script.h"

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "game/level/game_play_manager.h"

#include <string>

namespace game {

namespace {

/// Content rule: the component's object is a humanoid with the named bones below it.
void needsRig(engine::ContentView& c, std::initializer_list<engine::HumanBone> bones) {
    if (!c.ownObjectHas("Animator")) {
        // Stops here so that a missing Animator gives one problem, not a further one for each
        // bone.
        c.problem("", "needs an Animator on the same object (the character's humanoid rig)");
        return;
    }
    for (engine::HumanBone b : bones)
        if (!c.ownDescendantNamed(engine::humanBoneName(b)))
            c.problem("", "the rig has no bone \"" + std::string(engine::humanBoneName(b)) +
                              "\" (a child object of that name)");
}

} // namespace

void AimScript::describe(engine::TypeBuilder<AimScript>& t) {
    t.required("Target", &AimScript::Target).field("Offset", &AimScript::Offset);
    t.check([](engine::ContentView& c) { needsRig(c, {engine::HumanBone::RightLowerArm}); });
}

void AimScript::start() {
    anim = getComponent<engine::Animator>();
    chest = anim ? anim->getBoneTransform(engine::HumanBone::RightLowerArm) : nullptr;
    // Covers a missing Animator and a missing bone alike; lateUpdate then returns early on the
    // null bone.
    if (!chest)
        engine().log().warning("AimScript on " + object().path() +
                               " finds no right lower arm bone; it aims nothing");
}

void AimScript::lateUpdate() {
    if (!chest || !Target) return;
    // Offset is public and may change while running, so it is compared every frame, but converted
    // only when its bits differ.
    if (!offsetKnown_ || !engine::sameBits(Offset, offsetMade_)) {
        offsetTurn_ = engine::eulerToQuat(Offset);
        offsetMade_ = Offset;
        offsetKnown_ = true;
    }
    chest->lookAt(Target->position(), engine::kUp);
    // lookAt has just replaced the whole rotation, so the offset does not build up from frame to
    // frame. Multiplying on the right applies it about the bone's own axes; on the left it would
    // turn about the world's.
    chest->setRotation(chest->rotation() * offsetTurn_);
}

void IKHandling::describe(engine::TypeBuilder<IKHandling>& t) {
    t.field("IKWeight", &IKHandling::IKWeight).required("IKTarget", &IKHandling::IKTarget);
    t.check([](engine::ContentView& c) {
        // The hand reaches its goal by turning the upper and lower arm, so both are required along
        // with the hand.
        needsRig(c, {engine::HumanBone::RightUpperArm, engine::HumanBone::RightLowerArm,
                     engine::HumanBone::RightHand});
    });
}

void IKHandling::start() {
    anim = getComponent<engine::Animator>();
    if (!anim)
        engine().log().warning("IKHandling on " + object().path() +
                               " has no Animator on its object; the hand stays as animated");
}

void IKHandling::onAnimatorIK(int /*layer*/) {
    if (!anim) return;
    if (!IKTarget) {
        // A target can go away while playing; weight 0 gives the hand back to the animation.
        anim->setIKPositionWeight(engine::AvatarIKGoal::RightHand, 0.0f);
        return;
    }
    anim->setIKPositionWeight(engine::AvatarIKGoal::RightHand, IKWeight);
    anim->setIKPosition(engine::AvatarIKGoal::RightHand, IKTarget->position());
}

void MyLookAt::update() {
    if (target) object().lookAt(target->position(), engine::kUp);
}

} // namespace game
