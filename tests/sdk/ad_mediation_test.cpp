/*
 * Drives the ad SDK on a clock the tests choose: a request is made, pump(t) moves time to t, and
 * the callbacks due by then run inside that pump. The fixture turns each callback into a text
 * line, so a test checks both what arrived and in which order, while the log's "ad" channel shows
 * the requests themselves. Loads are timed from the last pumped time, so the order of pump and
 * load calls decides every expected moment. The tests without the fixture build their own objects
 * to pin down random draws, queue order and the engine's frame clock.
 */
#include "engine/base/log.h"
#include "engine/core/engine.h"
#include "engine/core/random.h"
#include "engine/sdk/ad_mediation.h"
#include "engine/sdk/callback_queue.h"
#include "tests/support/test_engine.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

using engine::AdError;
using engine::AdFill;
using engine::AdFormat;
using engine::AdInfo;
using engine::AdMediationSdk;
using engine::AdPlacement;
using engine::ImpressionData;
using engine::Log;
using engine::MemorySink;
using engine::Random;

namespace {

// Records every callback as one line, in delivery order.
class AdSdkTest : public ::testing::Test {
protected:
    // The handlers write to `events` through `this`. A test that replaces one of them loses its
    // line, which is why some expected lists below lack it.
    AdSdkTest() {
        auto& cb = sdk.callbacks();
        cb.initializationCompleted = [this] { events.push_back("initialized"); };
        // Ready lines carry the instance id, which tells one load from the next (interstitial-1,
        // interstitial-2); show lines carry the placement.
        cb.interstitialReady = [this](const AdInfo& i) {
            events.push_back("iReady " + i.instanceId);
        };
        cb.interstitialLoadFailed = [this](const AdError& e) {
            events.push_back("iLoadFailed " + std::to_string(e.code));
        };
        cb.interstitialOpened = [this](const AdInfo& i) {
            events.push_back("iOpened " + i.placement);
        };
        cb.interstitialShowSucceeded = [this](const AdInfo& i) {
            events.push_back("iShown " + i.placement);
        };
        cb.interstitialShowFailed = [this](const AdError& e, const AdInfo& i) {
            events.push_back("iShowFailed " + std::to_string(e.code) + " " + i.placement);
        };
        cb.interstitialClicked = [this](const AdInfo& i) {
            events.push_back("iClicked " + i.placement);
        };
        cb.interstitialClosed = [this](const AdInfo& i) {
            events.push_back("iClosed " + i.placement);
        };
        cb.rewardedAvailable = [this](const AdInfo& i) {
            events.push_back("rAvailable " + i.instanceId);
        };
        cb.rewardedUnavailable = [this] { events.push_back("rUnavailable"); };
        cb.rewardedLoadFailed = [this](const AdError&) { events.push_back("rLoadFailed"); };
        cb.rewardedOpened = [this](const AdInfo& i) { events.push_back("rOpened " + i.placement); };
        cb.rewardedShowFailed = [this](const AdError&, const AdInfo& i) {
            events.push_back("rShowFailed " + i.placement);
        };
        cb.rewardedRewarded = [this](const AdPlacement& p, const AdInfo&) {
            events.push_back("rRewarded " + p.name);
        };
        cb.rewardedClosed = [this](const AdInfo& i) { events.push_back("rClosed " + i.placement); };
        cb.bannerLoaded = [this](const AdInfo&) { events.push_back("bLoaded"); };
        cb.bannerLoadFailed = [this](const AdError&) { events.push_back("bLoadFailed"); };
        // Kept whole as well, since the text line leaves out the revenue.
        cb.impressionSucceeded = [this](const ImpressionData& d) {
            impressions.push_back(d);
            events.push_back("impression " + d.adUnit + " " + d.placement);
        };
        // Each fill gives the chance of an ad, the seconds a load takes and the revenue, which may
        // be absent. A chance of 1.0 makes loads certain, and the three different times (2.0, 1.0
        // and 0.5 s) show in the order of the callbacks.
        sdk.setFill(AdFormat::Interstitial, AdFill{1.0, 2.0, 0.05});
        sdk.setFill(AdFormat::RewardedVideo, AdFill{1.0, 1.0, 0.02});
        sdk.setFill(AdFormat::Banner, AdFill{1.0, 0.5, std::nullopt});
    }

