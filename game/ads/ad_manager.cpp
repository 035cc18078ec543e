#include "game/ads/ad_manager.h"

#include "engine/core/engine.h"
#include "engine/sdk/ad_mediation.h"

namespace game {

void AdManager::describe(engine::TypeBuilder<AdManager>& t) {
    t.op("LoadInterstitial", &AdManager::LoadInterstitial)
        .op("LoadRewardedVideo", &AdManager::LoadRewardedVideo)
        .op("showInterstitial", &AdManager::showInterstitial)
        .op("ShowRewardedVideo", &AdManager::ShowRewardedVideo)
        .op("showBanner", &AdManager::showBanner)
        .op("hideBanner", &AdManager::hideBanner);
}

void AdManager::awake() {
    if (instance == nullptr) {
        object().dontDestroyOnLoad();
        instance = this;
        return;
    }
    if (instance == this) return;
    // A copy from a later visit of the first scene. The engine is still waking this scene, so the
    // object goes at the end of the frame; until then isInstance() is false and it stays inert.
    object().destroy();
}

void AdManager::onDestroy() {
    if (instance == this) instance = nullptr;
}

engine::AdMediationSdk* AdManager::sdk() const {
    auto* s = engine().subsystem<engine::AdMediationSdk>();
    if (!s) engine().log().warning("AdManager: this app runs without an ad-mediation SDK");
    return s;
}

void AdManager::LoadInterstitial() {
    log("LoadInterstitialButtonClicked");
    if (auto* s = sdk()) s->loadInterstitial();
}

void AdManager::LoadRewardedVideo() {
    log("Load Rewarded Video");
    if (auto* s = sdk()) s->loadRewardedVideo();
}

void AdManager::showInterstitial(const std::string& placementID) {
    log("ShowInterstitialButtonClicked");
    auto* s = sdk();
    if (!s) return;
    if (s->isInterstitialReady()) {
        s->showInterstitial(placementID);
        return;
    }
    log(kInterstitialNotReadyLine);
    LoadInterstitial();
}

void AdManager::ShowRewardedVideo() {
    log("ShowRewardedVideoButtonClicked");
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
    if (auto* s = sdk()) s->displayBanner();
}

void AdManager::hideBanner() {
    if (auto* s = sdk()) s->hideBanner();
}

} // namespace game
