/*
 * Keeps one canvas layout and redoes it only when the frame count, the scene switch count or the
 * screen size has changed since it was made.
 */
#include "engine/ui/canvas_frame.h"

#include "engine/core/engine.h"

namespace engine {

void CanvasFrame::setScreen(const Vec2& screen) {
    if (screen.x != screen_.x || screen.y != screen_.y) valid_ = false;
    screen_ = screen;
}

const std::vector<UiNode>& CanvasFrame::nodes() {
    const std::uint64_t frame = engine_.time().frameCount;
    const std::uint64_t scenes = engine_.sceneSwitches();
    // A new layout replaces the list in place, so pointers to its nodes must not be kept across
    // this.
    if (!valid_ || frame != frame_ || scenes != scenes_) {
        nodes_ = layoutCanvases(canvasRoots(engine_), screen_);
        valid_ = true;
        frame_ = frame;
        scenes_ = scenes;
        ++layouts_;
    }
    return nodes_;
}

} // namespace engine
