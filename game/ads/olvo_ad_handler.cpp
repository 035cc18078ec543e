/*
 * Forwards the screens' ad requests to the live AdManager. Interstitials pass through showGated,
 * which finds the manager, checks the stored remove-ads flag and only then asks for the placement;
 * the banner calls do not look at that flag, and initializeSDK hands over the consent answer.
 */
#include "game/ads/olvo_ad_handler.h"

#include "engine/core/engine.h"
#include "engine/prefs/prefs.h"
#include "game/ads/ad_manager.h"
#include "game/state/game_constants.h"

#include <string>

namespace game {

namespace {
AdManager* liveManager(engine::Engine& e, std::string_view request) {
    if (AdManager::instance) return AdManager::instance;
    e.log().warning("OlvoAdHandler: no AdManager yet, " + std::string(request) + " not requested");
    return nullptr;
}
} // namespace

// The prefs come from the manager's engine, not the caller's, and that engine must provide the
// service. A flag that was never stored reads as 0, so ads stay on.
bool OlvoAdHandler::adsRemoved(const AdManager& manager) {
    return manager.engine().service<engine::Prefs>()->getInt(GameConstants::removeAds, 0) == 1;
}

void OlvoAdHandler::showGated(engine::Engine& e, std::string_view placement) {
    AdManager* manager = liveManager(e, placement);
    // The null test must stay first, since adsRemoved takes the manager by reference.
    if (!manager || adsRemoved(*manager)) return;
    manager->showInterstitial(std::string(placement));
}

void OlvoAdHandler::showPauseInterstitial(engine::Engine& e) {
    showGated(e, kGamePause);
}
void OlvoAdHandler::showPauseMenuInterstitial(engine::Engine& e) {
    showGated(e, kGamePlayToMainMenu);
}
void OlvoAdHandler::showFailureInterstitial(engine::Engine& e) {
    showGated(e, kLevelFail);
}
void OlvoAdHandler::showSuccessInterstitial(engine::Engine& e) {
    showGated(e, kLevelComplete);
}
void OlvoAdHandler::showExitInterstitial(engine::Engine& e) {
    showGated(e, kBeforeGameplay);
}
void OlvoAdHandler::showPlayButtonInterstitial(engine::Engine& e) {
    showGated(e, kPlayBtn);
}

void OlvoAdHandler::showBanner(engine::Engine& e) {
    if (AdManager* manager = liveManager(e, "banner show")) manager->showBanner();
}

void OlvoAdHandler::hideBanner(engine::Engine& e) {
    if (AdManager* manager = liveManager(e, "banner hide")) manager->hideBanner();
}

// With no manager, only firstTimeCheck is set: the choice goes no further and no warning is
// logged.
void OlvoAdHandler::initializeSDK(bool consent) {
    if (!GameConstants::firstTimeCheck) GameConstants::firstTimeCheck = true;
    // The SDK is already running (or off for the run); it only learns the player's answer.
    if (AdManager::instance) AdManager::instance->setConsent(consent);
}

} // namespace game
