/*
 * Ties the canvases, the save note and the player's devices to the renderer through one overlay
 * drawer, registered for the object's lifetime. Each drawn frame sets the canvas size, advances
 * the note and the devices by real elapsed time, then draws the canvases.
 */
#include "app/window_play.h"

#include "engine/controls/controls_feed.h"
#include "engine/render/overlay.h"
#include "engine/render/render_system.h"
#include "engine/render/window_platform.h"

#include <algorithm>

namespace pondrage {

WindowPlay::WindowPlay(engine::Engine& engine, engine::RenderSystem& render,
                       engine::WindowPlatform& platform, engine::ControlsFeed& feed,
                       const engine::BindingTable& bindings, bool devices)
    : render_(render), platform_(platform), canvases_(engine), notice_(engine),
      devices_(engine, canvases_, feed, bindings, devices),
      overlay_(render, canvases_, &devices_.pointer(), [this] { return devices_.focusRing(); }) {
    devices_.setPressCatcher(
        [this](const engine::Vec2& p) { return notice_.tap(p, canvases_.nodes()); });
    // The drawer captures `this`, so the destructor has to remove it before the members go.
    drawer_ = render_.addOverlayDrawer([this](engine::Overlay& o) { draw(o); });
}

WindowPlay::~WindowPlay() {
    render_.removeOverlayDrawer(drawer_);
}

std::size_t WindowPlay::padCount() const {
    return platform_.padCount();
}

void WindowPlay::draw(engine::Overlay& overlay) {
    canvases_.setScreen(
        {static_cast<float>(overlay.width()), static_cast<float>(overlay.height())});
    const auto now = std::chrono::steady_clock::now();
    // The first frame has no earlier time and counts as 0; later gaps are capped, so a 3 s stall
    // advances by 0.25 s.
    const float real = last_ == std::chrono::steady_clock::time_point{}
                           ? 0.0f
                           : std::min(0.25f, std::chrono::duration<float>(now - last_).count());
    last_ = now;
    // Before the layout: a note that shows from now on is in this frame's picture.
    notice_.update(real);
    devices_.update(real);
    overlay_.draw(overlay);
}

} // namespace pondrage
