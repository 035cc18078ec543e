#pragma once
// How a level run ended, announced on the engine's event hub by the level play controller the
// moment the complete or failed screen comes up. The app's summary and exit status listen for
// it: it does not depend on analytics being on, online or traced.

namespace game {

struct LevelOutcome {
    enum class Result { Completed, Failed };
    int level = 0; ///< the level that was played (1-based)
    Result result = Result::Completed;

    bool operator==(const LevelOutcome&) const = default;
};

} // namespace game