    // Hands over the lines so far and leaves the list empty, so each expectation sees only what
    // came since the last take().
    std::vector<std::string> take() { return std::exchange(events, {}); }

    // Members are built in declaration order: the log and the generator must stay above the sink
    // and the SDK constructed from them.
    Log log;
    MemorySink sink{log};
    Random random{7};
    AdMediationSdk sdk{log, random};
    std::vector<std::string> events;
    std::vector<ImpressionData> impressions;
};

using Lines = std::vector<std::string>;

} // namespace

TEST_F(AdSdkTest, InterstitialLoadsAfterItsLoadTimeAndOneShowConsumesIt) {
    EXPECT_FALSE(sdk.isInterstitialReady());
    // The load is requested at 10.0 and takes 2.0 s, so 11.9 is too early and 12.0 is exactly due.
    sdk.pump(10.0);
    sdk.loadInterstitial();
    sdk.pump(11.9);
    EXPECT_TRUE(take().empty());
    EXPECT_FALSE(sdk.isInterstitialReady());
    sdk.pump(12.0);
    EXPECT_EQ(take(), Lines{"iReady interstitial-1"});
    EXPECT_TRUE(sdk.isInterstitialReady());

    // Showing uses up the ad at once, before any callback has run.
    sdk.showInterstitial("Level_Complete");
    EXPECT_FALSE(sdk.isInterstitialReady());
    EXPECT_TRUE(take().empty()) << "callbacks wait for the frame";
    // No show length was set, so this one pump delivers the whole show, from opening to closing.
    sdk.pump(12.1);
    EXPECT_EQ(take(), (Lines{"iOpened Level_Complete", "iShown Level_Complete",
                             "impression interstitial Level_Complete", "iClosed Level_Complete"}));
    ASSERT_EQ(impressions.size(), 1u);
    EXPECT_EQ(impressions[0].revenue, 0.05);

    // Consumed: a second show fails until another load.
    sdk.showInterstitial("Level_Fail");
    sdk.pump(12.2);
    EXPECT_EQ(take(), Lines{"iShowFailed 520 Level_Fail"});
    // Requests are logged when they are made, including the show that failed.
    EXPECT_EQ(sink.texts("ad"),
              (Lines{"load interstitial", "show Level_Complete", "show Level_Fail"}));
}

// All three loads start at time 0 and report failure only when their load time is over. The
// failures therefore come at 0.5, 1.0 and 2.0 s, the reverse of the order of the requests.
TEST_F(AdSdkTest, NoFillFailsAfterLoadTimeAndNeverBecomesReady) {
    sdk.setFilled(false);
    sdk.loadInterstitial();
    sdk.loadRewardedVideo();
    sdk.loadBanner();
    sdk.pump(0.4);
    EXPECT_TRUE(take().empty());
    sdk.pump(3.0);
    EXPECT_EQ(take(), (Lines{"bLoadFailed", "rLoadFailed", "rUnavailable", "iLoadFailed 509"}));
    EXPECT_FALSE(sdk.isInterstitialReady());
    EXPECT_FALSE(sdk.isRewardedVideoAvailable());
    EXPECT_FALSE(sdk.bannerLoaded());
}

