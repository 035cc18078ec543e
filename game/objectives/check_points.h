#pragma once
// Checkpoint chains: trigger markers of which only the next one to reach is active.
//
// The goose ("Player") runs its chain of "checkPoint" markers to a "Finish"; each finish pass
// raises the shared objective count, shows it as "N / 2" and completes the level at once when
// the count is 2. A rival ("enemy", lower case: not the traffic's "Enemy") runs its own chain of
// "enemyCheckPoints" to an "enemyFinish"; each finish keeps its own pass count and fails the
// level at once when that count is 2. A passed marker switches itself off and its next one on.

#include "engine/core/component.h"

namespace engine {
class Object;
class Label;
} // namespace engine

namespace game {

class GamePlayManager;

class CheckPoints : public engine::Component {
    ENGINE_COMPONENT(CheckPoints)
public:
    engine::Object* nextCheckPoint = nullptr; ///< the marker switched on when this one is passed
    GamePlayManager* gpm = nullptr;
    engine::Label* text = nullptr; ///< the finish count; only finish markers use it

    static constexpr int kFinishPasses = 2;

    void onTriggerEnter(engine::Object& other) override;

    static void describe(engine::TypeBuilder<CheckPoints>& t);
};

class EnemyCheckPoints : public engine::Component {
    ENGINE_COMPONENT(EnemyCheckPoints)
public:
    engine::Object* nextCheckPoint = nullptr;
    GamePlayManager* gpm = nullptr;
    /// The rival's passes of this marker as a finish.
    int enemyHitCount = 0;

    static constexpr int kFinishPasses = 2;

    void onTriggerEnter(engine::Object& other) override;

    static void describe(engine::TypeBuilder<EnemyCheckPoints>& t);
};

/// Switches a passed marker off and the next one on (shared by both chains). A missing next
/// marker is a warning: the chain ends there.
void passMarker(engine::Component& marker, engine::Object* next);

} // namespace game
