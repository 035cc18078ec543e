#pragma once
// The gameplay scene running headless with its canvases laid out at a window size, drawn on the
// CPU: what a player sees of the HUD, without a GPU.

#include "app/session.h"
#include "engine/controls/controls_feed.h"
#include "engine/ui/layout.h"
#include "engine/ui/painter.h"
#include "engine/ui/pointer.h"
#include "game/state/game_constants.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace ui_test {

inline constexpr float kFrame = 1.0f / 60.0f;

class HudScene {
public:
    explicit HudScene(int level = 1, engine::Vec2 screen = {1280.0f, 720.0f}) : screen_(screen) {
        pondrage::SessionOptions o;
        o.prefsFile = dir_.path() / "prefs.json";
        o.analyticsFile = dir_.path() / "analytics.jsonl";
        o.offline = true;
        session_ = std::make_unique<pondrage::Session>(o);
        std::string error;
        EXPECT_TRUE(session_->init(error)) << error;
        game::GameConstants::activeLevel = level;
        EXPECT_TRUE(session_->open("GamePlay"));
        feed_ = std::make_unique<engine::ControlsFeed>(session_->engine());
        router_ = std::make_unique<engine::PointerRouter>(*feed_);
    }

    engine::Engine& engine() { return session_->engine(); }
    engine::ControlsFeed& feed() { return *feed_; }
    engine::PointerRouter& router() { return *router_; }
    engine::UiPainter& painter() { return painter_; }
    const engine::Vec2& screen() const { return screen_; }

    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            session_->frame();
            router_->update(kFrame, nodes());
        }
    }
    void seconds(float s) { frames(static_cast<int>(s / kFrame + 0.5f)); }

    std::vector<engine::UiNode> nodes() {
        return engine::layoutCanvases(engine::canvasRoots(engine()), screen_);
    }
    /// The screen rectangle of the object at `path`; fails the test when it is not shown.
    engine::Rect rectOf(const std::string& path) {
        for (const engine::UiNode& n : nodes())
            if (n.object->path() == path) return n.rect;
        ADD_FAILURE() << path << " is not shown";
        return {};
    }
    void click(const std::string& path) {
        const engine::Vec2 p = rectOf(path).center();
        router_->down(0, p, nodes());
        router_->up(0, p, nodes());
    }

    /// The HUD drawn over a plain background, RGBA rows top to bottom.
    std::vector<std::uint8_t> draw() {
        const auto quads = painter_.paint(nodes(), router_.get());
        return engine::rasterise(static_cast<int>(screen_.x), static_cast<int>(screen_.y), quads,
                                 painter_.textures(), engine::Vec4(0.42f, 0.62f, 0.38f, 1.0f));
    }

private:
    test_support::TempDir dir_{"pondrage-ui"};
    engine::Vec2 screen_;
    std::unique_ptr<pondrage::Session> session_;
    std::unique_ptr<engine::ControlsFeed> feed_;
    std::unique_ptr<engine::PointerRouter> router_;
    engine::UiPainter painter_;
};

} // namespace ui_test