// With a chance and a load time of zero, the load made in the handler is due at the very time
// being pumped. If pump also ran callbacks added while it works, this would never end. The new
// load must wait for the next pump, even one with the same time.
TEST_F(AdSdkTest, ReloadFromTheFailureHandlerWaitsForTheNextFrame) {
    sdk.setFill(AdFormat::Interstitial, AdFill{0.0, 0.0, 0.01});
    int failures = 0;
    sdk.callbacks().interstitialLoadFailed = [&](const AdError&) {
        ++failures;
        sdk.loadInterstitial();
    };
    sdk.loadInterstitial();
    sdk.pump(1.0);
    EXPECT_EQ(failures, 1);
    sdk.pump(1.0);
    EXPECT_EQ(failures, 2);
    // One request from the test and one from each of the two failures.
    EXPECT_EQ(sink.texts("ad").size(), 3u);
}

// A request while a load is pending, or while an ad is ready, starts nothing new, yet all three
// are logged.
TEST_F(AdSdkTest, RepeatedLoadRequestsMakeOneLoad) {
    sdk.loadInterstitial();
    sdk.loadInterstitial();
    sdk.pump(5.0);
    sdk.loadInterstitial(); // already loaded
    sdk.pump(10.0);
    EXPECT_EQ(take(), Lines{"iReady interstitial-1"});
    EXPECT_EQ(sink.texts("ad"), Lines(3, "load interstitial"));
}

// The show starts at 2.0 and lasts 5.0 s, so it closes at 7.0; the load made in the handler takes
// 2.0 s more and is ready at 9.0. The replaced handler writes no line, so only the second ad's
// ready line is expected.
TEST_F(AdSdkTest, ClosedInterstitialCanLoadTheNextOneFromItsHandler) {
    sdk.callbacks().interstitialClosed = [&](const AdInfo&) { sdk.loadInterstitial(); };
    sdk.setShowSeconds(5.0);
    sdk.loadInterstitial();
    sdk.pump(2.0);
    sdk.showInterstitial("Game_Pause");
    sdk.pump(3.0);
    // Drops the first ad's ready, opening and impression lines, so that what follows is about the
    // close alone.
    take();
    sdk.pump(6.9);
    EXPECT_TRUE(take().empty()) << "still on screen";
    sdk.pump(7.0);
    sdk.pump(9.0);
    EXPECT_EQ(take(), Lines{"iReady interstitial-2"});
}

TEST_F(AdSdkTest, RewardedVideoShowsRewardsAndCloses) {
    // With nothing loaded, the show still answers through a callback on the next pump rather than
    // at the call.
    sdk.showRewardedVideo();
    sdk.pump(0.0);
    EXPECT_EQ(take(), Lines{"rShowFailed DefaultRewardedVideo"});

    sdk.loadRewardedVideo();
    sdk.pump(1.0);
    EXPECT_EQ(take(), Lines{"rAvailable rewarded_video-1"});
    EXPECT_TRUE(sdk.isRewardedVideoAvailable());
    // The show takes the loaded video, so rUnavailable follows the opening, and the reward comes
    // before the close.
    sdk.showRewardedVideo();
    EXPECT_FALSE(sdk.isRewardedVideoAvailable());
    sdk.pump(1.5);
    EXPECT_EQ(take(), (Lines{"rOpened DefaultRewardedVideo", "rUnavailable",
                             "impression rewarded_video DefaultRewardedVideo",
                             "rRewarded DefaultRewardedVideo", "rClosed DefaultRewardedVideo"}));
    EXPECT_EQ(sink.texts("ad"), (Lines{"show rewarded", "load rewarded", "show rewarded"}));
}

