#include "engine/base/log.h"
#include "engine/core/engine.h"
#include "engine/prefs/prefs.h"
#include "engine/sdk/ad_mediation.h"
#include "engine/sdk/analytics.h"
#include "game/ads/ad_manager.h"
#include "game/ads/analytics.h"
#include "game/ads/olvo_ad_handler.h"
#include "game/state/game_constants.h"
#include "tests/support/test_engine.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

using game::AdManager;
using game::Analytics;
using game::OlvoAdHandler;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// A first scene holding the ad manager, on an engine with both SDK stand-ins. The SDK's start-up
// never completes here, so no ad loads by itself: each test asks for what it needs.
class AdsTest : public ::testing::Test {
protected:
    // The game constants are static and outlive a test, so they are reset before anything reads
    // them. The SDK is told never to finish starting before the scene creates the manager; the
    // other way round, start-up could already be under way. Clearing the trace last drops the
    // start-up lines, so each test begins with an empty one.
    AdsTest() {
        game::GameConstants::resetForNewProcess();
        sdk = engine.service<engine::AdMediationSdk>();
        engine.scenes().add("Loading", [](engine::Scene& s, std::vector<std::string>&) {
            s.createObject("AdManager").addComponent<AdManager>();
            return true;
        });
        sdk->setNeverInitializes(true);
        engine.loadSceneNow("Loading");
        engine.tick(kFrame);
        trace.clear();
    }

    // Ticks until the ad is ready, for at most 120 frames, which is two seconds of game time. The
    // trace is cleared afterwards so the load is not counted against the test. A failed ASSERT
    // leaves only this helper: the calling test carries on.
    void loadInterstitial() {
        sdk->loadInterstitial();
        for (int i = 0; i < 120 && !sdk->isInterstitialReady(); ++i)
            engine.tick(kFrame);
        ASSERT_TRUE(sdk->isInterstitialReady());
        trace.clear();
    }

    // Counts lines whose channel and whole text both match, so a repeated request shows up as 2
    // where a plain has() would still be true.
    int count(const std::string& channel, const std::string& text) const {
        int n = 0;
        for (const auto& l : trace.lines())
            if (l.channel == channel && l.text == text) ++n;
        return n;
    }

    test_support::TestEngine engine{{}, test_support::withSdks()};
    // Declared after the engine because it is built on the engine's log; members are destroyed in
    // reverse order, so the sink goes first.
    engine::MemorySink trace{engine.log()};
    engine::AdMediationSdk* sdk = nullptr;
};

struct Placement {
    void (*show)(engine::Engine&);
    const char* name;
};

const std::vector<Placement> kPlacements = {
    {&OlvoAdHandler::showPauseInterstitial, "Game_Pause"},
    {&OlvoAdHandler::showPauseMenuInterstitial, "GamePlay_To_MainMenu"},
    {&OlvoAdHandler::showFailureInterstitial, "Level_Fail"},
    {&OlvoAdHandler::showSuccessInterstitial, "Level_Complete"},
    {&OlvoAdHandler::showExitInterstitial, "Before_Gameplay"},
    {&OlvoAdHandler::showPlayButtonInterstitial, "Play_Btn"},
};

TEST_F(AdsTest, EachPlacementShowsUnderItsName) {
    for (const Placement& p : kPlacements) {
        // A fresh ad for each placement, with the trace cleared, so the count of 1 belongs to this
        // placement alone.
        loadInterstitial();
        p.show(engine);
        EXPECT_EQ(count("ad", std::string("show ") + p.name), 1) << p.name;
    }
}

