#pragma once
// Characters that aim or look at something, usually the goose.
//
// AimScript turns a humanoid's right lower arm at its target after every update (so whatever the
// animation did to the arm this frame), then adds a fixed rotation in the bone's own frame.
// IKHandling pulls the right hand toward a point during its animator's IK pass. MyLookAt turns
// its whole object to face a target. LookAtMe only holds the level controller.

#include "engine/anim/animation.h"
#include "engine/base/math.h"
#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "game/level/game_play_manager.h"

namespace game {

class AimScript : public engine::Component {
    ENGINE_COMPONENT(AimScript)
public:
    engine::Ref<engine::Object> Target;
    /// Euler offset in degrees, applied in the bone's frame after aiming.
    engine::Vec3 Offset{0.0f};

    void start() override;
    void lateUpdate() override;

    /// The aimed bone (named chest in the rig's setup, it is the right lower arm); null before
    /// the start or without a rig.
    engine::Object* bone() const { return chest.get(); }

    static void describe(engine::TypeBuilder<AimScript>& t);

private:
    engine::Animator* anim = nullptr;
    engine::Ref<engine::Object> chest;
    /// The turn of the offset last applied, and the offset it was made from (the same angles,
    /// bit for bit, give the same turn: it is made again only when they change).
    engine::Vec3 offsetMade_{0.0f};
    engine::Quat offsetTurn_{1.0f, 0.0f, 0.0f, 0.0f};
    bool offsetKnown_ = false;
};

class IKHandling : public engine::Component, public engine::AnimatorIKListener {
    ENGINE_COMPONENT(IKHandling)
public:
    /// Weight of the right-hand position goal, 0 to 1.
    float IKWeight = 1.0f;
    engine::Ref<engine::Object> IKTarget;

    void start() override;
    void onAnimatorIK(int layer) override;

    static void describe(engine::TypeBuilder<IKHandling>& t);

private:
    engine::Animator* anim = nullptr;
};

class MyLookAt : public engine::Component {
    ENGINE_COMPONENT(MyLookAt)
public:
    engine::Ref<engine::Object> target;

    void update() override;

    static void describe(engine::TypeBuilder<MyLookAt>& t) {
        t.required("target", &MyLookAt::target);
    }
};

class LookAtMe : public engine::Component {
    ENGINE_COMPONENT(LookAtMe)
public:
    GamePlayManager* gpm = nullptr;

    static void describe(engine::TypeBuilder<LookAtMe>& t) { t.field("gpm", &LookAtMe::gpm); }
};

} // namespace game