// Asking for display and loading are independent: a banner asked for before it has loaded becomes
// visible when the load completes, with no second call.
TEST_F(AdSdkTest, BannerIsVisibleOnlyWhenLoadedAndShown) {
    sdk.displayBanner();
    EXPECT_FALSE(sdk.bannerVisible());
    sdk.loadBanner();
    sdk.pump(0.5);
    EXPECT_EQ(take(), Lines{"bLoaded"});
    EXPECT_TRUE(sdk.bannerVisible());
    // The impression comes one pump after the load. The banner's placement is empty, hence the
    // space at the end of the line.
    sdk.pump(0.6);
    EXPECT_EQ(take(), Lines{"impression banner "});
    ASSERT_EQ(impressions.size(), 1u);
    // The banner's fill has no revenue, and that must arrive as absent, not as zero.
    EXPECT_FALSE(impressions[0].revenue.has_value());

    // Hiding keeps the loaded banner, so displaying it again needs no new load.
    sdk.hideBanner();
    EXPECT_FALSE(sdk.bannerVisible());
    sdk.displayBanner();
    EXPECT_TRUE(sdk.bannerVisible());
    sdk.destroyBanner();
    EXPECT_FALSE(sdk.bannerVisible());
    EXPECT_EQ(sink.texts("ad"), (Lines{"banner show", "banner load", "banner hide", "banner show",
                                       "banner destroy"}));
}

TEST_F(AdSdkTest, DestroyedBannerDropsItsPendingLoad) {
    // This load would be due at 0.5. The second one starts at 5.0 and is due at 5.5, and the
    // single bLoaded shows that the cancelled load did not come back with it.
    sdk.loadBanner();
    sdk.destroyBanner();
    sdk.pump(5.0);
    EXPECT_TRUE(take().empty());
    EXPECT_FALSE(sdk.bannerLoaded());
    sdk.loadBanner();
    sdk.pump(6.0);
    EXPECT_EQ(take(), Lines{"bLoaded"});
}

TEST_F(AdSdkTest, InitializationCompletesLaterAndKeepsTheKeyOutOfTheLog) {
    sdk.setInitializationSeconds(1.0);
    sdk.initialize("");
    sdk.pump(5.0);
    EXPECT_TRUE(take().empty());
    EXPECT_EQ(sink.texts("error").size(), 1u);

    // Requested at 5.0 with a delay of 1.0 s, so completion is due at 6.0. The repeated call must
    // not add a second "initialized" line.
    sdk.initialize("a57c04e62");
    sdk.initialize("a57c04e62");
    EXPECT_FALSE(sdk.initialized());
    sdk.pump(5.5);
    EXPECT_TRUE(take().empty());
    sdk.pump(6.0);
    EXPECT_EQ(take(), Lines{"initialized"});
    EXPECT_TRUE(sdk.initialized());
    for (const auto& line : sink.lines())
        EXPECT_EQ(line.text.find("a57c04e62"), std::string::npos);
}

// No pump is needed here: these calls change the state and reach the log at once.
TEST_F(AdSdkTest, ConsentPauseAndMetaDataAreTraced) {
    sdk.setMetaData("is_client_side_callbacks", "true");
    sdk.validateIntegration();
    sdk.setConsent(true);
    sdk.onApplicationPause(true);
    sdk.onApplicationPause(false);
    EXPECT_EQ(sdk.consent(), true);
    EXPECT_FALSE(sdk.paused());
    EXPECT_EQ(sink.texts("ad"), (Lines{"meta is_client_side_callbacks=true", "validate integration",
                                       "consent true", "pause true", "pause false"}));
}

// The simulated click falls between the impression and the close. Pumping 2.0 a second time is
// enough to deliver what became due at that moment.
TEST_F(AdSdkTest, ClickedAdsReportClicks) {
    sdk.setClickOnShow(true);
    sdk.loadInterstitial();
    sdk.pump(2.0);
    take();
    sdk.showInterstitial("Play_Btn");
    sdk.pump(2.0);
    EXPECT_EQ(take(),
              (Lines{"iOpened Play_Btn", "iShown Play_Btn", "impression interstitial Play_Btn",
                     "iClicked Play_Btn", "iClosed Play_Btn"}));
}

