#pragma once
// Obstacles and hazards: what ends a level or shows the goose's state without counting toward
// the objective.
//
// Obstacles: a trigger volume. An "obstacle" struck by the goose holds the goose where it
// stands, blinks between its warning and normal material every 0.5 s, plays the crash sound,
// may stop its animator, and fails the level 3 s later. An "End" volume hides the controls and
// completes the level 3 s after the goose reaches it. Neither latches: every entry acts again.
// AnimationSet: flips the hazard's "goBack" flag every `time` seconds and raises "goUp" when the
// goose reaches a "pole". ChainBreak: a breaking joint fails the level. UserHealth: hides one of
// five health icons by the shared count.

#include "engine/core/component.h"

#include <string>

namespace engine {
class Object;
class Animator;
} // namespace engine

namespace game {

class GamePlayManager;

class Obstacles : public engine::Component {
    ENGINE_COMPONENT(Obstacles)
public:
    GamePlayManager* gpm = nullptr;
    /// The warning material shown while a struck obstacle blinks.
    std::string materialToRender;
    /// The obstacle's normal material, captured from its mesh renderer at start.
    std::string objectMaterial;
    /// A strike also stops the nearest animator on the obstacle or its ancestors.
    bool isAnimator = false;

    static constexpr float kBlinkHalfPeriod = 0.5f;
    static constexpr float kOutcomeDelay = 3.0f;

    /// The material the obstacle shows now.
    const std::string& material() const { return shown_; }

    void start() override;
    void onTriggerEnter(engine::Object& other) override;

    // Reached as delayed calls by name.
    void changeMaterial();
    void changeMaterial2();
    void LevelFail();
    void Complete();

    static void describe(engine::TypeBuilder<Obstacles>& t);

private:
    /// Makes the nearest body on `other` or its ancestors kinematic.
    void hold(engine::Object& other) const;
    void showCanvas() const;
    void show(const std::string& material);
    std::string shown_;
};

class AnimationSet : public engine::Component {
    ENGINE_COMPONENT(AnimationSet)
public:
    /// The hazard's state machine, with the bool parameters "goBack" and "goUp".
    engine::Animator* animator = nullptr;
    /// Half-period of the "goBack" toggle, in seconds.
    float time = 4.0f;

    void start() override;
    void onTriggerEnter(engine::Object& other) override;

    // Reached as delayed calls by name.
    void goBack();
    void goBackAgain();

    static void describe(engine::TypeBuilder<AnimationSet>& t);

private:
    void set(const char* parameter, bool value) const;
};

class ChainBreak : public engine::Component {
    ENGINE_COMPONENT(ChainBreak)
public:
    void onJointBreak(float force) override;
    static void describe(engine::TypeBuilder<ChainBreak>&) {}
};

class UserHealth : public engine::Component {
    ENGINE_COMPONENT(UserHealth)
public:
    GamePlayManager* gpm = nullptr;    ///< wired by the scene; not read
    engine::Object* health1 = nullptr; ///< the last icon to go
    engine::Object* health2 = nullptr;
    engine::Object* health3 = nullptr;
    engine::Object* health4 = nullptr;
    engine::Object* health5 = nullptr; ///< the first icon to go

    /// Hides the icon the shared count stands for (1 hides health5, ..., 5 hides health1).
    void changeHealth();

    static void describe(engine::TypeBuilder<UserHealth>& t);
};

/// Writes the debug line an obstacle or hazard writes when something enters it
/// ("<volume> OnTriggerEnter <other>"), joined in the log's own buffer.
void logTriggerLine(const engine::Component& volume, const engine::Object& other);

} // namespace game
