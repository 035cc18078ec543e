/*
 * Turns the announced outcome of a run into text and stars on the result panels. The subscription
 * made in awake sends a completed run to one method and a failed run to the other. A completed run
 * also stores its stars through the prefs service, while a failed one only writes labels.
 */
#include "game/level/level_results.h"

#include "engine/core/engine.h"
#include "engine/prefs/prefs.h"
#include "engine/ui/widgets.h"
#include "game/level/game_play_manager.h"
#include "game/level/level_manager.h"
#include "game/level/timer.h"
#include "game/state/level_stars.h"

#include <algorithm>
#include <cmath>

namespace game {

namespace {
// The labels are optional scene fields, so an unset one is skipped.
void write(engine::Label* label, const std::string& text) {
    if (label) label->setText(text);
}
} // namespace

void LevelResults::describe(engine::TypeBuilder<LevelResults>& t) {
    t.required("timer", &LevelResults::timer)
        .required("lm", &LevelResults::lm)
        .field("completeLevel", &LevelResults::completeLevel)
        .field("completeTime", &LevelResults::completeTime)
        .field("completeTargets", &LevelResults::completeTargets)
        .field("stars", &LevelResults::stars)
        .field("failLevel", &LevelResults::failLevel)
        .field("failReason", &LevelResults::failReason);
}

void LevelResults::awake() {
    for (engine::Label* l : {completeLevel, completeTime, completeTargets, failLevel, failReason})
        if (l) l->traced = false;
    outcome_ = engine().events().subscribe<LevelOutcome>([this](const LevelOutcome& o) {
        if (o.result == LevelOutcome::Result::Completed)
            completed(o.level);
        else
            failed(o.level, o.reason);
    });
}

// The literal 7 has to stay equal to LevelManager::kFreeModeLevel.
std::string LevelResults::levelName(int level) {
    return level == 7 ? std::string("Free mode") : "Level " + std::to_string(level);
}

std::string LevelResults::reasonText(FailReason reason) {
    switch (reason) {
    case FailReason::TimeUp:
        return "Time is up!";
    case FailReason::RivalFinished:
        return "The rival finished first!";
    case FailReason::ChainBroke:
        return "The chain broke!";
    case FailReason::ObstacleHit:
        return "An obstacle stopped you!";
    case FailReason::Unknown:
        break;
    }
    return {};
}

std::string LevelResults::clock(float seconds) {
    // Rounding comes before the split, so the seconds part never reaches 60: 59.6 becomes 60 and
    // reads "1:00". Negative input reads "0:00".
    const long total = std::max(0L, std::lround(seconds));
    const long s = total % 60;
    return std::to_string(total / 60) + ":" + (s < 10 ? "0" : "") + std::to_string(s);
}

void LevelResults::completed(int level) {
    write(completeLevel, levelName(level));
    const float limit = Timer::limitForLevel(level);
    // Without a timer nothing counts as left, so the whole limit is shown as the time taken. With
    // a limit of 120 and 45 left, the label reads "Time 1:15".
    const float left = timer ? std::clamp(timer->timeLeft, 0.0f, limit) : 0.0f;
    write(completeTime, "Time " + clock(limit - left));
    if (const engine::Object* root = lm ? playedLevelRoot(*lm) : nullptr) {
        const TargetTally tally = reader_.tally(*root);
        // A goal of 0 means the level has no hit target, so the count is shown against all its
        // targets: 3 counted of 5 gives "3 / 5".
        const int goal = GamePlayManager::completionHits(level);
        write(completeTargets, tally.noun + " destroyed " + std::to_string(tally.counted) + " / " +
                                   std::to_string(goal > 0 ? goal : tally.total));
    }
    const int earned = stars::forTimeLeft(left, limit);
    stars::paint(stars, earned);
    stars::keepBest(*engine().service<engine::Prefs>(), level, earned);
}

void LevelResults::failed(int level, FailReason reason) {
    write(failLevel, levelName(level));
    // An Unknown reason writes an empty string, which clears whatever the label held.
    write(failReason, reasonText(reason));
}

} // namespace game
