#pragma once
// Keyboard, mouse and named-axis state as the game reads it. The windowed build feeds it from
// real devices; headless runs feed it from the bot, scripts and replays.
//
// It is also where the player's devices enter the engine: the platform delivers each device
// event here (`deliver`, during the platform's pumpEvents, before the frame's tick) and the
// device router (engine/controls/device_router.h) takes it on to the bindings and the canvases.
// The input contexts say who the keys and pads speak to now (engine/input/input_contexts.h).

#include "engine/base/math.h"
#include "engine/input/device_event.h"
#include "engine/input/input_contexts.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

    // ---- Devices ----
    using DeviceListener = std::function<void(const DeviceEvent&)>;
    /// Hears every device event from now on, in the order they came; the id removes it.
    int addDeviceListener(DeviceListener listener);
    void removeDeviceListener(int id);
    /// A device event from the platform, to every listener there when it came, in the order
    /// they were added; one removed meanwhile (by an earlier listener) no longer hears it.
    void deliver(const DeviceEvent& event);
    InputContexts& contexts() { return contexts_; }
    const InputContexts& contexts() const { return contexts_; }

private:
    /// A few names (the keys held, the frame's edges): a flat list whose strings are kept when
    /// names leave it, so pressing and releasing through a level allocates nothing once the
    /// list has held as many names as are ever held at once.
    class NameSet {
    public:
        bool contains(std::string_view name) const;
        void insert(std::string_view name);
        void erase(std::string_view name);
        void clear() { size_ = 0; }
        auto begin() const { return names_.begin(); }
        auto end() const { return names_.begin() + static_cast<std::ptrdiff_t>(size_); }

    private:
        std::vector<std::string> names_; ///< the first size_ are the set, the rest spare
        std::size_t size_ = 0;
    };
    NameSet held_, down_, up_;
    /// The named axes, in the order they were first set; never shrinks. A flat list: a frame
    /// reads a handful of axes several times each, and a name compares by its length first.
    struct NamedAxis {
        std::string name;
        float value = 0.0f;
    };
    std::vector<NamedAxis> axes_;
    NamedAxis* findAxis(std::string_view name);
    const NamedAxis* findAxis(std::string_view name) const;
    NameSet frameAxes_;
    Vec2 mouse_{0.0f};
    std::function<void()> beforeFeed_;
    /// Each listener held on its own, so one may run while another added grows the list; id 0:
    /// removed while a delivery was under way, let go of when the last one ends.
    std::vector<std::pair<int, std::unique_ptr<DeviceListener>>> listeners_;
    int nextListener_ = 1;
    int delivering_ = 0; ///< deliveries under way (a listener may deliver an event itself)
    InputContexts contexts_;
};

} // namespace engine
