#include "game/ads/olvo_ad_handler.h"

#include "engine/core/engine.h"
#include "game/ads/ad_manager.h"
#include "game/state/game_constants.h"

#include <iostream>
#include <string>

namespace game {

namespace {
AdManager* liveManager(std::string_view request) {
    if (AdManager::instance) return AdManager::instance;
    // No engine is reachable without the manager, so this goes to the process's error stream.
    std::cerr << "warning: OlvoAdHandler: no AdManager yet, " << request << " not requested\n";
    return nullptr;
}
} // namespace

bool OlvoAdHandler::adsRemoved(const AdManager& manager) {
    return manager.engine().prefs().getInt(GameConstants::removeAds, 0) == 1;
}

void OlvoAdHandler::showGated(std::string_view placement) {
    AdManager* manager = liveManager(placement);
    if (!manager || adsRemoved(*manager)) return;
    manager->showInterstitial(std::string(placement));
}

void OlvoAdHandler::showPauseInterstitial() {
    showGated(kGamePause);
}
void OlvoAdHandler::showPauseMenuInterstitial() {
    showGated(kGamePlayToMainMenu);
}
void OlvoAdHandler::showFailureInterstitial() {
    showGated(kLevelFail);
}
void OlvoAdHandler::showSuccessInterstitial() {
    showGated(kLevelComplete);
}
void OlvoAdHandler::showExitInterstitial() {
    showGated(kBeforeGameplay);
}
void OlvoAdHandler::showPlayButtonInterstitial() {
    showGated(kPlayBtn);
}

void OlvoAdHandler::showBanner() {
    if (AdManager* manager = liveManager("banner show")) manager->showBanner();
}

void OlvoAdHandler::hideBanner() {
    if (AdManager* manager = liveManager("banner hide")) manager->hideBanner();
}

void OlvoAdHandler::initializeSDK(bool consent) {
    if (!GameConstants::firstTimeCheck) GameConstants::firstTimeCheck = true;
    // The SDK is already running (or off for the run); it only learns the player's answer.
    if (AdManager::instance) AdManager::instance->setConsent(consent);
}

} // namespace game
