/*
 * Drives the two menu screens that stand between the main menu and a level. A choice travels to
 * the next scene through the static fields of GameConstants: ModeSelection writes activeMode, and
 * activeLevel for free mode, while LevelSelection writes activeLevel once its lock check has
 * passed. Stored progress is only read here, to hide lock images and to refuse locked choices.
 * Delayed steps go through invoke by method name, using names registered in describe.
 */
#include "game/frontend/mode_selection.h"

#include "engine/core/engine.h"
#include "engine/core/routine.h"
#include "engine/prefs/prefs.h"
#include "game/ads/analytics.h"
#include "game/ads/olvo_ad_handler.h"
#include "game/frontend/screen_helpers.h"
#include "game/level/level_manager.h"
#include "game/level/scene_refs.h"
#include "game/state/game_constants.h"

#include <algorithm>

namespace game {

using GC = GameConstants;

// ---------------------------------------------------------------- mode screen

void ModeSelection::describe(engine::TypeBuilder<ModeSelection>& t) {
    t.required("btnSound", &ModeSelection::btnSound)
        .required("loading", &ModeSelection::loading)
        .required("freeModeLockImg", &ModeSelection::freeModeLockImg)
        .required("lockedPanel", &ModeSelection::lockedPanel);
    t.op("checkFreeModeStatus", &ModeSelection::checkFreeModeStatus)
        .op("toLevelSelection", &ModeSelection::toLevelSelection)
        .op("levels", &ModeSelection::levels)
        .op("selectScene", &ModeSelection::selectScene)
        .op("toGamePlay", &ModeSelection::toGamePlay)
        .op("game", &ModeSelection::game)
        .op("toVehicleSelection", &ModeSelection::toVehicleSelection)
        .op("toMainMenu", &ModeSelection::toMainMenu)
        .op("ShowAd", &ModeSelection::ShowAd);
}

void ModeSelection::start() {
    engine().platform().setOrientation(engine::ScreenOrientation::LandscapeLeft);
    checkFreeModeStatus();
}

void ModeSelection::onApplicationQuit() {
    Analytics::LogEvent(engine(), "GameExitted", "ModeSelection", 1.0f);
}

void ModeSelection::checkFreeModeStatus() {
    // A missing key reads as 0, which counts as locked. The image is only ever hidden here, so
    // while locked it stays as the scene has it.
    if (engine().service<engine::Prefs>()->getInt(GC::freeModeStatus, 0) == 1)
        setActive(freeModeLockImg, false);
}

void ModeSelection::toLevelSelection() {
    playClick(btnSound);
    // Set before the wait, so the mode is in place when levels() changes the scene.
    GC::activeMode = 1;
    setActive(loading, true);
    invoke("levels", kLoadDelay);
}

void ModeSelection::levels() {
    engine().loadScene("LevelSelection");
}

// The argument is a mode, not a scene: it goes into activeMode and the level screen is loaded
// whatever its value, at once and without the loading panel.
void ModeSelection::selectScene(int selectedScene) {
    playClick(btnSound);
    GC::activeMode = selectedScene;
    engine().loadScene("LevelSelection");
}

void ModeSelection::toGamePlay() {
    playClick(btnSound);
    // Returning here leaves activeLevel untouched and schedules no load, so a locked press only
    // clicks and shows the panel.
    if (engine().service<engine::Prefs>()->getInt(GC::freeModeStatus, 0) != 1) {
        setActive(lockedPanel, true);
        return;
    }
    setActive(loading, true);
    GC::activeLevel = LevelManager::kFreeModeLevel;
    invoke("game", kLoadDelay);
}

void ModeSelection::game() {
    engine().loadScene("GamePlay");
}

void ModeSelection::toVehicleSelection() {
    playClick(btnSound);
    GC::activeMode = 2;
    setActive(loading, true);
    // Named after the vehicle screen, but the character screen is where the player picks.
    engine().loadScene("CharacterSelection");
}

void ModeSelection::toMainMenu() {
    playClick(btnSound);
    engine().loadScene("MainMenu");
}

void ModeSelection::ShowAd() {
    OlvoAdHandler::showPauseInterstitial(engine());
}

// ---------------------------------------------------------------- level screen

void LevelSelection::describe(engine::TypeBuilder<LevelSelection>& t) {
    t.required("btnSound", &LevelSelection::btnSound)
        .required("loading", &LevelSelection::loading)
        .required("locks", &LevelSelection::locks)
        .required("selectionBtn", &LevelSelection::selectionBtn)
        .required("lockedPanel", &LevelSelection::lockedPanel)
        .field("nativeAd", &LevelSelection::nativeAd);
    t.op("checkLevelsAreLocked", &LevelSelection::checkLevelsAreLocked)
        .op("selectLevel", &LevelSelection::selectLevel)
        .op("toGamePlay", &LevelSelection::toGamePlay)
        .op("ad", &LevelSelection::ad)
        .op("game", &LevelSelection::game)
        .op("LoadScreen", &LevelSelection::LoadScreen)
        .op("toCharacterSelection", &LevelSelection::toCharacterSelection)
        .op("toVehicleSelection", &LevelSelection::toVehicleSelection)
        .op("toModeSelection", &LevelSelection::toModeSelection)
        .op("toMainMenu", &LevelSelection::toMainMenu);
}

void LevelSelection::start() {
    checkLevelsAreLocked();
    // The gameplay scene sets the time scale to 0 on pause and at a level's end. Starting again
    // from 1 lets the delayed calls of this screen run.
    engine().time().timeScale = 1.0f;
    OlvoAdHandler::showBanner(engine());
}

void LevelSelection::onApplicationQuit() {
    Analytics::LogEvent(engine(), "GameExitted", "LevelSelection", 1.0f);
}

namespace {
// Level 1 is always open: a stored count of 0 or below (a flipped bit, a hand-edited file) must
// never lock the player out of the game. The stored value itself is left as it is.
int unlockedCount(const engine::Prefs& prefs) {
    // A missing key gives 1, a stored 4 gives 4, and a stored 0 or -3 is raised to 1.
    return std::max(1, prefs.getInt(GameConstants::unlockedLevels, 1));
}
} // namespace

void LevelSelection::checkLevelsAreLocked() {
    for (std::size_t i = 0; i < locks.size(); ++i) {
        const int unlocked = unlockedCount(*engine().service<engine::Prefs>());
        // With 3 unlocked, elements 0 to 2 (levels 1 to 3) lose their lock and element 3 keeps it.
        // Nothing here shows a lock again.
        if (static_cast<int>(i) < unlocked) setActive(locks[i], false);
    }
}

// Returns true for a level that is open, the reverse of what the name suggests. With 3 unlocked,
// level 3 passes, while level 4 brings up the panel and hides selectionBtn.
bool LevelSelection::checkIfLocked(int leveltoCheck) {
    if (unlockedCount(*engine().service<engine::Prefs>()) >= leveltoCheck) return true;
    setActive(lockedPanel, true);
    setActive(selectionBtn, false);
    return false;
}

void LevelSelection::selectLevel(int num) {
    playClick(btnSound);
    // Leaving before the assignment keeps a locked level out of activeLevel.
    if (!checkIfLocked(num)) return;
    GC::activeLevel = num;
    toGamePlay();
}

void LevelSelection::toGamePlay() {
    playClick(btnSound);
    setActive(loading, true);
    // Both delays count from this call rather than from each other, so the ad request neither
    // triggers nor holds up the scene load.
    invoke("ad", kAdDelay);
    invoke("game", kLoadDelay);
}

void LevelSelection::ad() {
    OlvoAdHandler::showExitInterstitial(engine());
}

void LevelSelection::game() {
    engine().loadScene("GamePlay");
}

namespace {
// Coroutine that polls the load once per frame. It works on the component by reference and keeps
// the load handle in self.async, so the component has to stay alive while the routine runs.
engine::Routine loadedScreen(LevelSelection& self) {
    setActive(self.loading, true);
    self.async = self.engine().loadSceneAsync("GamePlay");
    if (!self.async) co_return;
    self.async->allowSceneActivation = true;
    while (!self.async->isDone()) {
        if (self.async->progress() == 0.9f) {
            self.async->allowSceneActivation = true;
            self.log("1");
        }
        co_await engine::WaitFrame{};
    }
}
} // namespace

// Another way into gameplay beside toGamePlay(): the load starts at once, with no fixed delay and
// no interstitial.
void LevelSelection::LoadScreen() {
    startRoutine(loadedScreen(*this));
}

void LevelSelection::toCharacterSelection() {
    playClick(btnSound);
    setActive(loading, true);
    engine().loadScene("CharacterSelection");
}

void LevelSelection::toVehicleSelection() {
    playClick(btnSound);
    setActive(loading, true);
    engine().loadScene("VehicleSelection");
}

void LevelSelection::toModeSelection() {
    playClick(btnSound);
    engine().loadScene("ModeSelection");
}

void LevelSelection::toMainMenu() {
    playClick(btnSound);
    engine().loadScene("MainMenu");
}

} // namespace game
