/*
 * Drives advertising for one app run as a small state machine. awake() settles which component is
 * the single instance, start() leaves Created for Offline or Initialising, and then the SDK's
 * completion callback or the time-out, whichever comes first, picks Ready or TimedOut. Offline and
 * TimedOut are final, and each request checks for them before it touches the SDK. Results come
 * back through the registered handlers, which keep ads in stock: a closed ad asks for the next
 * load, and a failed interstitial load schedules a delayed retry.
 */
#include "game/ads/ad_manager.h"

#include "engine/core/engine.h"
#include "engine/prefs/prefs.h"
#include "engine/sdk/ad_mediation.h"
#include "engine/sdk/attribution.h"
#include "game/frontend/loading.h"
#include "game/state/game_constants.h"

#include <algorithm>

namespace game {

namespace {
// The currency label for both attribution records below. The revenue figures go out under it as
// they arrive, with no conversion here.
constexpr const char* kUsd = "USD";
}

// The strings "loadingTimeOut" and "retryInterstitial" are also the ones passed to invoke() below,
// so a rename must change both places.
void AdManager::describe(engine::TypeBuilder<AdManager>& t) {
    t.op("LoadInterstitial", &AdManager::LoadInterstitial)
        .op("LoadRewardedVideo", &AdManager::LoadRewardedVideo)
        .op("showInterstitial", &AdManager::showInterstitial)
        .op("ShowRewardedVideo", &AdManager::ShowRewardedVideo)
        .op("showBanner", &AdManager::showBanner)
        .op("hideBanner", &AdManager::hideBanner)
        .op("loadingTimeOut", &AdManager::loadingTimeOut)
        .op("retryInterstitial", &AdManager::retryInterstitial);
}

// ---------------------------------------------------------------- creation and start-up

void AdManager::awake() {
    // Replaces the member's built-in 1 second with the configured delay, so the first failed load
    // already waits the right time.
    retrySeconds_ = settings.firstRetrySeconds;
    if (instance == nullptr) {
        object().dontDestroyOnLoad();
        instance = this;
    } else if (instance != this) {
        // A copy from a later visit of the first scene: gone at once, so it never starts, never
        // registers a handler and is never found by the screens.
        engine::Engine& e = engine();
        if (auto* quality = e.service<engine::AdQualitySdk>()) quality->initialize(settings.appKey);
        // The copy's own onDestroy() finds that instance is another object and returns, leaving
        // the live manager's pointer and handlers alone. The return that follows keeps this
        // function from touching members of a destroyed object.
        e.destroyImmediate(object());
        return;
    }
    if (auto* quality = engine().service<engine::AdQualitySdk>())
        quality->initialize(settings.appKey);
    // Starts from a blank configuration; start() fills in the user id before handing it over.
    adQualityConfig = engine::AdQualityConfig{};
}

void AdManager::start() {
    // No code sets the state back to Created, so the start-up below runs at most once per
    // component.
    if (!isInstance() || state_ != State::Created) return;
    if (!engine().platform().internetReachable()) {
        // The state is set before the loading screen is released, so whatever that call reaches
        // already sees adsOff() as true.
        state_ = State::Offline;
        log("No internet connection: no ads in this run");
        releaseLoadingScreen();
        return;
    }
    // Running without an SDK is treated like being offline; sdk() has already logged the warning.
    engine::AdMediationSdk* s = sdk();
    if (!s) {
        state_ = State::Offline;
        releaseLoadingScreen();
        return;
    }
    // Must come before initialize(): the completion handler ignores a call in any other state, so
    // an SDK that finished inside initialize() would otherwise go unnoticed.
    state_ = State::Initialising;
    s->setMetaData("is_client_side_callbacks", "true");
    log("AdMediationSdk.validateIntegration");
    s->validateIntegration();
    // Registered before initialize() so that no early callback is lost.
    registerHandlers(*s);
    // The player's own choice: no stored "yes" means no personalised ads.
    s->setConsent(engine().service<engine::Prefs>()->getInt(GameConstants::privacy, 0) == 1);
    log("AdMediationSdk.init");
    s->initialize(settings.appKey);
    adQualityConfig.userId = uniqueUserId;
    if (auto* quality = engine().service<engine::AdQualitySdk>())
        quality->initialize(settings.appKey, adQualityConfig);
    // A stuck network must not hold the player on the loading screen.
    if (settings.loadingTimeoutSeconds > 0.0f)
        invoke("loadingTimeOut", settings.loadingTimeoutSeconds);
}

// In Created and Offline no handlers were registered, so there is nothing to clear. The service is
// fetched directly instead of through sdk(), which would log a warning if it is gone during
// shutdown.
void AdManager::onDestroy() {
    if (instance != this) return;
    instance = nullptr;
    // The SDK outlives this component; its handlers must not reach a destroyed one.
    if (state_ == State::Initialising || state_ == State::Ready || state_ == State::TimedOut)
        if (auto* s = engine().service<engine::AdMediationSdk>()) s->callbacks() = {};
}

// Assigning replaces whatever handler a slot held before. Each lambda captures this, so the table
// is valid only until onDestroy() empties it.
void AdManager::registerHandlers(engine::AdMediationSdk& s) {
    engine::AdCallbacks& c = s.callbacks();
    c.bannerLoaded = [this](const engine::AdInfo& i) { BannerOnAdLoadedEvent(i); };
    c.bannerLoadFailed = [this](const engine::AdError& e) { BannerOnAdLoadFailedEvent(e); };
    c.interstitialReady = [this](const engine::AdInfo& i) { InterstitialOnAdReadyEvent(i); };
    c.interstitialLoadFailed = [this](const engine::AdError& e) { InterstitialOnAdLoadFailed(e); };
    c.interstitialOpened = [this](const engine::AdInfo& i) { InterstitialOnAdOpenedEvent(i); };
    c.interstitialShowSucceeded = [this](const engine::AdInfo& i) {
        InterstitialOnAdShowSucceededEvent(i);
    };
    c.interstitialShowFailed = [this](const engine::AdError& e, const engine::AdInfo& i) {
        InterstitialOnAdShowFailedEvent(e, i);
    };
    c.interstitialClosed = [this](const engine::AdInfo& i) { InterstitialOnAdClosedEvent(i); };
    c.rewardedOpened = [this](const engine::AdInfo& i) { RewardedVideoOnAdOpenedEvent(i); };
    c.rewardedClosed = [this](const engine::AdInfo& i) { RewardedVideoOnAdClosedEvent(i); };
    c.rewardedAvailable = [this](const engine::AdInfo& i) { RewardedVideoOnAdAvailable(i); };
    c.rewardedUnavailable = [this] { RewardedVideoOnAdUnavailable(); };
    c.rewardedShowFailed = [this](const engine::AdError& e, const engine::AdInfo& i) {
        RewardedVideoOnAdShowFailedEvent(e, i);
    };
    c.rewardedRewarded = [this](const engine::AdPlacement& p, const engine::AdInfo& i) {
        RewardedVideoOnAdRewardedEvent(p, i);
    };
    c.rewardedClicked = [this](const engine::AdPlacement& p, const engine::AdInfo& i) {
        RewardedVideoOnAdClickedEvent(p, i);
    };
    c.initializationCompleted = [this] { SdkInitializationCompletedEvent(); };
    c.impressionSucceeded = [this](const engine::ImpressionData& d) { ImpressionSuccessEvent(d); };
}

void AdManager::releaseLoadingScreen() {
    if (loadingReleased_) return;
    // Set before the call, so a nested or later request does nothing. It is set even if no Loading
    // object is found: the one release counts as used.
    loadingReleased_ = true;
    if (Loading* loading = engine().findObjectOfType<Loading>()) loading->StartWithoutOpenAd();
}

// The timer is not cancelled when the SDK gets ready; the state check makes it harmless. With a
// time-out of 8 seconds and an SDK ready after 3, the call at 8 finds Ready and returns. If the
// SDK needs 9, the state is TimedOut by then and the completion is ignored.
void AdManager::loadingTimeOut() {
    if (state_ != State::Initialising) return;
    state_ = State::TimedOut;
    log("The ad SDK did not get ready in time: going on without ads");
    releaseLoadingScreen();
}

// ---------------------------------------------------------------- handlers

void AdManager::BannerOnAdLoadedEvent(const engine::AdInfo& info) {
    log("BannerOnAdLoadedEvent With AdInfo " + info.toString());
}

void AdManager::BannerOnAdLoadFailedEvent(const engine::AdError& error) {
    log("BannerOnAdLoadFailedEvent With Error " + error.toString());
}

void AdManager::InterstitialOnAdReadyEvent(const engine::AdInfo& info) {
    // A successful load ends the run of failures, so the next failure starts again from the
    // shortest delay.
    retrySeconds_ = settings.firstRetrySeconds;
    log("InterstitialOnAdReadyEvent With AdInfo " + info.toString());
}

void AdManager::InterstitialOnAdLoadFailed(const engine::AdError& error) {
    log("InterstitialOnAdLoadFailed With Error " + error.toString());
    // Tried again later, each time a little later: a network with no fill is not hammered.
    if (retryPending_) return;
    // While a retry is pending, further failures neither add a second timer nor lengthen the
    // delay.
    retryPending_ = true;
    invoke("retryInterstitial", retrySeconds_);
    // Doubled after use and capped. With a first delay of 2 and a maximum of 10, the waits are 2,
    // 4, 8, 10, 10.
    retrySeconds_ = std::min(retrySeconds_ * 2.0f, settings.maxRetrySeconds);
}

void AdManager::retryInterstitial() {
    // Cleared before the load, so that a failure reported during the call can schedule the next
    // retry.
    retryPending_ = false;
    LoadInterstitial();
}

void AdManager::InterstitialOnAdOpenedEvent(const engine::AdInfo& info) {
    log("InterstitialOnAdOpenedEvent With AdInfo " + info.toString());
    // This report carries only the ad type; the details in info go to the log alone.
    if (auto* quality = engine().service<engine::AdQualitySdk>()) {
        engine::AdQualityRevenueReport report;
        report.adType = engine::AdQualityAdType::Interstitial;
        quality->sendCustomMediationRevenue(report);
    }
}

void AdManager::InterstitialOnAdShowSucceededEvent(const engine::AdInfo& info) {
    log("InterstitialOnAdShowSucceededEvent With AdInfo " + info.toString());
}

void AdManager::InterstitialOnAdShowFailedEvent(const engine::AdError& error,
                                                const engine::AdInfo& info) {
    log("InterstitialOnAdShowFailedEvent With Error " + error.toString() + " And AdInfo " +
        info.toString());
}

void AdManager::InterstitialOnAdClosedEvent(const engine::AdInfo& info) {
    // The closed ad is used up, so the next one is requested now to be ready for a later show.
    LoadInterstitial();
    log("InterstitialOnAdClosedEvent With AdInfo " + info.toString());
}

void AdManager::RewardedVideoOnAdOpenedEvent(const engine::AdInfo& info) {
    log("RewardedVideoOnAdOpenedEvent With AdInfo " + info.toString());
}

void AdManager::RewardedVideoOnAdClosedEvent(const engine::AdInfo& info) {
    log("RewardedVideoOnAdClosedEvent With AdInfo " + info.toString());
    LoadRewardedVideo();
}

void AdManager::RewardedVideoOnAdAvailable(const engine::AdInfo& info) {
    log("RewardedVideoOnAdAvailable With AdInfo " + info.toString());
}

void AdManager::RewardedVideoOnAdUnavailable() {
    log("RewardedVideoOnAdUnavailable");
}

void AdManager::RewardedVideoOnAdShowFailedEvent(const engine::AdError& error,
                                                 const engine::AdInfo& info) {
    log("RewardedVideoOnAdShowFailedEvent With Error " + error.toString() + " And AdInfo " +
        info.toString());
}

void AdManager::RewardedVideoOnAdRewardedEvent(const engine::AdPlacement& placement,
                                               const engine::AdInfo& info) {
    log("RewardedVideoOnAdRewardedEvent With Placement" + placement.toString() + "And AdInfo " +
        info.toString());
    // Revenue is reported; nothing is granted to the player.
    if (auto* attribution = engine().service<engine::AttributionSdk>())
        attribution->trackAdRevenue(
            engine::AdRevenueRecord{engine::AttributionSdk::kMediationSource, info.revenue, kUsd,
                                    info.adNetwork, info.adUnit, placement.name});
    // The ad-quality report gets the ad type and placement but no amount; the revenue figure goes
    // only to attribution above.
    if (auto* quality = engine().service<engine::AdQualitySdk>()) {
        engine::AdQualityRevenueReport report;
        report.adType = engine::AdQualityAdType::RewardedVideo;
        report.placement = placement.name;
        quality->sendCustomMediationRevenue(report);
    }
}

void AdManager::RewardedVideoOnAdClickedEvent(const engine::AdPlacement& placement,
                                              const engine::AdInfo& info) {
    log("RewardedVideoOnAdClickedEvent With Placement" + placement.toString() + "And AdInfo " +
        info.toString());
}

// The state check also makes a repeated completion callback harmless, as the first one has moved
// the state to Ready.
void AdManager::SdkInitializationCompletedEvent() {
    log("SDK Initialized");
    // Too late: the loading screen has moved on without ads, and the run stays without them.
    if (state_ != State::Initialising) return;
    state_ = State::Ready;
    releaseLoadingScreen();
    // The only place where this class loads a banner; showBanner() and hideBanner() merely switch
    // its display.
    if (auto* s = sdk()) s->loadBanner(engine::BannerSize::Standard, engine::BannerPosition::Top);
    LoadInterstitial();
    LoadRewardedVideo();
}

// Fills the same record as the rewarded handler, but from the impression data, and sends nothing
// to the ad-quality SDK.
void AdManager::ImpressionSuccessEvent(const engine::ImpressionData& impression) {
    if (auto* attribution = engine().service<engine::AttributionSdk>())
        attribution->trackAdRevenue(engine::AdRevenueRecord{
            engine::AttributionSdk::kMediationSource, impression.revenue, kUsd,
            impression.adNetwork, impression.adUnit, impression.placement});
}

// ---------------------------------------------------------------- pause

void AdManager::onApplicationPause(bool paused) {
    if (!isInstance()) return;
    log(std::string("OnApplicationPause ") + (paused ? "True" : "False"));
    if (adsOff()) {
        // No ads in this run: the request finds none and asks the SDK for nothing.
        log("ShowInterstitialButtonClicked");
        // The same two lines showInterstitial() logs in a run without ads, so the log reads alike
        // on both paths.
        log(kInterstitialNotReadyLine);
        return;
    }
    if (auto* s = sdk()) s->onApplicationPause(paused);
    showInterstitial("Application_Pause");
}

// ---------------------------------------------------------------- requests

engine::AdMediationSdk* AdManager::sdk() const {
    auto* s = engine().service<engine::AdMediationSdk>();
    if (!s) engine().log().warning("AdManager: this app runs without an ad-mediation SDK");
    return s;
}

bool AdManager::skippedWithoutAds(const char* request) const {
    if (!adsOff()) return false;
    log(std::string("No ads in this run: ") + request + " skipped");
    return true;
}

// The outcome arrives later through the ready or load-failed handler, and the latter arranges the
// retry.
void AdManager::LoadInterstitial() {
    log("LoadInterstitialButtonClicked");
    if (skippedWithoutAds("interstitial load")) return;
    if (auto* s = sdk()) s->loadInterstitial();
}

// There is no timed retry for rewarded videos: a new load follows a closed ad or a show request
// that found none available.
void AdManager::LoadRewardedVideo() {
    log("Load Rewarded Video");
    if (skippedWithoutAds("rewarded video load")) return;
    if (auto* s = sdk()) s->loadRewardedVideo();
}

void AdManager::showInterstitial(const std::string& placementID) {
    log("ShowInterstitialButtonClicked");
    if (adsOff()) {
        log(kInterstitialNotReadyLine);
        return;
    }
    auto* s = sdk();
    if (!s) return;
    if (s->isInterstitialReady()) {
        s->showInterstitial(placementID);
        return;
    }
    log(kInterstitialNotReadyLine);
    // Leaves a pending retry in place; if this load fails too, the handler sees the pending flag
    // and adds no second timer.
    LoadInterstitial();
}

// The show-or-load choice matches showInterstitial(), but no placement is passed to the SDK.
void AdManager::ShowRewardedVideo() {
    log("ShowRewardedVideoButtonClicked");
    if (adsOff()) {
        log(kRewardedNotReadyLine);
        return;
    }
    auto* s = sdk();
    if (!s) return;
    if (s->isRewardedVideoAvailable()) {
        s->showRewardedVideo();
        return;
    }
    log(kRewardedNotReadyLine);
    LoadRewardedVideo();
}

void AdManager::showBanner() {
    if (skippedWithoutAds("banner show")) return;
    if (auto* s = sdk()) s->displayBanner();
}

void AdManager::hideBanner() {
    if (skippedWithoutAds("banner hide")) return;
    if (auto* s = sdk()) s->hideBanner();
}

// Only passes the choice on. start() reads consent from the stored preference, so the caller has
// to save it there for the next run to keep it.
void AdManager::setConsent(bool consent) {
    if (adsOff()) return;
    if (auto* s = sdk()) s->setConsent(consent);
}

} // namespace game