// Partial fill comes from the seeded generator: the same seed gives the same ads.
TEST(AdSdkFill, PartialFillIsDeterministicPerSeed) {
    // Returns one letter per load, 'F' for an ad and '-' for none. The load time is zero, so each
    // round's load is answered by that round's pump.
    auto run = [](std::uint64_t seed) {
        Log log;
        Random random(seed);
        AdMediationSdk sdk(log, random);
        sdk.setFill(AdFormat::Interstitial, AdFill{0.5, 0.0, 0.01});
        std::string outcomes;
        sdk.callbacks().interstitialReady = [&](const AdInfo&) { outcomes += 'F'; };
        sdk.callbacks().interstitialLoadFailed = [&](const AdError&) { outcomes += '-'; };
        for (int i = 0; i < 64; ++i) {
            sdk.loadInterstitial();
            sdk.pump(i);
            // A ready ad must be used up, or the next round's load would be ignored and the string
            // would end up shorter than 64.
            if (sdk.isInterstitialReady()) sdk.showInterstitial("Level_Complete");
        }
        return outcomes;
    };
    const std::string first = run(42);
    EXPECT_EQ(first.size(), 64u);
    EXPECT_EQ(first, run(42));
    EXPECT_NE(first.find('F'), std::string::npos);
    EXPECT_NE(first.find('-'), std::string::npos);
    // Without this check, a pattern that ignored the seed would pass.
    EXPECT_NE(first, run(43));
}

// A chance of one or zero must not touch the generator, or switching ads on or off would shift the
// draws of everything else that shares it. After two such loads, the used generator still gives
// the same number as a fresh one with the same seed.
TEST(AdSdkFill, SureFillTakesNoRandomDraw) {
    Log log;
    Random used(5);
    AdMediationSdk sdk(log, used);
    sdk.setFilled(true);
    sdk.loadInterstitial();
    sdk.pump(10.0);
    sdk.setFilled(false);
    sdk.loadRewardedVideo();
    sdk.pump(20.0);
    Random fresh(5);
    EXPECT_EQ(used.next(), fresh.next());
}

// Posted as c, a, b, d with due times 2, 1, 1, 3. Pumping 2.5 runs a and b in posting order, then
// c, and leaves d waiting.
TEST(CallbackQueueOrder, DueTimeThenPostingOrder) {
    engine::CallbackQueue queue;
    std::string order;
    queue.post(2.0, [&] { order += 'c'; });
    queue.post(1.0, [&] { order += 'a'; });
    queue.post(1.0, [&] { order += 'b'; });
    queue.post(3.0, [&] { order += 'd'; });
    queue.pump(2.5);
    EXPECT_EQ(order, "abc");
    EXPECT_EQ(queue.size(), 1u);
    queue.pump(3.0);
    EXPECT_EQ(order, "abcd");
}

// In the engine the callbacks arrive at the start of the frame whose real time reaches the load
// time.
TEST(AdSdkEngine, CallbacksArriveAtFrameBeginOnTheEngineClock) {
    test_support::TestEngine eng;
    auto& sdk = eng.addSubsystem(std::make_unique<AdMediationSdk>(eng.log(), eng.random()));
    sdk.setFill(AdFormat::Interstitial, AdFill{1.0, 1.0, 0.01});
    std::vector<std::uint64_t> frames;
    // Records the frame number, so the test sees when the callback ran and that it ran once.
    sdk.callbacks().interstitialReady = [&](const AdInfo&) {
        frames.push_back(eng.time().frameCount);
    };
    eng.tick(0.25); // frame 1, t = 0.25
    sdk.loadInterstitial();
    eng.time().timeScale = 0.0f; // frozen game time does not hold real-time loads
    // These ticks run frames 2 to 7, past the due frame, so a late or repeated callback would show
    // up too.
    for (int i = 0; i < 6; ++i)
        eng.tick(0.25);
    // Due at 1.25 s: frame 5 begins at t = 1.25.
    EXPECT_EQ(frames, std::vector<std::uint64_t>{5});
    EXPECT_TRUE(sdk.isInterstitialReady());
}
