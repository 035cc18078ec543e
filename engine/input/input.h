#pragma once
// Keyboard, mouse and named-axis state as the game reads it. The windowed build feeds it from
// real devices; headless runs feed it from the bot, scripts and replays.

#include "engine/core/math.h"

#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>

namespace engine {

class Input {
public:
    // ---- Feeding (platform layer, bot, script) ----
    void setKey(std::string_view key, bool down);
    void setAxis(std::string_view name, float value);
    /// Adds to an axis for this frame only (mouse motion, the wheel): the frame's end puts it
    /// back to 0, so a frame without motion reads none.
    void addFrameAxis(std::string_view name, float delta);
    void setMousePosition(const Vec2& p) { mouse_ = p; }
    /// Runs before every key or axis fed in (the engine starts the components waiting to start,
    /// so an input given between frames never reaches a scene whose components have not started).
    void setBeforeFeed(std::function<void()> hook) { beforeFeed_ = std::move(hook); }
    /// Clears the pressed/released edges and the frame's axes; the engine calls it at the end of
    /// each frame.
    void endFrame();

    // ---- Reading (components) ----
    /// Held now.
    bool getKey(std::string_view key) const;
    /// Went down / up this frame.
    bool getKeyDown(std::string_view key) const;
    bool getKeyUp(std::string_view key) const;
    /// The back key ("Escape") went down this frame.
    bool backPressed() const { return getKeyDown("Escape"); }
    /// A named axis; 0 when nothing set it.
    float getAxis(std::string_view name) const;
    const Vec2& mousePosition() const { return mouse_; }

private:
    std::set<std::string, std::less<>> held_, down_, up_;
    std::map<std::string, float, std::less<>> axes_;
    std::set<std::string, std::less<>> frameAxes_;
    Vec2 mouse_{0.0f};
    std::function<void()> beforeFeed_;
};

} // namespace engine
