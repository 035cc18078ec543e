#pragma once
// The selected machine's jointed parts (cutter, hammer, excavator, or the truck's tipping
// basket), kept within their mechanical ranges. Every frame each joint of the machine chosen by
// `activeCharacter` turns about its axis by its factor times its rate, then its angle on that
// axis is clamped into range and the other two are pinned.
//
// Angles are read back in [0, 360), so a joint tilted just below zero (358) clamps to the top
// of its range. Nothing raises the rates yet: the joints are only held in range.

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "game/level/game_play_manager.h"

namespace game {

class CraneAnimations : public engine::Component {
    ENGINE_COMPONENT(CraneAnimations)
public:
    GamePlayManager* gpm = nullptr;
    engine::Ref<engine::Object> cutterMainBody;
    engine::Ref<engine::Object> cutterHand;
    engine::Ref<engine::Object> cutterTool;
    engine::Ref<engine::Object> hammerMainBody;
    engine::Ref<engine::Object> hammerHand;
    engine::Ref<engine::Object> hammerTool;
    engine::Ref<engine::Object> excavatorMainBody;
    engine::Ref<engine::Object> excavatorHand;
    engine::Ref<engine::Object> excavatorTool;
    engine::Ref<engine::Object> excavatorScoop;
    engine::Ref<engine::Object> truckBasket;
    engine::Ref<engine::Object> cutterBlade;
    /// Carries the drill's Animator with the bool "isTrue".
    engine::Ref<engine::Object> drill;
    engine::Ref<engine::Object> scoopSnow;
    float bodyTurnFactor = 5.0f;
    float handTurnFactor = 5.0f;
    float toolTurnFactor = 5.0f;
    float scoopTurnFactor = 5.0f;
    float basketTurnFactor = 5.0f;
    float test1 = 0.0f;
    float test2 = 0.0f;

    void update() override;
    void playDrill(bool val);
    void playCytter(bool val);

    /// Rotation rates in degrees per frame before the factors (a machine control would set them).
    void setRates(float body, float hand, float tool, float scoop) {
        bodyRotationVal = body;
        handRotationVal = hand;
        toolRotationVal = tool;
        scoopRotationVal = scoop;
    }

    static void describe(engine::TypeBuilder<CraneAnimations>& t);

private:
    enum class Axis { X, Y, Z };
    struct Joint {
        engine::Ref<engine::Object> CraneAnimations::*part;
        const char* name;
        Axis axis;
        float CraneAnimations::*factor;
        float CraneAnimations::*rate;
        float min, max;
        float pinned1, pinned2; ///< the other two angles, in x, y, z order
    };
    /// A joint's last reading: the local rotation it was read from, exactly, and the angles
    /// written for it. A joint held in range reads the same rotation every frame; its angles are
    /// then the ones worked out before.
    struct Held {
        const Joint* joint = nullptr;
        engine::Quat read{1.0f, 0.0f, 0.0f, 0.0f};
        engine::Vec3 written{0.0f};
    };
    void drive(const Joint& j, Held& held);

    float bodyRotationVal = 0.0f;
    float handRotationVal = 0.0f;
    float toolRotationVal = 0.0f;
    float scoopRotationVal = 0.0f;
    float basketRotationVal = 0.0f;
    bool cutterCHeck = false;
    bool drillCheck = false;
    bool warned_ = false;
    Held held_[4]; ///< one a joint of the selected machine, in its order
};

} // namespace game