TEST_F(AdsTest, RemoveAdsGateReadAtEveryCall) {
    struct Case {
        int stored; // -1: key absent
        bool shown;
    };
    // Only a stored 1 blocks ads: 2 still shows them, as do 0 and an absent key. Returning to the
    // absent key at the end shows that no earlier answer is remembered.
    for (const Case c :
         {Case{-1, true}, Case{0, true}, Case{1, false}, Case{2, true}, Case{-1, true}}) {
        if (c.stored < 0)
            engine.service<engine::Prefs>()->deleteKey("removeAds");
        else
            engine.service<engine::Prefs>()->setInt("removeAds", c.stored);
        for (const Placement& p : kPlacements) {
            trace.clear();
            p.show(engine);
            // The click line is logged before readiness is checked, so it tells whether the gate
            // let the call through even though no ad was loaded here.
            EXPECT_EQ(trace.has("log", "ShowInterstitialButtonClicked"), c.shown)
                << p.name << " with removeAds " << c.stored;
        }
    }
}

TEST_F(AdsTest, BannerIgnoresRemoveAds) {
    engine.service<engine::Prefs>()->setInt("removeAds", 1);
    OlvoAdHandler::showBanner(engine);
    OlvoAdHandler::hideBanner(engine);
    EXPECT_TRUE(trace.has("ad", "banner show"));
    EXPECT_TRUE(trace.has("ad", "banner hide"));
}

TEST_F(AdsTest, ShowWithoutReadyAdLoadsExactlyOnce) {
    trace.clear();
    OlvoAdHandler::showSuccessInterstitial(engine);
    const std::vector<std::string> lines = trace.texts("log");
    EXPECT_EQ(lines, (std::vector<std::string>{"ShowInterstitialButtonClicked",
                                               AdManager::kInterstitialNotReadyLine,
                                               "LoadInterstitialButtonClicked"}));
    EXPECT_EQ(count("ad", "load interstitial"), 1);
    EXPECT_FALSE(trace.has("ad", "show Level_Complete"));
    // No retry of the show follows once the ad has loaded.
    for (int i = 0; i < 120; ++i)
        engine.tick(kFrame);
    EXPECT_TRUE(sdk->isInterstitialReady());
    EXPECT_FALSE(trace.has("ad", "show Level_Complete"));
    EXPECT_EQ(count("ad", "load interstitial"), 1);
}

TEST_F(AdsTest, ReadyAdIsShownWithoutALoad) {
    loadInterstitial();
    OlvoAdHandler::showFailureInterstitial(engine);
    EXPECT_EQ(trace.texts("log"), (std::vector<std::string>{"ShowInterstitialButtonClicked"}));
    EXPECT_EQ(count("ad", "show Level_Fail"), 1);
    EXPECT_EQ(count("ad", "load interstitial"), 0);
}

TEST_F(AdsTest, RewardedVideoWithoutReadyAdLoadsOnce) {
    AdManager::instance->ShowRewardedVideo();
    EXPECT_EQ(trace.texts("log"),
              (std::vector<std::string>{"ShowRewardedVideoButtonClicked",
                                        AdManager::kRewardedNotReadyLine, "Load Rewarded Video"}));
    EXPECT_EQ(count("ad", "load rewarded"), 1);
    for (int i = 0; i < 120; ++i)
        engine.tick(kFrame);
    // Drops the first request's lines, so the zero loads below speak only of the second request.
    trace.clear();
    AdManager::instance->ShowRewardedVideo();
    EXPECT_EQ(count("ad", "show rewarded"), 1);
    EXPECT_EQ(count("ad", "load rewarded"), 0);
}

TEST_F(AdsTest, ManagerSurvivesLoadsAndLaterCopyRemovesItself) {
    AdManager* first = AdManager::instance;
    ASSERT_NE(first, nullptr);
    // The manager has left the scene that created it for the persistent one, which is why it
    // outlives the reload below.
    EXPECT_EQ(&first->object().scene(), &engine.persistentScene());
    engine.loadScene("Loading");
    engine.tick(kFrame);
    engine.tick(kFrame);
    EXPECT_EQ(AdManager::instance, first);
    // Both scenes are searched, since a surviving second copy could sit in the active scene while
    // the first stays in the persistent one.
    int managers = 0;
    engine.persistentScene().forEachObject([&](engine::Object& o) {
        if (o.getComponent<AdManager>()) ++managers;
    });
    engine.activeScene()->forEachObject([&](engine::Object& o) {
        if (o.getComponent<AdManager>()) ++managers;
    });
    EXPECT_EQ(managers, 1);
}

