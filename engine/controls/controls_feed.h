#pragma once
// The one way scripts, the bot and replays reach the game: on-screen axes, on-screen buttons,
// presses of bound buttons and fingers held down on controls, as a player's fingers would. Every
// input can be recorded by frame.

#include "engine/input/controls_sink.h"

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

class Button;
class Engine;

struct InputEvent {
    enum class Kind { Axis, Hold, Release, Press, Down, Up, Back };
    std::uint64_t frame = 0; ///< the frame the input is applied before
    Kind kind = Kind::Axis;
    std::string name; ///< axis or button name, or the pressed object's path
    float value = 0.0f;

    bool operator==(const InputEvent&) const = default;
};

/// Devices in the window (keyboard, gamepad, mouse and touch on the canvas) give their inputs
/// here too, so a player's run records and replays like the bot's.
class ControlsFeed : public ControlsSink {
public:
    explicit ControlsFeed(Engine& engine) : engine_(engine) {}

    void setAxis(const std::string& name, float value) override;
    void hold(const std::string& button) override;
    void release(const std::string& button) override;
    /// Presses the bound button at `path`; false (with an error line) when there is none to press.
    bool press(const std::string& path) override;
    /// Puts a finger down on the held control at `path` / lifts it (its pointer-down and
    /// pointer-up bindings); false with an error line when there is no such control, it is not
    /// shown (down), or it is not held (up).
    bool down(const std::string& path) override;
    bool up(const std::string& path) override;
    /// The device's back key (Escape), pressed and released before the next frame.
    void back() override;
    void apply(const InputEvent& event);

    void setRecording(bool on) { recording_ = on; }
    const std::vector<InputEvent>& recorded() const { return recorded_; }

private:
    void record(InputEvent::Kind kind, const std::string& name, float value);
    Button* holdable(const std::string& verb, const std::string& path);

    Engine& engine_;
    bool recording_ = false;
    std::vector<InputEvent> recorded_;
};

} // namespace engine
