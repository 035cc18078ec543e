#pragma once
// Where a player's inputs go: the same kinds the bot and play scripts give, so every input,
// whatever device it came from, can be recorded and replayed.

#include <string>

namespace engine {

class ControlsSink {
public:
    virtual ~ControlsSink() = default;
    /// Sets an on-screen axis ("Vertical", "SteeringWheel").
    virtual void setAxis(const std::string& name, float value) = 0;
    /// Holds or releases an on-screen button ("Gas", "Escape").
    virtual void hold(const std::string& button) = 0;
    virtual void release(const std::string& button) = 0;
    /// Presses the bound button at a path from the scene root; false when there is none to press.
    virtual bool press(const std::string& path) = 0;
    /// A finger goes down on / lifts from the held control at a path (its pointer-down and
    /// pointer-up bindings: the goose's attack and howl).
    virtual bool down(const std::string& path) = 0;
    virtual bool up(const std::string& path) = 0;
    /// The device's back key (Escape), pressed and released.
    virtual void back() = 0;
};

} // namespace engine
