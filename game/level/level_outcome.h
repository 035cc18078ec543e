#pragma once
// How a level run ended, announced on the engine's event hub by the level play controller the
// moment the complete or failed screen comes up. The app's summary and exit status listen for
// it: it does not depend on analytics being on, online or traced.
//
// What asks for a fail says why, at the moment it asks (`FailRequested`): the controller passes
// the latest reason on with the outcome, so the failed screen can tell the player what happened.

namespace game {

enum class FailReason {
    Unknown,       ///< nothing said why (a fail bound to a button, say)
    TimeUp,        ///< the countdown ran out
    RivalFinished, ///< the rival passed its finish marker the second time
    ChainBroke,    ///< a chain's joint broke
    ObstacleHit,   ///< the goose ran into an obstacle
};

/// Published by what asks for a level's fail, when it asks.
struct FailRequested {
    FailReason reason = FailReason::Unknown;
};

struct LevelOutcome {
    enum class Result { Completed, Failed };
    int level = 0; ///< the level that was played (1-based)
    Result result = Result::Completed;
    /// Why a failed run failed (Unknown for a completed one).
    FailReason reason = FailReason::Unknown;

    bool operator==(const LevelOutcome&) const = default;
};

} // namespace game
