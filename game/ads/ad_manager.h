#pragma once
// The ad manager: the one live owner of the ad-mediation SDK for the whole run of the app.
//
// It lives on an object of the first scene and survives scene loads; a later copy (the first
// scene entered again) removes its own object. Screens never call it directly: they go through
// OlvoAdHandler, which reaches it through `instance`.

#include "engine/core/component.h"

#include <string>

namespace engine {
class AdMediationSdk;
}

namespace game {

class AdManager : public engine::Component {
    ENGINE_COMPONENT(AdManager)
public:
    /// The single live ad manager, or null before the first one is created.
    static inline AdManager* instance = nullptr;

    void awake() override;
    void onDestroy() override;

    /// False for a later copy that is removing itself.
    bool isInstance() const { return instance == this; }

    // Request operations.
    void LoadInterstitial();
    void LoadRewardedVideo();
    /// Shows a ready interstitial at `placementID`; otherwise logs that none was ready and asks
    /// for one load (no retry of the show follows).
    void showInterstitial(const std::string& placementID);
    void ShowRewardedVideo();
    void showBanner();
    void hideBanner();

    /// The SDK stand-in of this engine; null (with a warning) when the app runs without one.
    engine::AdMediationSdk* sdk() const;

    static constexpr const char* kInterstitialNotReadyLine =
        "AdMediationSdk.isInterstitialReady() answered false";
    static constexpr const char* kRewardedNotReadyLine =
        "AdMediationSdk.isRewardedVideoAvailable() answered false";

    static void describe(engine::TypeBuilder<AdManager>& t);
};

} // namespace game
