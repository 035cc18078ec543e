#pragma once
// The real gameplay scene opened on one level, in process and headless, with the controls feed a
// player's fingers would use: for tests of what a player meets in a level.

#include "app/session.h"
#include "engine/controls/controls_feed.h"
#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "game/state/game_constants.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace play_test {

class GamePlayRun : public ::testing::Test {
protected:
    /// Opens the level and runs its first frame; unless told otherwise the player then reads the
    /// objective and closes the box.
    void open(int level, bool closeBox = true) {
        pondrage::SessionOptions o;
        o.prefsFile = dir_.path() / "prefs.json";
        o.analyticsFile = dir_.path() / "analytics.jsonl";
        session_ = std::make_unique<pondrage::Session>(o);
        std::string error;
        ASSERT_TRUE(session_->init(error)) << error;
        engine().log().setChannelEnabled("ui", false);
        game::GameConstants::activeLevel = level;
        ASSERT_TRUE(session_->open("GamePlay"));
        feed_ = std::make_unique<engine::ControlsFeed>(engine());
        frames(1); // the first frame drawn
        if (!closeBox) return;
        frames(1);
        // The player reads the objective and closes the box, which brings back the controls.
        ASSERT_TRUE(feed_->press("Canvas/ObjectiveBox/Close"));
        frames(2);
    }
    engine::Engine& engine() { return session_->engine(); }
    engine::Object& object(const std::string& path) {
        engine::Object* o = engine().findObject(path);
        EXPECT_NE(o, nullptr) << path;
        return *o;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i)
            session_->frame();
    }
    void seconds(float s) { frames(static_cast<int>(s * 60.0f + 0.5f)); }
    bool shown(const std::string& path) {
        const engine::Object* o = engine().findObject(path);
        return o && o->activeInHierarchy();
    }

    test_support::TempDir dir_{"pondrage-hazards"};
    std::unique_ptr<pondrage::Session> session_;
    std::unique_ptr<engine::ControlsFeed> feed_;
};

} // namespace play_test
