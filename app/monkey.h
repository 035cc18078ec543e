#pragma once
// The soak player: random inputs from a seeded stream, the kind a restless player gives, for as
// many frames as asked. It presses shown buttons, puts fingers down on held controls and lifts
// them, swings the axes, taps the back key, and sends the app to the background and back. Same
// seed, same content: same run.

#include "engine/controls/controls_feed.h"
#include "engine/core/random.h"

#include <cstdint>
#include <string>
#include <vector>

namespace engine {
class Engine;
}

namespace pondrage {

class Monkey {
public:
    Monkey(engine::Engine& engine, engine::ControlsFeed& controls, engine::Random random);

    /// Sets the inputs for the next frame.
    void step();
    /// Lets go of everything held and brings the app back, so the run ends as a player leaves.
    void finish();

    /// What it did, for the soak summary.
    std::uint64_t actions() const { return actions_; }

private:
    struct Shown {
        std::vector<std::string> pressable;
        std::vector<std::string> holdable;
    };
    Shown look() const;
    void lift(const std::string& path);

    engine::Engine& engine_;
    engine::ControlsFeed& controls_;
    engine::Random random_;
    std::vector<std::string> down_; ///< held controls a finger is on
    bool backHeld_ = false;
    int pausedFrames_ = 0; ///< frames left in the background
    std::uint64_t actions_ = 0;
};

} // namespace pondrage