TEST_F(AdsTest, InitializeSdkNotesTheAnswerAndPassesItOn) {
    for (bool consent : {true, false}) {
        // Set back on each pass; otherwise the true left by the first pass would satisfy the check
        // in the second.
        game::GameConstants::firstTimeCheck = false;
        trace.clear();
        OlvoAdHandler::initializeSDK(consent);
        EXPECT_TRUE(game::GameConstants::firstTimeCheck);
        // The SDK already runs: it is not started again, it only learns the answer.
        EXPECT_EQ(trace.texts("ad"),
                  (std::vector<std::string>{consent ? "consent true" : "consent false"}));
        EXPECT_EQ(sdk->consent(), consent);
    }
}

TEST_F(AdsTest, LevelEventsAreSentByName) {
    Analytics::LogLevelStart(engine, 3);
    Analytics::LogLevelComplete(engine, 1);
    Analytics::LogLevelFail(engine, 12);
    Analytics::LogEvent(engine, "GameExitted", "MainMenu", 1.0f);
    Analytics::rewardGivenToUser(engine, "GamePlay", 2);
    EXPECT_EQ(trace.texts("analytics"),
              (std::vector<std::string>{"LevelStart_levelNumber_3", "LevelComplete_levelNumber_1",
                                        "LevelFail_levelNumber_12", "GameExitted_MainMenu_1",
                                        "RewardGivenToUser_GamePlay_2"}));
}

TEST(AnalyticsNames, ValueInDefaultNumberText) {
    // Whole numbers carry no decimal point, negative zero loses its sign, and 1e20 takes an
    // exponent with a capital E, while 100000 is still written out in full.
    const std::vector<std::pair<float, const char*>> cases = {
        {1.0f, "1"},   {12.0f, "12"}, {2.5f, "2.5"},         {0.0f, "0"},     {-0.0f, "0"},
        {-3.0f, "-3"}, {0.1f, "0.1"}, {100000.0f, "100000"}, {1e20f, "1E+20"}};
    for (const auto& [value, text] : cases)
        EXPECT_EQ(Analytics::eventName("LevelStart", "levelNumber", value),
                  std::string("LevelStart_levelNumber_") + text);
}

TEST(NoManager, AnalyticsStillReachesItsSdkAndAdRequestsAreWarnedAbout) {
    // The instance pointer is static, so this also requires that engines from earlier tests left
    // it null when they went away.
    ASSERT_EQ(AdManager::instance, nullptr);
    test_support::TestEngine engine({}, test_support::withSdks());
    engine::MemorySink trace(engine.log());
    auto& analytics = *engine.service<engine::AnalyticsSdk>();
    ::testing::internal::CaptureStderr();
    OlvoAdHandler::showSuccessInterstitial(engine);
    OlvoAdHandler::showBanner(engine);
    Analytics::LogLevelStart(engine, 1);
    // Reading the captured text also ends the capture. It must be empty: the warnings belong on
    // the engine's log, where they are checked below.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(analytics.eventCount(), 1u);
    EXPECT_EQ(trace.texts("analytics"), (std::vector<std::string>{"LevelStart_levelNumber_1"}));
    EXPECT_EQ(
        trace.texts("warn"),
        (std::vector<std::string>{"OlvoAdHandler: no AdManager yet, Level_Complete not requested",
                                  "OlvoAdHandler: no AdManager yet, banner show not requested"}));
    EXPECT_TRUE(trace.texts("ad").empty());
}

TEST(NoAnalyticsSdk, EventIsWarnedAboutOnTheLog) {
    // Built without withSdks(), so the event finds no analytics service and its full name appears
    // in the warning instead.
    test_support::TestEngine engine;
    engine::MemorySink trace(engine.log());
    ::testing::internal::CaptureStderr();
    Analytics::LogLevelFail(engine, 4);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(trace.texts("warn"),
              (std::vector<std::string>{
                  "Analytics: this app runs without an analytics SDK, LevelFail_levelNumber_4 "
                  "not logged"}));
}

} // namespace
