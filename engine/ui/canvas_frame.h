#pragma once
// The canvases laid out once a frame, for everything that reads them in that frame: the
// pointer's hit tests and the painter. The layout made for the drawn picture also serves the
// device events that come before the next frame's tick, so a tap hits what the player saw.

#include "engine/ui/layout.h"

#include <cstdint>
#include <vector>

namespace engine {

class Engine;

class CanvasFrame {
public:
    explicit CanvasFrame(Engine& engine) : engine_(engine) {}

    /// The picture's size in pixels; a change lays the canvases out again.
    void setScreen(const Vec2& screen);
    const Vec2& screen() const { return screen_; }
    /// The shown widgets in draw order: laid out at the first call in a frame (after the tick
    /// or a scene switch, or for another screen size), the same list after that.
    const std::vector<UiNode>& nodes();
    /// Layouts made so far.
    std::uint64_t layouts() const { return layouts_; }

private:
    Engine& engine_;
    Vec2 screen_{1280.0f, 720.0f};
    std::vector<UiNode> nodes_;
    bool valid_ = false;
    std::uint64_t frame_ = 0;
    std::uint64_t scenes_ = 0;
    std::uint64_t layouts_ = 0;
};

} // namespace engine
