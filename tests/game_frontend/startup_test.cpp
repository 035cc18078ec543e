// The app's start: the loading screen, the ad start-up online and offline, the time-out of a
// stuck SDK, the single ad manager, the ad callbacks and revenue reports, pauses and consent.

#include "app_fixture.h"
#include "engine/prefs/prefs.h"
#include "engine/sdk/ad_mediation.h"
#include "engine/sdk/ad_quality.h"
#include "engine/sdk/attribution.h"
#include "game/ads/ad_manager.h"
#include "game/state/game_constants.h"

#include <cstdlib>

using frontend_test::App;
using game::AdManager;
using GC = game::GameConstants;

namespace {

/// Game time of the loading screen's first frame.
constexpr double kFirstFrame = frontend_test::kFrame;

TEST(StartUp, OfflineReachesTheMenuThreeSecondsAfterTheFirstFrameWithNoAdsAtAll) {
    App app(true);
    app.open("first");
    const auto menu = app.until("scene", "load MainMenu");
    ASSERT_TRUE(menu);
    EXPECT_NEAR(*menu - kFirstFrame, 3.0, 0.001);
    // Runs on past the menu's arrival so that a late request to the SDK would also be in the trace
    // when the loop below searches it.
    app.seconds(3.0);
    // The level screen asks for the banner, a screen for an interstitial: neither reaches the SDK.
    app.engine().loadScene("LevelSelection");
    app.frames(2);
    app.engine().setPaused(true);
    app.engine().setPaused(false);
    for (const char* request : {"initialize", "load interstitial", "load rewarded", "banner load",
                                "banner show", "pause true", "show Application_Pause"})
        EXPECT_FALSE(app.has("ad", request)) << request;
    // The pause still asks for its interstitial and finds none.
    EXPECT_EQ(app.count("log", AdManager::kInterstitialNotReadyLine), 2);
    EXPECT_EQ(AdManager::instance->state(), AdManager::State::Offline);
}

// One behaviour of the simulated ad SDK, chosen by adSdk, and the start-up it must lead to.
struct Timeline {
    const char* name;
    const char* adSdk;
    double menuAfterStart; ///< seconds from the first frame to the menu
    bool ads;              ///< the run has ads
};

class OnlineStartUp : public ::testing::TestWithParam<Timeline> {};

TEST_P(OnlineStartUp, MenuFollowsTheSdkOrTheTimeOut) {
    const Timeline& t = GetParam();
    App app(false, t.adSdk);
    app.open("first");
    // The limit of 30 s leaves room for the slowest case, Stuck, which reaches the menu after 13
    // s.
    const auto menu = app.until("scene", "load MainMenu", 30.0);
    ASSERT_TRUE(menu);
    EXPECT_NEAR(*menu - kFirstFrame, t.menuAfterStart, 0.001);
    if (t.ads) {
        // Three seconds after the SDK said it was ready.
        const auto ready = app.timeOf("log", "SDK Initialized");
        ASSERT_TRUE(ready);
        EXPECT_NEAR(*menu - *ready, 3.0, 0.001);
        // The trace is read as soon as the menu load is found, so these requests must have gone
        // out by then and not wait for the menu. NoFill passes too, since only the asking is
        // checked, not whether an ad arrives.
        for (const char* request : {"banner load", "load interstitial", "load rewarded"})
            EXPECT_TRUE(app.has("ad", request)) << request;
    } else {
        EXPECT_FALSE(app.has("ad", "load interstitial"));
        EXPECT_TRUE(AdManager::instance->adsOff());
    }
}

// Each time is the wait for the SDK plus 3 s: Ready and NoFill take 0.5 + 3, Slow takes 6 + 3, and
// Stuck takes the 10 s limit + 3. Slow stays under the limit and so keeps its ads.
INSTANTIATE_TEST_SUITE_P(
    Sdk, OnlineStartUp,
    ::testing::Values(Timeline{"Ready", "ready", 3.5, true}, Timeline{"Slow", "slow", 9.0, true},
                      Timeline{"NoFill", "no-fill", 3.5, true},
                      // Never ready: the loading screen gives up after 10 s, the menu follows.
                      Timeline{"Stuck", "stuck", 13.0, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StartUp, ASecondAdManagerFromTheFirstSceneRegistersNothing) {
    App app;
    app.open("first");
    app.until("scene", "load MainMenu");
    AdManager* first = AdManager::instance;
    // Going back to this scene creates a second AdManager while the first is still alive. The
    // frames after it give the copy time to start and to go away before anything is counted.
    app.engine().loadScene("Loading");
    app.frames(3);
    EXPECT_EQ(AdManager::instance, first);
    int managers = 0;
    // The surviving manager may sit in either scene, so both are searched and the sum must be one.
    for (engine::Scene* s : {app.engine().activeScene(), &app.engine().persistentScene()})
        s->forEachObject(
            [&](engine::Object& o) { managers += o.getComponent<AdManager>() != nullptr; });
    EXPECT_EQ(managers, 1);
    // The copy repeated only the first ad-quality start.
    EXPECT_EQ(app.count("ad", "quality initialize"), 2);
    EXPECT_EQ(app.count("ad", "validate integration"), 1);
    // The two "quality initialize" lines are not counted here, so count() cannot be matching on a
    // mere part of the text.
    EXPECT_EQ(app.count("ad", "initialize"), 1);
    // The first manager still answers the SDK.
    app.trace().clear();
    app.engine().service<engine::AdMediationSdk>()->loadRewardedVideo();
    app.seconds(0.1);
    // Called on the pointer taken before the reload. Had the copy registered its callbacks as
    // well, the opened event would be logged twice and the count of 1 below would fail.
    first->ShowRewardedVideo();
    app.seconds(0.1);
    EXPECT_EQ(app.count("log", "RewardedVideoOnAdOpenedEvent With AdInfo {adUnit: rewarded_video, "
                               "adNetwork: simulated, instanceId: rewarded_video-1, placement: "
                               "DefaultRewardedVideo, revenue: 0.01}"),
              1);
}

/// An app past its loading screen, online, with the first ads loaded.
class Ready : public ::testing::Test {
protected:
    void SetUp() override {
        app.open("first");
        ASSERT_TRUE(app.until("scene", "load MainMenu"));
        // A load takes 1 s, so after 1.5 s even one requested together with the menu is done. A
        // failed ASSERT in SetUp keeps the test body from running, so the tests can rely on both
        // ads being ready.
        app.seconds(1.5);
        sdk = app.engine().service<engine::AdMediationSdk>();
        ASSERT_TRUE(sdk->isInterstitialReady());
        ASSERT_TRUE(sdk->isRewardedVideoAvailable());
        // Leaves only the test's own lines in the trace. Attribution records and ad-quality
        // reports are kept elsewhere and are not cleared by this.
        app.trace().clear();
    }
    App app;
    engine::AdMediationSdk* sdk = nullptr;
};

TEST_F(Ready, ClosingAnInterstitialLoadsTheNextBeforeTheCloseIsLogged) {
    AdManager::instance->showInterstitial("Level_Complete");
    app.seconds(0.1);
    const int load = app.trace().indexOf("log", "LoadInterstitialButtonClicked");
    int closed = -1;
    // The closed line goes on with the ad's details, so only its beginning is compared. There is
    // no break, so the last match would win if there were several.
    for (std::size_t i = 0; i < app.trace().lines().size(); ++i)
        if (app.trace().lines()[i].text.rfind("InterstitialOnAdClosedEvent With AdInfo ", 0) == 0)
            closed = static_cast<int>(i);
    // Both lines must exist before their order means anything: a missing load line with an index
    // of -1 would pass the comparison below.
    ASSERT_GE(load, 0);
    ASSERT_GE(closed, 0);
    EXPECT_LT(load, closed);
    // Opening it went to the ad-quality SDK as an interstitial of no placement.
    const auto& reports = app.engine().service<engine::AdQualitySdk>()->reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].adType, engine::AdQualityAdType::Interstitial);
    // The name given to showInterstitial does not reach this report, so the placement is empty
    // even though "Level_Complete" was passed.
    EXPECT_FALSE(reports[0].placement);
    EXPECT_FALSE(reports[0].revenue);
}

TEST_F(Ready, ARewardedVideoReportsRevenueTwiceAndGrantsNothing) {
    // The balance is compared with itself after the video, so the test does not depend on whether
    // one is stored: without one, both reads give -1.
    const float coins = app.prefs().getFloat(GC::currency, -1.0f);
    // Must stay a reference to the live list, because the check after the video expects it to have
    // grown. Start-up may already have added records, so the new ones are counted from before.
    const auto& attribution = app.engine().service<engine::AttributionSdk>()->records();
    const std::size_t before = attribution.size();
    AdManager::instance->ShowRewardedVideo();
    app.seconds(0.1);
    // The impression and the reward both go to attribution, in dollars; the reward also to the
    // ad-quality SDK.
    ASSERT_EQ(attribution.size(), before + 2);
    for (std::size_t i = before; i < attribution.size(); ++i) {
        EXPECT_EQ(attribution[i].currency, "USD");
        EXPECT_EQ(attribution[i].source, engine::AttributionSdk::kMediationSource);
        EXPECT_EQ(attribution[i].adUnit, "rewarded_video");
    }
    const auto& reports = app.engine().service<engine::AdQualitySdk>()->reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].adType, engine::AdQualityAdType::RewardedVideo);
    EXPECT_EQ(reports[0].placement, "DefaultRewardedVideo");
    EXPECT_EQ(app.prefs().getFloat(GC::currency, -1.0f), coins);
}

