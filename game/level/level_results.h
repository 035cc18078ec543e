#pragma once
// The results of the level just played, on its complete and failed panels: which level it was,
// the time it took, the targets destroyed and the stars earned by the time left (kept as the
// level's best, for the level tiles), or why it failed. It fills the panels when the controller
// announces the outcome; the labels are the player's and stay out of the trace.

#include "engine/core/component.h"
#include "engine/core/events.h"
#include "game/level/level_outcome.h"
#include "game/level/objective_targets.h"

#include <string>
#include <vector>

namespace engine {
class Image;
class Label;
} // namespace engine

namespace game {

class LevelManager;
class Timer;

class LevelResults : public engine::Component {
    ENGINE_COMPONENT(LevelResults)
public:
    Timer* timer = nullptr;
    LevelManager* lm = nullptr;
    engine::Label* completeLevel = nullptr;
    engine::Label* completeTime = nullptr;
    engine::Label* completeTargets = nullptr;
    std::vector<engine::Image*> stars;
    engine::Label* failLevel = nullptr;
    engine::Label* failReason = nullptr;

    void awake() override;

    /// "Level 3", or "Free mode" for level 7.
    static std::string levelName(int level);
    /// What the failed panel says for a reason ("Time is up!"...; "" when none was given).
    static std::string reasonText(FailReason reason);
    /// Whole seconds as m:ss.
    static std::string clock(float seconds);

    static void describe(engine::TypeBuilder<LevelResults>& t);

private:
    void completed(int level);
    void failed(int level, FailReason reason);

    ObjectiveReader reader_;
    engine::EventHub::Subscription outcome_;
};

} // namespace game
