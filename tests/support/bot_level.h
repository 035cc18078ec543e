#pragma once
// One level of the real gameplay scene played by the bot through the controls a player's fingers
// would use, headless and in process, in a temp folder of its own: for tests that watch what a
// player sees or hears while a level is played through.

#include "app/bot.h"
#include "app/session.h"
#include "engine/controls/controls_feed.h"
#include "engine/core/engine.h"
#include "game/state/game_constants.h"
#include "tests/support/temp_dir.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace test_support {

class BotLevel {
public:
    struct Options {
        int level = 1;
        std::uint64_t seed = 1;
        /// Keep the run's mix (the session's audio capture) for the test to read.
        bool captureAudio = false;
    };

    explicit BotLevel(const Options& options) : dir_("pondrage-bot-level") {
        pondrage::SessionOptions o;
        o.prefsFile = dir_.path() / "prefs.json";
        o.analyticsFile = dir_.path() / "analytics.jsonl";
        o.seed = options.seed;
        o.captureAudio = options.captureAudio;
        session_ = std::make_unique<pondrage::Session>(o);
        std::string error;
        if (!session_->init(error)) {
            ADD_FAILURE() << error;
            return;
        }
        engine::Engine& e = session_->engine();
        e.log().setChannelEnabled("ui", false);
        game::GameConstants::activeLevel = options.level;
        if (!session_->open("GamePlay")) {
            ADD_FAILURE() << "the gameplay scene did not open";
            return;
        }
        feed_ = std::make_unique<engine::ControlsFeed>(e);
        pondrage::BotSettings settings;
        settings.firstLevel = settings.lastLevel = options.level;
        bot_ = std::make_unique<pondrage::Bot>(e, *feed_, settings, e.randomStream("bot"));
    }

    /// False when the session or the scene could not be made (a failure was already reported).
    bool ready() const { return bot_ != nullptr; }
    pondrage::Session& session() { return *session_; }
    engine::Engine& engine() { return session_->engine(); }
    const pondrage::BotReport& report() const { return bot_->report(); }

    /// Plays frames until the bot is done with the level or the run has lasted `maxFrames`,
    /// calling `afterFrame()` after each one.
    template <class AfterFrame>
    void play(std::uint64_t maxFrames, AfterFrame&& afterFrame) {
        if (!ready()) return;
        engine::Engine& e = engine();
        while (e.time().frameCount < maxFrames && bot_->step()) {
            session_->frame();
            afterFrame();
        }
    }

private:
    TempDir dir_;
    std::unique_ptr<pondrage::Session> session_;
    std::unique_ptr<engine::ControlsFeed> feed_;
    std::unique_ptr<pondrage::Bot> bot_;
};

} // namespace test_support