TEST_F(Ready, PausingAsksForTheUngatedPauseInterstitial) {
    // Set only after start-up, when an interstitial is already loaded. The pause must show it
    // although removeAds is 1, which is what ungated means here.
    app.prefs().setInt(GC::removeAds, 1);
    app.engine().setPaused(true);
    EXPECT_TRUE(app.has("log", "OnApplicationPause True"));
    EXPECT_TRUE(app.has("ad", "pause true"));
    EXPECT_TRUE(app.has("ad", "show Application_Pause"));
    app.seconds(0.5);
    app.engine().setPaused(false);
    EXPECT_TRUE(app.has("ad", "pause false"));
}

// Nothing is ever filled in this run, so every interstitial load fails and leads to the next try.
TEST(AdRetry, AFailedInterstitialLoadIsTriedAgainLaterEachTime) {
    App app(false, "no-fill");
    app.open("first");
    app.seconds(60.0);
    std::vector<double> loads;
    for (const auto& l : app.trace().lines())
        if (l.channel == "ad" && l.text == "load interstitial") loads.push_back(l.time);
    ASSERT_GE(loads.size(), 5u);
    // Each load fails after the stand-in's load time (1 s); the retry waits 1, 2, 4, 8 s more.
    for (std::size_t i = 1; i < 5; ++i)
        EXPECT_NEAR(loads[i] - loads[i - 1], 1.0 + (1 << (i - 1)), 0.02) << i;
    // If the wait keeps doubling, loads fall 0, 2, 5, 10, 19 and 36 s after the first and the next
    // would come at 69 s, so about six fit into the minute. A wait stuck at 1 s would give nearly
    // 30.
    EXPECT_LT(loads.size(), 10u);
}

