#pragma once
// The level loader: the gameplay scene holds every level's content under its own inactive root;
// this picks the running level's, opens the objective box, shows or hides the countdown and puts
// the goose on the level's starting point. A developer can force a level from the scene.

#include "engine/core/component.h"

#include <vector>

namespace engine {
class Object;
}

namespace game {

class GamePlayManager;

class LevelManager : public engine::Component {
    ENGINE_COMPONENT(LevelManager)
public:
    /// Level and mode forced into the shared state when `testMode` is on.
    int level = 1;
    int activemode = 1;
    bool testMode = false;
    GamePlayManager* gpm = nullptr;
    /// Content root of each level; entry 0 is level 1.
    std::vector<engine::Object*> levels;
    /// Starting point of each level; entry 0 is level 1.
    std::vector<engine::Object*> startingPoints;

    static constexpr int kLevelCount = 7;
    /// Free mode is played as the last level: the town with every target, no series after it.
    static constexpr int kFreeModeLevel = kLevelCount;

    /// Forces the test level before any component of the scene reads the active level.
    void awake() override;
    void start() override;

    void loadLevel();
    void startGame() {}
    void startFade();

    static void describe(engine::TypeBuilder<LevelManager>& t);
};

} // namespace game
