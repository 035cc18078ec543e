/*
 * Turns the joints of the selected machine and holds each within its range. update picks a table
 * of joints by the active character and passes each entry to drive, together with a slot that
 * remembers the joint's last reading. drive turns the part, reads the rotation back, clamps one
 * angle, pins the other two and writes the result. The tables use member pointers, so one routine
 * serves every machine and reads the factors and rates as they are at that moment.
 */
#include "game/player/crane_animations.h"

#include "engine/anim/animation.h"
#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "game/level/game_play_manager.h"
#include "game/state/game_constants.h"

#include <algorithm>
#include <span>

namespace game {

void CraneAnimations::describe(engine::TypeBuilder<CraneAnimations>& t) {
    t.field("gpm", &CraneAnimations::gpm)
        .field("cutterMainBody", &CraneAnimations::cutterMainBody)
        .field("cutterHand", &CraneAnimations::cutterHand)
        .field("cutterTool", &CraneAnimations::cutterTool)
        .field("hammerMainBody", &CraneAnimations::hammerMainBody)
        .field("hammerHand", &CraneAnimations::hammerHand)
        .field("hammerTool", &CraneAnimations::hammerTool)
        .field("excavatorMainBody", &CraneAnimations::excavatorMainBody)
        .field("excavatorHand", &CraneAnimations::excavatorHand)
        .field("excavatorTool", &CraneAnimations::excavatorTool)
        .field("excavatorScoop", &CraneAnimations::excavatorScoop)
        .field("truckBasket", &CraneAnimations::truckBasket)
        .field("cutterBlade", &CraneAnimations::cutterBlade)
        .field("drill", &CraneAnimations::drill)
        .field("scoopSnow", &CraneAnimations::scoopSnow)
        .field("bodyTurnFactor", &CraneAnimations::bodyTurnFactor)
        .field("handTurnFactor", &CraneAnimations::handTurnFactor)
        .field("toolTurnFactor", &CraneAnimations::toolTurnFactor)
        .field("scoopTurnFactor", &CraneAnimations::scoopTurnFactor)
        .field("basketTurnFactor", &CraneAnimations::basketTurnFactor)
        .field("test1", &CraneAnimations::test1)
        .field("test2", &CraneAnimations::test2);
    t.op("playDrill", &CraneAnimations::playDrill).op("playCytter", &CraneAnimations::playCytter);
}

// The tables are static for more than speed: drive recognises a joint by the address of its entry,
// which must stay the same from frame to frame.
void CraneAnimations::update() {
    using C = CraneAnimations;
    using A = Axis;
    // Per machine, in order: joint, turn axis, factor, rate, kept range, the two pinned angles.
    static const Joint cutter[] = {
        {&C::cutterMainBody, "cutterMainBody", A::Z, &C::bodyTurnFactor, &C::bodyRotationVal, 2,
         100, 0, 0},
        {&C::cutterHand, "cutterHand", A::X, &C::handTurnFactor, &C::handRotationVal, 50, 120, 0,
         0},
        {&C::cutterTool, "cutterTool", A::X, &C::toolTurnFactor, &C::toolRotationVal, 60, 160, 0,
         0},
    };
    // The hammer's hand and tool turn about Y, where those of the cutter and excavator turn about
    // X, so their pinned angles are x and z.
    static const Joint hammer[] = {
        {&C::hammerMainBody, "hammerMainBody", A::Z, &C::bodyTurnFactor, &C::bodyRotationVal, 2,
         100, 0, 0},
        {&C::hammerHand, "hammerHand", A::Y, &C::handTurnFactor, &C::handRotationVal, 5, 45, 0, 0},
        {&C::hammerTool, "hammerTool", A::Y, &C::toolTurnFactor, &C::toolRotationVal, 2, 45, 0, 0},
    };
    // The longest table: its four joints fill held_ exactly, so a machine with a fifth joint needs
    // a larger array.
    static const Joint excavator[] = {
        {&C::excavatorMainBody, "excavatorMainBody", A::Z, &C::bodyTurnFactor, &C::bodyRotationVal,
         2, 130, 0, 0},
        {&C::excavatorHand, "excavatorHand", A::X, &C::handTurnFactor, &C::handRotationVal, 2, 65,
         0, 0},
        {&C::excavatorTool, "excavatorTool", A::X, &C::toolTurnFactor, &C::toolRotationVal, 2, 60,
         0, 0},
        {&C::excavatorScoop, "excavatorScoop", A::X, &C::scoopTurnFactor, &C::scoopRotationVal, 2,
         90, 0, 0},
    };
    // The basket turns with the body rate; its y is pinned at -90.
    static const Joint truck[] = {
        {&C::truckBasket, "truckBasket", A::Z, &C::basketTurnFactor, &C::bodyRotationVal, 50, 100,
         0, -90},
    };

    // While this is set no joint is turned or clamped; parts stay as they were last left.
    if (GameConstants::entryCheck) return;
    std::span<const Joint> joints;
    // Machines are numbered from 1. Any other value returns without touching a part.
    switch (GameConstants::activeCharacter) {
    case 1:
        joints = cutter;
        break;
    case 2:
        joints = hammer;
        break;
    case 3:
        joints = excavator;
        break;
    case 4:
        joints = truck;
        break;
    default:
        return;
    }
    // Slots go by position, so slot 0 serves the cutter's body as well as the truck's basket;
    // drive checks whose reading it holds.
    for (std::size_t i = 0; i < joints.size(); ++i)
        drive(joints[i], held_[i]);
}

// Moves one joint by one frame's turn and puts it back in range. The turn comes first, so that a
// step past a limit is corrected in the same call: a cutter hand brought to an angle of 130 is
// written back as 120.
void CraneAnimations::drive(const Joint& j, Held& held) {
    engine::Object* part = (this->*j.part).get();
    if (!part) {
        // One flag serves all joints, so the log names the first one found missing and stays quiet
        // afterwards. The machine's other joints are still driven.
        if (!warned_) {
            warned_ = true;
            engine().log().warning("CraneAnimations on " + object().path() + " has no " + j.name +
                                   " for the selected machine; that joint is left alone");
        }
        return;
    }
    // Degrees for this frame, not scaled by elapsed time: a factor of 5 and a rate of 0.5 turn the
    // part 2.5 degrees each update.
    const float amount = this->*j.factor * this->*j.rate;
    const engine::Vec3 axis = j.axis == Axis::X   ? engine::kRight
                              : j.axis == Axis::Y ? engine::kUp
                                                  : engine::kForward;
    if (amount != 0.0f) part->rotate(axis, amount, engine::Space::Self);
    const engine::Quat read = part->localRotation();
    // A joint pushed against its limit is turned past it by the same amount each frame and so
    // tends to give the same reading; the conversion and clamp can then be skipped. The address
    // test keeps a reading left by another machine's joint from being used.
    if (held.joint == &j && engine::sameBits(read, held.read)) {
        // The angles are those of the rotation alone: the same rotation, the same angles.
        part->setLocalEulerAngles(held.written);
        return;
    }
    const engine::Vec3 e = engine::quatToEuler(read);
    engine::Vec3 out;
    // The pinned angles fill the two free places in x, y, z order. For the truck's basket, a Z
    // joint with 0 and -90, x becomes 0, y becomes -90 and z is clamped to 50 to 100.
    switch (j.axis) {
    case Axis::X:
        out = {std::clamp(e.x, j.min, j.max), j.pinned1, j.pinned2};
        break;
    case Axis::Y:
        out = {j.pinned1, std::clamp(e.y, j.min, j.max), j.pinned2};
        break;
    case Axis::Z:
        out = {j.pinned1, j.pinned2, std::clamp(e.z, j.min, j.max)};
        break;
    }
    // Keeps the rotation as read before the clamp, since that is what the next frame's reading is
    // compared with.
    held = Held{&j, read, out};
    part->setLocalEulerAngles(out);
}

void CraneAnimations::playDrill(bool val) {
    engine::Animator* anim = drill ? drill->getComponent<engine::Animator>() : nullptr;
    if (anim)
        anim->setBool("isTrue", val);
    else
        engine().log().warning("CraneAnimations on " + object().path() +
                               ": the drill has no Animator to switch");
    // Set whether or not an Animator was found, so the shared flag follows the request and not the
    // animation.
    GameConstants::drillerCheck = val;
}

void CraneAnimations::playCytter(bool /*val*/) {}

} // namespace game
