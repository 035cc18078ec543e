#pragma once
// Stand-in for the ad-mediation SDK: banner, interstitial and rewarded-video loads, readiness and
// shows, start-up with an application key, consent, pause notification and event callbacks.
//
// Nothing is fetched: a load succeeds or fails by the simulated fill of its format, after its
// load time in real seconds of the engine clock. Every callback is queued and delivered on the
// main thread when the engine begins a frame (frameBegin), never from inside a request.
// Every request is traced on the "ad" channel: "load interstitial", "show Level_Complete",
// "load rewarded", "show rewarded", "banner load", "banner show", "banner hide", ...

#include "engine/core/subsystem.h"
#include "engine/sdk/callback_queue.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

class Log;
class Random;

enum class AdFormat { Interstitial, RewardedVideo, Banner };
std::string_view adFormatName(AdFormat format);

/// What the SDK tells about one ad.
struct AdInfo {
    std::string adUnit; ///< "interstitial", "rewarded_video" or "banner"
    std::string adNetwork = "simulated";
    std::string instanceId;        ///< which load produced it ("interstitial-3")
    std::string placement;         ///< set once the ad is shown
    std::optional<double> revenue; ///< USD for this impression, when the network tells it
    std::string toString() const;
};

struct AdError {
    enum Code { NoFill = 509, NotReady = 520 };
    int code = 0;
    std::string description;
    std::string toString() const;
};

/// A rewarded-video placement and what it would grant (the game grants nothing).
struct AdPlacement {
    std::string name;
    std::string rewardName = "reward";
    int rewardAmount = 1;
    std::string toString() const;
};

/// A paid impression, for revenue reporting.
struct ImpressionData {
    std::string adUnit;
    std::string adNetwork;
    std::string instanceId;
    std::string placement;
    std::optional<double> revenue; ///< USD
    std::string toString() const;
};

enum class BannerSize { Standard };
enum class BannerPosition { Top, Bottom };

/// How one format behaves in this stand-in.
struct AdFill {
    /// Chance that a load is filled: 1 always, 0 never; between them a draw from the seeded
    /// generator decides.
    double probability = 1.0;
    /// Real seconds from a load request to its loaded or failed callback.
    double loadSeconds = 1.0;
    /// Revenue of one impression in USD; none when the network does not report one.
    std::optional<double> revenue = 0.01;
};

/// One handler per SDK event; an empty handler ignores the event. Assign before the events come.
struct AdCallbacks {
    std::function<void()> initializationCompleted;

    std::function<void(const AdInfo&)> interstitialReady;
    std::function<void(const AdError&)> interstitialLoadFailed;
    std::function<void(const AdInfo&)> interstitialOpened;
    std::function<void(const AdInfo&)> interstitialShowSucceeded;
    std::function<void(const AdError&, const AdInfo&)> interstitialShowFailed;
    std::function<void(const AdInfo&)> interstitialClicked;
    std::function<void(const AdInfo&)> interstitialClosed;

    std::function<void(const AdInfo&)> rewardedAvailable;
    std::function<void()> rewardedUnavailable;
    std::function<void(const AdError&)> rewardedLoadFailed;
    std::function<void(const AdInfo&)> rewardedOpened;
    std::function<void(const AdError&, const AdInfo&)> rewardedShowFailed;
    std::function<void(const AdPlacement&, const AdInfo&)> rewardedClicked;
    std::function<void(const AdPlacement&, const AdInfo&)> rewardedRewarded;
    std::function<void(const AdInfo&)> rewardedClosed;

    std::function<void(const AdInfo&)> bannerLoaded;
    std::function<void(const AdError&)> bannerLoadFailed;
    std::function<void(const AdInfo&)> bannerClicked;

    /// An impression was paid (any format).
    std::function<void(const ImpressionData&)> impressionSucceeded;
};

class AdMediationSdk : public Subsystem {
public:
    /// `random` decides partial fills, so the same seed gives the same ads.
    AdMediationSdk(Log& log, Random& random);