TEST(AdRetry, TheDelayIsCappedAndResetOnSuccess) {
    App app(false, "no-fill");
    app.open("first");
    // Waits of 1, 2, 4, 8, 16 and 32 s plus six loads of 1 s add up to 69 s. The next doubling
    // would be 64 s, so the cap of 60 s is reached long before 400 s.
    app.seconds(400.0);
    EXPECT_FLOAT_EQ(AdManager::instance->nextRetrySeconds(), 60.0f);
    app.engine().service<engine::AdMediationSdk>()->setFilled(true);
    // Filling ads does not cut short a wait that is already running. That can last 60 s and the
    // load 1 s more, so 70 s covers both.
    app.seconds(70.0);
    EXPECT_TRUE(app.engine().service<engine::AdMediationSdk>()->isInterstitialReady());
    EXPECT_FLOAT_EQ(AdManager::instance->nextRetrySeconds(), 1.0f);
}

struct ConsentCase {
    const char* name;
    int stored; ///< -1: no answer stored
    bool sdkConsent;
};

class StoredConsent : public ::testing::TestWithParam<ConsentCase> {};

TEST_P(StoredConsent, IsWhatTheSdkIsTold) {
    App app;
    // For -1 the key is left out of the store altogether, which is not the same as a stored 0,
    // though both must end in no consent. The answer has to be stored before the first scene
    // opens.
    if (GetParam().stored >= 0) app.prefs().setInt(GC::privacy, GetParam().stored);
    app.open("first");
    app.frames(2);
    EXPECT_EQ(app.engine().service<engine::AdMediationSdk>()->consent(), GetParam().sdkConsent);
}

INSTANTIATE_TEST_SUITE_P(Choice, StoredConsent,
                         ::testing::Values(ConsentCase{"NoAnswer", -1, false},
                                           ConsentCase{"Accepted", 1, true},
                                           ConsentCase{"Declined", 0, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AppKey, ComesFromTheSettingAndIsNeverWrittenOut) {
    ::setenv("PONDRAGE_AD_APP_KEY", "k3y-from-settings", 1);
    // The variable is read while App is constructed, so it is set just before and removed right
    // after. The key must then still be in the settings, and a later App in this process does not
    // pick it up.
    App app;
    ::unsetenv("PONDRAGE_AD_APP_KEY");
    EXPECT_EQ(AdManager::settings.appKey, "k3y-from-settings");
    app.open("first");
    app.until("scene", "load MainMenu");
    // Proves that the run got as far as a working SDK; otherwise the search below could pass on a
    // trace in which the key had never been used.
    EXPECT_TRUE(app.has("log", "SDK Initialized"));
    // Goes through the lines of every channel, not just the log, and looks for the default key as
    // well as the one in use.
    for (const auto& l : app.trace().lines()) {
        EXPECT_EQ(l.text.find("k3y-from-settings"), std::string::npos) << l.text;
        EXPECT_EQ(l.text.find(game::AdSettings::kDefaultAppKey), std::string::npos) << l.text;
    }
}

TEST(AppKey, DefaultsToTheGamesOwnKey) {
    ::unsetenv("PONDRAGE_AD_APP_KEY");
    // AdManager::settings is static and may still hold the key of an earlier test, so constructing
    // App must set it again. The variable is removed first so that one set in the shell running
    // the tests does not decide the result.
    App app;
    EXPECT_EQ(AdManager::settings.appKey, "a57c04e62");
}

} // namespace
