#pragma once
// The picture and the sound: peers the app's loop hands each frame to once the engine has
// simulated it (see the frame order in engine/core/engine.h). Headless runs have none.

namespace engine {

class Engine;

class FrameOutput {
public:
    virtual ~FrameOutput() = default;
    /// Shows or plays the frame `engine` has just simulated. `fraction` is the clock's share of
    /// a fixed step past the last one (`Time::fixedStepFraction`): bodies moved by physics are
    /// drawn that share of the way from their pose at the step before to the last one.
    virtual void present(const Engine& engine, float fraction) = 0;
};

} // namespace engine