    AdCallbacks& callbacks() { return callbacks_; }

    // ---- Simulation settings ----
    void setFill(AdFormat format, const AdFill& fill) { fills_[index(format)] = fill; }
    const AdFill& fill(AdFormat format) const { return fills_[index(format)]; }
    /// Every format fills always (true) or never (false).
    void setFilled(bool filled);
    /// Real seconds an interstitial or rewarded video stays on screen before it closes.
    void setShowSeconds(double seconds) { showSeconds_ = seconds; }
    /// Real seconds from initialize() to its completion callback.
    void setInitializationSeconds(double seconds) { initSeconds_ = seconds; }
    /// initialize() never reports completion (a stuck network), to try the game's time-out.
    void setNeverInitializes(bool never) { neverInitializes_ = never; }
    /// Shown ads are clicked by the simulated player.
    void setClickOnShow(bool click) { clickOnShow_ = click; }

    // ---- Start-up ----
    /// Starts the SDK with the application key; initializationCompleted follows. The key itself
    /// is not written to the log. An empty key is refused with an error line.
    void initialize(std::string_view appKey);
    bool initialized() const { return initialized_; }
    void setConsent(bool consent);
    std::optional<bool> consent() const { return consent_; }
    void setMetaData(std::string_view key, std::string_view value);
    void validateIntegration();
    /// The app went to the background (true) or came back (false).
    void onApplicationPause(bool paused);
    bool paused() const { return paused_; }

    // ---- Interstitial ----
    void loadInterstitial();
    bool isInterstitialReady() const { return interstitial_.ready; }
    void showInterstitial(std::string_view placement);

    // ---- Rewarded video ----
    void loadRewardedVideo();
    bool isRewardedVideoAvailable() const { return rewarded_.ready; }
    /// Without a placement name the SDK's default placement is used.
    void showRewardedVideo(std::string_view placement = {});

    // ---- Banner ----
    void loadBanner(BannerSize size = BannerSize::Standard,
                    BannerPosition position = BannerPosition::Top);
    void displayBanner();
    void hideBanner();
    void destroyBanner();
    bool bannerLoaded() const { return banner_.ready; }
    /// Loaded and asked to be shown.
    bool bannerVisible() const { return banner_.ready && bannerShown_; }
    BannerPosition bannerPosition() const { return bannerPosition_; }

    // ---- Delivery ----
    /// Delivers the callbacks due at `nowSeconds` (the engine's unscaled time) and takes it as
    /// the time of the requests that follow.
    void pump(double nowSeconds);
    void frameBegin(Engine& engine) override;
    std::size_t pendingCallbacks() const { return queue_.size(); }

    static constexpr std::string_view kDefaultRewardedPlacement = "DefaultRewardedVideo";

private:
    struct Slot {
        bool loading = false;
        bool ready = false;
        int loads = 0;      ///< load requests made, for instance ids
        int generation = 0; ///< bumped to drop a pending load result
        AdInfo info;
    };

    static int index(AdFormat format) { return static_cast<int>(format); }
    bool drawFill(AdFormat format);
    /// Starts a load of `format` in `slot` and queues its result; `onResult` gets whether it
    /// filled.
    void startLoad(AdFormat format, Slot& slot, std::function<void(bool filled)> onResult);
    void post(double delay, std::function<void()> callback);
    ImpressionData impression(const AdInfo& info) const;
    void bannerBecameVisible();

    Log& log_;
    Random& random_;
    AdCallbacks callbacks_;
    CallbackQueue queue_;
    double now_ = 0.0;

    AdFill fills_[3];
    double showSeconds_ = 0.0;
    double initSeconds_ = 0.5;
    bool neverInitializes_ = false;
    bool clickOnShow_ = false;

    bool initializing_ = false;
    bool initialized_ = false;
    std::optional<bool> consent_;
    bool paused_ = false;

    Slot interstitial_;
    Slot rewarded_;
    Slot banner_;
    bool bannerShown_ = false;
    BannerPosition bannerPosition_ = BannerPosition::Top;
};

} // namespace engine
