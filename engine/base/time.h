#pragma once
#include <cstdint>

namespace engine {

/// Game time as the engine counts it. Read it through `Engine::time()`.
///
/// `timeScale` 1 runs the game and 0 freezes it: a frozen frame has a zero `deltaTime`, game
/// `time` stands still, no fixed steps run, delayed calls and routine waits hold.
struct Time {
    float timeScale = 1.0f;
    float deltaTime = 0.0f;               ///< this frame, in game seconds (scaled, clamped)
    float unscaledDeltaTime = 0.0f;       ///< this frame, in real seconds (clamped)
    float fixedDeltaTime = 0.02f;         ///< one physics step, in game seconds
    float maximumDeltaTime = 1.0f / 3.0f; ///< longer frames are clamped to this
    double time = 0.0;                    ///< game seconds since start
    double unscaledTime = 0.0; ///< real seconds since start, as the engine's clock counts them
    double fixedTime = 0.0;    ///< game time of the last fixed step
    /// How far game time is past the last fixed step, as a share of a step (0 to 1), set
    /// after the frame's fixed steps. Drawing blends physics poses by it; it holds while the
    /// game is frozen, and is a function of the frames' durations alone, so headless runs of the
    /// same frames see the same values.
    float fixedStepFraction = 0.0f;
    std::uint64_t frameCount = 0; ///< frames begun since start; the first frame is 1
    bool inFixedStep = false;     ///< true while fixed updates and physics events run
};

} // namespace engine
