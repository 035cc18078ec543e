#pragma once
// The ad manager: the one live owner of the ad-mediation SDK for the whole run of the app.
//
// It lives on an object of the first scene and survives scene loads; a later copy (the first
// scene entered again) removes its own object at once, before it can start or register anything.
// Before its first frame it checks the internet: offline, the loading screen moves on and there
// are no ads at all for the run; online, it registers its SDK handlers, starts the SDKs and lets
// the loading screen go once the SDK is ready (or once the loading time-out has passed, and then
// without ads). Screens never call it directly: they go through OlvoAdHandler, which reaches it
// through `instance`.

#include "engine/core/component.h"
#include "engine/sdk/ad_quality.h"
#include "game/ads/ad_settings.h"

#include <string>

namespace engine {
class AdMediationSdk;
struct AdInfo;
struct AdError;
struct AdPlacement;
struct ImpressionData;
} // namespace engine

namespace game {

class AdManager : public engine::Component {
    ENGINE_COMPONENT(AdManager)
public:
    /// The single live ad manager, or null before the first one is created.
    static inline AdManager* instance = nullptr;
    /// The user id handed to the ad-quality SDK.
    static inline std::string uniqueUserId = "demo-user-0001";
    /// The app's ad settings; the session sets them before the first scene opens.
    static inline AdSettings settings;

    enum class State { Created, Offline, Initialising, Ready, TimedOut };

    engine::AdQualityConfig adQualityConfig;

    void awake() override;
    void start() override;
    void onDestroy() override;
    void onApplicationPause(bool paused) override;

    /// False for a later copy that is removing itself.
    bool isInstance() const { return instance == this; }
    State state() const { return state_; }
    /// Ads are off for the rest of the run (offline at start, or the SDK never got ready in time).
    bool adsOff() const { return state_ == State::Offline || state_ == State::TimedOut; }
    /// The delay the next failed interstitial load waits before it is tried again.
    float nextRetrySeconds() const { return retrySeconds_; }

    // Request operations.
    void LoadInterstitial();
    void LoadRewardedVideo();
    /// Shows a ready interstitial at `placementID`; otherwise logs that none was ready and asks
    /// for one load (no retry of the show follows).
    void showInterstitial(const std::string& placementID);
    void ShowRewardedVideo();
    void showBanner();
    void hideBanner();
    /// The player's consent choice, passed on to the ad SDK (no consent: no personalised ads).
    void setConsent(bool consent);

    /// The loading screen's time-out and the delayed retry of a failed interstitial load.
    void loadingTimeOut();
    void retryInterstitial();

    /// The SDK stand-in of this engine; null (with a warning) when the app runs without one.
    engine::AdMediationSdk* sdk() const;

    static constexpr const char* kInterstitialNotReadyLine =
        "AdMediationSdk.isInterstitialReady() answered false";
    static constexpr const char* kRewardedNotReadyLine =
        "AdMediationSdk.isRewardedVideoAvailable() answered false";

    // SDK handlers, registered in this order.
    void BannerOnAdLoadedEvent(const engine::AdInfo& info);
    void BannerOnAdLoadFailedEvent(const engine::AdError& error);
    void InterstitialOnAdReadyEvent(const engine::AdInfo& info);
    void InterstitialOnAdLoadFailed(const engine::AdError& error);
    void InterstitialOnAdOpenedEvent(const engine::AdInfo& info);
    void InterstitialOnAdShowSucceededEvent(const engine::AdInfo& info);
    void InterstitialOnAdShowFailedEvent(const engine::AdError& error, const engine::AdInfo& info);
    void InterstitialOnAdClosedEvent(const engine::AdInfo& info);
    void RewardedVideoOnAdOpenedEvent(const engine::AdInfo& info);
    void RewardedVideoOnAdClosedEvent(const engine::AdInfo& info);
    void RewardedVideoOnAdAvailable(const engine::AdInfo& info);
    void RewardedVideoOnAdUnavailable();
    void RewardedVideoOnAdShowFailedEvent(const engine::AdError& error, const engine::AdInfo& info);
    void RewardedVideoOnAdRewardedEvent(const engine::AdPlacement& placement,
                                        const engine::AdInfo& info);
    void RewardedVideoOnAdClickedEvent(const engine::AdPlacement& placement,
                                       const engine::AdInfo& info);
    void SdkInitializationCompletedEvent();
    void ImpressionSuccessEvent(const engine::ImpressionData& impression);

    static void describe(engine::TypeBuilder<AdManager>& t);

private:
    void registerHandlers(engine::AdMediationSdk& sdk);
    /// Lets the loading screen move on, once.
    void releaseLoadingScreen();
    /// Logs that a request is skipped because the run has no ads; true when it is.
    bool skippedWithoutAds(const char* request) const;

    State state_ = State::Created;
    bool loadingReleased_ = false;
    bool retryPending_ = false;
    float retrySeconds_ = 1.0f;
};

} // namespace game
