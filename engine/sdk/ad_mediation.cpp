/*
 * Turns ad requests into timed events: a request checks and updates the slot of its format, post()
 * queues the outcome, and the handlers in callbacks_ run once pump() reaches the due time. Loads
 * of the three formats share startLoad(), which settles the outcome when the load is requested and
 * updates the slot when the result is delivered. A full-screen show uses up the ready ad at once,
 * so another load has to finish before the next show can succeed, while a banner stays loaded
 * until it is destroyed. Due times count from now_, which moves only in pump().
 */
#include "engine/sdk/ad_mediation.h"

#include "engine/base/charconv.h"
#include "engine/base/log.h"
#include "engine/core/engine.h"
#include "engine/core/random.h"

#include <charconv>

namespace engine {

namespace {

std::string formatRevenue(const std::optional<double>& revenue) {
    if (!revenue) return "none";
    char buffer[64];
    const auto [end, ec] = floatToChars(buffer, buffer + sizeof buffer, *revenue);
    // A failed conversion reads the same as a missing revenue.
    return ec == std::errc() ? std::string(buffer, end) : std::string("none");
}

template <class F, class... Args>
void call(const F& handler, const Args&... args) {
    // Calling an empty std::function would throw, so an unassigned handler is skipped here. The
    // handler is looked up at delivery, so one assigned after the request still gets the event.
    if (handler) handler(args...);
}

} // namespace

std::string_view adFormatName(AdFormat format) {
    switch (format) {
    case AdFormat::Interstitial:
        return "interstitial";
    case AdFormat::RewardedVideo:
        return "rewarded_video";
    case AdFormat::Banner:
        return "banner";
    }
    // Reached only by a value cast from outside the enum.
    return "unknown";
}

std::string AdInfo::toString() const {
    return "{adUnit: " + adUnit + ", adNetwork: " + adNetwork + ", instanceId: " + instanceId +
           ", placement: " + placement + ", revenue: " + formatRevenue(revenue) + "}";
}

std::string AdError::toString() const {
    return "{code: " + std::to_string(code) + ", description: " + description + "}";
}

std::string AdPlacement::toString() const {
    return "{name: " + name + ", reward: " + rewardName + " x" + std::to_string(rewardAmount) + "}";
}

std::string ImpressionData::toString() const {
    return "{adUnit: " + adUnit + ", adNetwork: " + adNetwork + ", instanceId: " + instanceId +
           ", placement: " + placement + ", revenue: " + formatRevenue(revenue) + "}";
}

AdMediationSdk::AdMediationSdk(Log& log, Random& random) : log_(log), random_(random) {}

// Changes only the chance, keeping each format's load time and revenue. Loads already under way
// keep the outcome they drew.
void AdMediationSdk::setFilled(bool filled) {
    for (AdFill& f : fills_)
        f.probability = filled ? 1.0 : 0.0;
}

bool AdMediationSdk::drawFill(AdFormat format) {
    const double p = fill(format).probability;
    // Sure outcomes take no draw, so switching fill on or off does not shift other random choices.
    if (p >= 1.0) return true;
    if (p <= 0.0) return false;
    // With p at 0.25, a draw of 0.2 fills and a draw of 0.25 does not.
    return random_.value() < p;
}

// Counts from the time of the last pump. A negative delay becomes zero, so with now_ at 10 a delay
// of -2 is due at 10; even then the callback waits for a pump.
void AdMediationSdk::post(double delay, std::function<void()> callback) {
    queue_.post(now_ + (delay > 0.0 ? delay : 0.0), std::move(callback));
}

// Copies the placement as it stands, so a full-screen show has to set it in `info` beforehand.
ImpressionData AdMediationSdk::impression(const AdInfo& info) const {
    return ImpressionData{info.adUnit, info.adNetwork, info.instanceId, info.placement,
                          info.revenue};
}

// ---------------------------------------------------------------- start-up

void AdMediationSdk::initialize(std::string_view appKey) {
    log_.write("ad", "initialize");
    // Returns before initializing_ is set, so a later call with a key can still start the SDK.
    if (appKey.empty()) {
        log_.error("ad: initialize needs an application key; ads stay off");
        return;
    }
    // A repeated call neither restarts the delay nor brings a second completion callback.
    if (initializing_ || initialized_) return;
    initializing_ = true;
    // initializing_ stays true on this path, so later calls return early as well, even after the
    // setting is switched off.
    if (neverInitializes_) return;
    post(initSeconds_, [this] {
        initializing_ = false;
        initialized_ = true;
        call(callbacks_.initializationCompleted);
    });
}

// Before the first call consent() is empty, which keeps "not asked yet" apart from a refusal.
void AdMediationSdk::setConsent(bool consent) {
    consent_ = consent;
    log_.write("ad", consent ? "consent true" : "consent false");
}

void AdMediationSdk::setMetaData(std::string_view key, std::string_view value) {
    log_.write("ad", "meta " + std::string(key) + "=" + std::string(value));
}

void AdMediationSdk::validateIntegration() {
    log_.write("ad", "validate integration");
}

// Only records the state; pump() does not look at it, so due callbacks are still delivered while
// paused.
void AdMediationSdk::onApplicationPause(bool paused) {
    paused_ = paused;
    log_.write("ad", paused ? "pause true" : "pause false");
}

// ---------------------------------------------------------------- loads

void AdMediationSdk::startLoad(AdFormat format, Slot& slot,
                               std::function<void(bool filled)> onResult) {
    // One load at a time per format, and a loaded ad stays until it is shown.
    if (slot.loading || slot.ready) return;
    slot.loading = true;
    // Counted after the check above, so a refused request uses up no number and the first accepted
    // load is "interstitial-1".
    ++slot.loads;
    const AdFill& f = fill(format);
    AdInfo info;
    info.adUnit = std::string(adFormatName(format));
    info.instanceId = info.adUnit + "-" + std::to_string(slot.loads);
    info.revenue = f.revenue;
    // Drawn now and carried in the callback, so changing the fill settings while the load is under
    // way does not alter its result.
    const bool filled = drawFill(format);
    const int generation = slot.generation;
    post(f.loadSeconds,
         [&slot, generation, filled, info = std::move(info), onResult = std::move(onResult)] {
             // A destroyed banner may already be loading again. Its old result must leave without
             // touching the slot, or it would end the newer load early.
             if (slot.generation != generation) return;
             // The slot is settled before onResult runs, so a handler can show the ad or, after a
             // failure, ask for another load straight from the callback.
             slot.loading = false;
             slot.ready = filled;
             if (filled) slot.info = info;
             onResult(filled);
         });
}

void AdMediationSdk::loadInterstitial() {
    log_.write("ad", "load interstitial");
    startLoad(AdFormat::Interstitial, interstitial_, [this](bool filled) {
        if (filled)
            call(callbacks_.interstitialReady, interstitial_.info);
        else
            call(callbacks_.interstitialLoadFailed, AdError{AdError::NoFill, "no fill"});
    });
}

void AdMediationSdk::loadRewardedVideo() {
    log_.write("ad", "load rewarded");
    startLoad(AdFormat::RewardedVideo, rewarded_, [this](bool filled) {
        if (filled) {
            call(callbacks_.rewardedAvailable, rewarded_.info);
        } else {
            call(callbacks_.rewardedLoadFailed, AdError{AdError::NoFill, "no fill"});
            // Comes after the failure event, so a game that follows only availability also learns
            // that there is nothing to show.
            call(callbacks_.rewardedUnavailable);
        }
    });
}

void AdMediationSdk::loadBanner(BannerSize, BannerPosition position) {
    log_.write("ad", "banner load");
    // Stored even when startLoad() then ignores the request because a banner is loading or loaded.
    bannerPosition_ = position;
    startLoad(AdFormat::Banner, banner_, [this](bool filled) {
        if (!filled) {
            call(callbacks_.bannerLoadFailed, AdError{AdError::NoFill, "no fill"});
            return;
        }
        call(callbacks_.bannerLoaded, banner_.info);
        if (bannerShown_) bannerBecameVisible();
    });
}

// ---------------------------------------------------------------- shows

void AdMediationSdk::showInterstitial(std::string_view placement) {
    log_.write("ad", "show " + std::string(placement));
    if (!interstitial_.ready) {
        // No load stands behind this event, so the info names just the ad unit and placement and
        // leaves instanceId empty.
        AdInfo info;
        info.adUnit = std::string(adFormatName(AdFormat::Interstitial));
        info.placement = std::string(placement);
        post(0.0, [this, info] {
            call(callbacks_.interstitialShowFailed,
                 AdError{AdError::NotReady, "no interstitial is ready"}, info);
        });
        return;
    }
    // Cleared at the request, not at delivery: a second show in the same frame fails as not ready,
    // and a new load may start while this ad is on screen.
    interstitial_.ready = false;
    // A copy, because a load that finishes before the close event overwrites interstitial_.info;
    // opened and closed must report the same ad.
    AdInfo info = interstitial_.info;
    info.placement = std::string(placement);
    post(0.0, [this, info] {
        call(callbacks_.interstitialOpened, info);
        call(callbacks_.interstitialShowSucceeded, info);
        call(callbacks_.impressionSucceeded, impression(info));
        if (clickOnShow_) call(callbacks_.interstitialClicked, info);
    });
    // With now_ at 10 and showSeconds_ at 5, the ad opens at the first pump from 10 on and closes
    // at the first from 15 on. With showSeconds_ at 0 both are due together, and posting order
    // keeps the close last.
    post(showSeconds_, [this, info] { call(callbacks_.interstitialClosed, info); });
}

void AdMediationSdk::showRewardedVideo(std::string_view placement) {
    log_.write("ad", "show rewarded");
    AdPlacement where;
    where.name = std::string(placement.empty() ? kDefaultRewardedPlacement : placement);
    if (!rewarded_.ready) {
        AdInfo info;
        info.adUnit = std::string(adFormatName(AdFormat::RewardedVideo));
        info.placement = where.name;
        post(0.0, [this, info] {
            call(callbacks_.rewardedShowFailed,
                 AdError{AdError::NotReady, "no rewarded video is available"}, info);
        });
        return;
    }
    rewarded_.ready = false;
    AdInfo info = rewarded_.info;
    info.placement = where.name;
    post(0.0, [this, info, where] {
        call(callbacks_.rewardedOpened, info);
        // The ad on screen was the only one held, so availability ends as it opens.
        call(callbacks_.rewardedUnavailable);
        call(callbacks_.impressionSucceeded, impression(info));
        if (clickOnShow_) call(callbacks_.rewardedClicked, where, info);
    });
    post(showSeconds_, [this, info, where] {
        // Granted before the close and in the same callback, so a rewardedClosed handler can
        // already know whether the reward came.
        call(callbacks_.rewardedRewarded, where, info);
        call(callbacks_.rewardedClosed, info);
    });
}

void AdMediationSdk::displayBanner() {
    log_.write("ad", "banner show");
    const bool wasVisible = bannerVisible();
    bannerShown_ = true;
    // Only a change from hidden to visible counts: showing a visible banner again adds no
    // impression, and without a loaded banner the wish is just remembered in bannerShown_.
    if (!wasVisible && bannerVisible()) bannerBecameVisible();
}

// Keeps the loaded ad, so displayBanner() can bring it back without another load.
void AdMediationSdk::hideBanner() {
    log_.write("ad", "banner hide");
    bannerShown_ = false;
}

void AdMediationSdk::destroyBanner() {
    log_.write("ad", "banner destroy");
    ++banner_.generation; // a load still under way is dropped
    // The dropped result will not clear this flag, and while it is set startLoad() would refuse a
    // new banner.
    banner_.loading = false;
    banner_.ready = false;
    bannerShown_ = false;
}

void AdMediationSdk::bannerBecameVisible() {
    const AdInfo info = banner_.info;
    post(0.0, [this, info] {
        call(callbacks_.impressionSucceeded, impression(info));
        if (clickOnShow_) call(callbacks_.bannerClicked, info);
    });
}

// ---------------------------------------------------------------- delivery

void AdMediationSdk::pump(double nowSeconds) {
    // Set before delivery so that requests made inside callbacks count from this frame: in
    // pump(10), a load of 1 second is due at 11.
    now_ = nowSeconds;
    queue_.pump(nowSeconds);
}

void AdMediationSdk::frameBegin(Engine& engine) {
    pump(engine.time().unscaledTime);
}

} // namespace engine
