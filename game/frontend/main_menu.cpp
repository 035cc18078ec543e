/*
 * Runs the main menu: start() prepares the store, time scale and display, and the buttons then
 * open panels, links or other scenes. The character, level and vehicle buttons ask for an
 * interstitial and load their scene in the same call. The way to mode selection is instead spread
 * over two timed calls behind the loading panel.
 */
#include "game/frontend/main_menu.h"

#include "engine/core/engine.h"
#include "engine/prefs/prefs.h"
#include "game/ads/analytics.h"
#include "game/ads/olvo_ad_handler.h"
#include "game/frontend/screen_helpers.h"
#include "game/level/scene_refs.h"
#include "game/state/game_constants.h"

namespace game {

using GC = GameConstants;

void MainMenu::describe(engine::TypeBuilder<MainMenu>& t) {
    t.required("btnSound", &MainMenu::btnSound)
        .required("exitPanel", &MainMenu::exitPanel)
        .required("loading", &MainMenu::loading);
    t.op("toggleExitScreen", &MainMenu::toggleExitScreen)
        .op("YesExit", &MainMenu::YesExit)
        .op("NoResumePlay", &MainMenu::NoResumePlay)
        .op("toCharacterSelection", &MainMenu::toCharacterSelection)
        .op("toLevelSelection", &MainMenu::toLevelSelection)
        .op("toVehicleSelection", &MainMenu::toVehicleSelection)
        .op("toModeSelection", &MainMenu::toModeSelection)
        .op("ad", &MainMenu::ad)
        .op("mode", &MainMenu::mode)
        .op("RateUs", &MainMenu::RateUs)
        .op("MoreApps", &MainMenu::MoreApps)
        .op("Marketing", &MainMenu::Marketing)
        .op("UnlockAll", &MainMenu::UnlockAll);
}

void MainMenu::start() {
    engine::Engine& e = engine();
    // Set back to 1 so that a scale changed by an earlier scene does not carry over into the menu.
    e.time().timeScale = 1.0f;
    // First launch: seeded in memory only; the next save of the store keeps them.
    if (!e.service<engine::Prefs>()->hasKey(GC::unlockedLevels))
        e.service<engine::Prefs>()->setInt(GC::unlockedLevels, 1);
    // The test is for the key, not its value, so a player who has spent down to 0 is not given 100
    // again.
    if (!e.service<engine::Prefs>()->hasKey(GC::currency))
        e.service<engine::Prefs>()->setFloat(GC::currency, 100.0f);
    e.platform().setOrientation(engine::ScreenOrientation::LandscapeLeft);
    e.platform().setSleepTimeout(-1);
}

void MainMenu::update() {
    // Acts on release, so holding the key does not repeat the call each frame. While policyPanelOn
    // is false the key is ignored.
    if (GC::policyPanelOn && engine().input().getKeyUp("Escape")) toggleExitScreen(true);
}

void MainMenu::onApplicationQuit() {
    Analytics::LogEvent(engine(), "GameExitted", "MainMenu", 1.0f);
}

// Only opening asks for an interstitial; closing just hides the panel.
void MainMenu::toggleExitScreen(bool val) {
    if (val) {
        OlvoAdHandler::showExitInterstitial(engine());
        setActive(exitPanel, true);
    } else {
        setActive(exitPanel, false);
    }
}

void MainMenu::YesExit() {
    engine().quit();
}

void MainMenu::NoResumePlay() {
    setActive(exitPanel, false);
}

void MainMenu::toCharacterSelection() {
    playClick(btnSound);
    OlvoAdHandler::showPlayButtonInterstitial(engine());
    engine().loadScene("CharacterSelection");
}

void MainMenu::toLevelSelection() {
    playClick(btnSound);
    OlvoAdHandler::showPlayButtonInterstitial(engine());
    engine().loadScene("LevelSelection");
}

void MainMenu::toVehicleSelection() {
    playClick(btnSound);
    OlvoAdHandler::showPlayButtonInterstitial(engine());
    engine().loadScene("VehicleSelection");
}

void MainMenu::toModeSelection() {
    playClick(btnSound);
    setActive(loading, true);
    // Both methods are named by string, so renaming ad() or mode() means changing these calls as
    // well.
    invoke("ad", kAdDelay);
    invoke("mode", kModeDelay);
}

void MainMenu::ad() {
    OlvoAdHandler::showPlayButtonInterstitial(engine());
}

void MainMenu::mode() {
    engine().loadScene("ModeSelection");
}

void MainMenu::RateUs() {
    playClick(btnSound);
    engine().platform().openUrl(GC::rateUsLink);
}

void MainMenu::MoreApps() {
    playClick(btnSound);
    engine().platform().openUrl(GC::moreAppsLink);
}

void MainMenu::Marketing() {
    playClick(btnSound);
}

// Replaces the stored level count with 10 whatever it was, and saves once after all three values
// are set. Currency and bought characters are left alone.
void MainMenu::UnlockAll() {
    engine::Prefs& prefs = *engine().service<engine::Prefs>();
    prefs.setInt(GC::removeAds, 1);
    prefs.setInt(GC::unlockedLevels, 10);
    prefs.setInt(GC::freeModeStatus, 1);
    prefs.save();
}

} // namespace game
