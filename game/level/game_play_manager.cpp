/*
 * Runs one level from scene start to outcome and serves the in-level buttons. levelStart() clears
 * the shared flags in GameConstants, update() watches them and ends the level, and LevelComplete()
 * or GameOver() shows the result, reports it and stops game time. Delayed calls follow game time,
 * so the buttons that leave after a wait first set the time scale back to 1. GC::activeLevel names
 * the level being played until nextLevel() advances it; LevelComplete() and restartGame()
 * therefore subtract 1 to name the level just won.
 */
#include "game/level/game_play_manager.h"

#include "engine/anim/animation.h"
#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/physics/colliders.h"
#include "engine/prefs/prefs.h"
#include "engine/ui/widgets.h"
#include "engine/vehicle/vehicle.h"
#include "game/ads/analytics.h"
#include "game/ads/olvo_ad_handler.h"
#include "game/level/dialog_script.h"
#include "game/level/level_manager.h"
#include "game/level/level_outcome.h"
#include "game/level/scene_refs.h"
#include "game/level/timer.h"
#include "game/state/game_constants.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <string_view>

namespace game {

using GC = GameConstants;

void GamePlayManager::describe(engine::TypeBuilder<GamePlayManager>& t) {
    t.required("player", &GamePlayManager::player)
        .required("goat", &GamePlayManager::goat)
        .required("duckDummy", &GamePlayManager::duckDummy)
        .required("mainCam", &GamePlayManager::mainCam)
        .required("mainCanvas", &GamePlayManager::mainCanvas)
        .field("carControls", &GamePlayManager::carControls)
        .required("goatControls", &GamePlayManager::goatControls)
        .required("tutorial", &GamePlayManager::tutorial)
        .required("pausePanel", &GamePlayManager::pausePanel)
        .required("levelFailPanel", &GamePlayManager::levelFailPanel)
        .required("levelCompletePanel", &GamePlayManager::levelCompletePanel)
        .required("confirmPanel", &GamePlayManager::confirmPanel)
        .required("rateUsPanel", &GamePlayManager::rateUsPanel)
        .required("unlockPanel", &GamePlayManager::unlockPanel)
        .required("unlockPanel2", &GamePlayManager::unlockPanel2)
        .required("loadingPanel", &GamePlayManager::loadingPanel)
        .required("timerShow", &GamePlayManager::timerShow)
        .field("time", &GamePlayManager::time)
        .field("lm", &GamePlayManager::lm)
        .required("dialogScript", &GamePlayManager::dialogScript)
        .field("rewardText", &GamePlayManager::rewardText)
        .required("countText", &GamePlayManager::countText)
        .required("nextBtn", &GamePlayManager::nextBtn)
        .field("radialProgressBar", &GamePlayManager::radialProgressBar)
        .field("loadingBar", &GamePlayManager::loadingBar)
        .required("BtnSound", &GamePlayManager::BtnSound)
        .field("crashSound", &GamePlayManager::crashSound)
        .required("listener", &GamePlayManager::listener)
        .field("oneTimeCheck", &GamePlayManager::oneTimeCheck)
        .field("twoTimeCheck", &GamePlayManager::twoTimeCheck)
        .field("adCheck", &GamePlayManager::adCheck)
        .field("sirenCheck", &GamePlayManager::sirenCheck)
        .field("updateCheck", &GamePlayManager::updateCheck)
        .field("startCount", &GamePlayManager::startCount)
        .field("camCount", &GamePlayManager::camCount)
        .field("reverseCheck", &GamePlayManager::reverseCheck)
        .field("steeringCheck", &GamePlayManager::steeringCheck)
        .field("handBrakeCheck", &GamePlayManager::handBrakeCheck);
    t.op("LevelComplete", &GamePlayManager::LevelComplete)
        .op("GameOver", &GamePlayManager::GameOver)
        .op("fadeIn", &GamePlayManager::fadeIn)
        .op("fadeOut", &GamePlayManager::fadeOut)
        .op("nextLevel", &GamePlayManager::nextLevel)
        .op("toggleRatePanel", &GamePlayManager::toggleRatePanel)
        .op("pauseGame", &GamePlayManager::pauseGame)
        .op("resumeGame", &GamePlayManager::resumeGame)
        .op("testing1", &GamePlayManager::testing1)
        .op("toMainMenu", &GamePlayManager::toMainMenu)
        .op("toMainMenuWithAd", &GamePlayManager::toMainMenuWithAd)
        .op("ShowAd", &GamePlayManager::ShowAd)
        .op("ChangeScene", &GamePlayManager::ChangeScene)
        .op("gotoLevelSelection", &GamePlayManager::gotoLevelSelection)
        .op("continueBtn", &GamePlayManager::continueBtn)
        .op("game", &GamePlayManager::game)
        .op("restartGame", &GamePlayManager::restartGame)
        .op("restartGameWithAd", &GamePlayManager::restartGameWithAd)
        .op("toVehicleSelection", &GamePlayManager::toVehicleSelection)
        .op("RateUs", &GamePlayManager::RateUs)
        .op("toggleConfirmPanel", &GamePlayManager::toggleConfirmPanel)
        .op("toggleUnlockPanel", &GamePlayManager::toggleUnlockPanel)
        .op("toggleComplatePanel", &GamePlayManager::toggleComplatePanel)
        .op("endTutorial", &GamePlayManager::endTutorial)
        .op("DuckAttacking", &GamePlayManager::DuckAttacking)
        .op("NonDuckAttacking", &GamePlayManager::NonDuckAttacking)
        .op("changeControls", &GamePlayManager::changeControls)
        .op("toggleSiren", &GamePlayManager::toggleSiren);
}

// Hit count at which update() completes a level. 0, as for level 7, turns this route off; update()
// checks for it because a fresh hitCount is 0 too and would otherwise match at once.
int GamePlayManager::completionHits(int level) {
    switch (level) {
    case 1:
    case 2:
        return 2;
    case 3:
    case 4:
        return 3;
    case 5:
        return 4;
    case 6:
        return 6;
    default:
        return 0;
    }
}

// ---------------------------------------------------------------- engine moments

void GamePlayManager::awake() {
    // The handler only records the reason; GC::isLevelFail is what makes update() call GameOver().
    // It captures this, so the subscription kept in failRequests_ must not outlive the component.
    failRequests_ = engine().events().subscribe<FailRequested>(
        [this](const FailRequested& r) { failReason_ = r.reason; });
    // The background music lives across scenes; in a level it plays quietly.
    if (engine::Object* music = engine().findWithTag("Music"))
        if (auto* source = music->getComponent<engine::AudioSource>())
            source->volume = kMusicVolume;
}

void GamePlayManager::start() {
    levelStart();
}

void GamePlayManager::levelStart() {
    // These fields are static and outlive the scene. Left over from the last run, a raised
    // isLevelFail or a full hitCount would end the new one on its first frame.
    GC::isLevelComplete = false;
    GC::isLevelFail = false;
    GC::firstObjectiveCleared = false;
    GC::secondObjectiveCleared = false;
    GC::thirdObjectiveCleared = false;
    GC::fourthObjectiveCleared = false;
    GC::isAlert = false;
    GC::enemyDeadCount = 0;
    GC::hitCount = 0;
    GC::lastEnemyCheck = false;
    outcomeReported_ = false;
    failReason_ = FailReason::Unknown;
    engine().platform().setOrientation(engine::ScreenOrientation::LandscapeLeft);
    if (GC::activeLevel == 6) setActive(nextBtn, false); // the last level with a next one
    setTimeScale(1.0f);
    Analytics::LogLevelStart(engine(), GC::activeLevel);
}

void GamePlayManager::update() {
    if (countText) {
        // "hits / target", written on the stack: the count is shown again every frame.
        char shown[32];
        // Each number gets at most 12 characters and the separator 3, so no more than 27 of the 32
        // are used. A 32-bit int needs 11 with its sign, so both conversions fit. Two hits of
        // three give "2 / 3".
        char* end = std::to_chars(shown, shown + 12, GC::hitCount).ptr;
        end = std::copy_n(" / ", 3, end);
        end = std::to_chars(end, end + 12, GC::targetForLevel(GC::activeLevel)).ptr;
        countText->setText(std::string_view(shown, static_cast<std::size_t>(end - shown)));
    }

    // One latch serves both endings. Failure is tested first, so it wins when both fall in the
    // same frame, and once a completion is scheduled a later fail flag no longer starts GameOver()
    // from here.
    if (GC::isLevelFail && !oneTimeCheck) {
        GameOver();
        oneTimeCheck = true;
    }

    // Exactly the level's hits: a count that passes the target between two frames never
    // completes the level through the count.
    const int hits = completionHits(GC::activeLevel);
    if (hits > 0 && GC::hitCount == hits && !oneTimeCheck) {
        invoke("LevelComplete", kCompletionDelay);
        // Set at once rather than when LevelComplete() runs, or every frame of the delay would
        // schedule another completion.
        oneTimeCheck = true;
    }
}

// ---------------------------------------------------------------- outcome

void GamePlayManager::LevelComplete() {
    // A second completion in the same scene (the count's and an objective's) would advance the
    // level and the unlocks twice.
    if (GC::isLevelComplete) return;
    // Taken before nextLevel() advances activeLevel. After winning level 3, played stays 3 while
    // activeLevel becomes 4, and the analytics call gets 4 - 1 = 3.
    const int played = GC::activeLevel;
    // The player already chose to leave (the loading panel is up, the scene change pending): the
    // win still counts, but no panel covers the loading panel and game time keeps running, so the
    // scene change the player asked for goes ahead.
    if (loadingPanel && loadingPanel->activeSelf()) {
        GC::isLevelComplete = true;
        nextLevel();
        Analytics::LogLevelComplete(engine(), GC::activeLevel - 1);
        reportOutcome(played, LevelOutcome::Result::Completed);
        return;
    }
    setListener(false);
    setActive(levelCompletePanel, true);
    // Blocks a second completion, and later tells restartGame() that the level number has moved on
    // and must step back.
    GC::isLevelComplete = true;
    nextLevel();
    toggleRatePanel(true);
    if (engine().service<engine::Prefs>()->getInt(GC::removeAds, 0) != 1)
        OlvoAdHandler::showSuccessInterstitial(engine());
    Analytics::LogLevelComplete(engine(), GC::activeLevel - 1);
    reportOutcome(played, LevelOutcome::Result::Completed);
    setTimeScale(0.0f);
}

void GamePlayManager::GameOver() {
    setListener(false);
    setActive(levelFailPanel, true);
    if (engine().service<engine::Prefs>()->getInt(GC::removeAds, 0) != 1)
        OlvoAdHandler::showFailureInterstitial(engine());
    Analytics::LogLevelFail(engine(), GC::activeLevel);
    // A fail does not advance activeLevel, so it can be passed as it stands. failReason_ is still
    // Unknown unless a FailRequested event has arrived since levelStart().
    reportOutcome(GC::activeLevel, LevelOutcome::Result::Failed, failReason_);
    setTimeScale(0.0f);
}

void GamePlayManager::reportOutcome(int level, LevelOutcome::Result result, FailReason reason) {
    // A level run ends once: what follows its first outcome (a second fail request, a fail after
    // the win) shows its screen and sends its analytics event, but is not another outcome.
    if (outcomeReported_) return;
    outcomeReported_ = true;
    engine().events().publish(LevelOutcome{level, result, reason});
}

void GamePlayManager::fadeIn(float /*time*/) {
    invoke("fadeOut", 2.0f);
}

// Advances activeLevel and raises the stored unlock count if needed. Finishing level 4 with 4
// stored writes 5; finishing level 2 with 4 stored writes nothing, yet activeLevel still becomes
// 3.
void GamePlayManager::nextLevel() {
    engine::Prefs& prefs = *engine().service<engine::Prefs>();
    // Winning level 3 opens free mode, once. The test has to come before activeLevel is raised, or
    // it would match after level 2.
    if (GC::activeLevel == 3 && prefs.getInt(GC::freeModeStatus, 0) != 1) {
        setActive(unlockPanel2, true);
        prefs.setInt(GC::freeModeStatus, 1);
        prefs.save();
    }
    // A missing key reads as 0 here, so a first win on level 1 passes the test below and stores 2.
    const int stored = prefs.getInt(GC::unlockedLevels, 0);
    const int finished = GC::activeLevel;
    GC::activeLevel += 1;
    // Replaying an older level never lowers the stored progress.
    if (finished >= stored) {
        prefs.setInt(GC::unlockedLevels, finished + 1);
        prefs.save();
    }
}

void GamePlayManager::toggleRatePanel(bool val) {
    if (!val) {
        setActive(rateUsPanel, false);
        return;
    }
    // Offered on every second completion of the app run.
    if (GC::rateUsCount == 1) {
        // A player who has already rated sees no panel, but the count starts over all the same.
        // From a count of 0, the first win only raises it to 1 and the second makes the offer.
        if (engine().service<engine::Prefs>()->getInt(GC::rateUs, 0) != 1)
            setActive(rateUsPanel, true);
        GC::rateUsCount = 0;
    } else {
        GC::rateUsCount += 1;
    }
}

// ---------------------------------------------------------------- buttons

void GamePlayManager::pauseGame() {
    // Stays up past the resume click: testing1() lowers it 0.4 s of game time later.
    GC::pauseCheck = true;
    setListener(false);
    playClick();
    setTimeScale(0.0f);
    updateCheck = false;
    setActive(pausePanel, true);
    OlvoAdHandler::showPauseInterstitial(engine());
}

void GamePlayManager::resumeGame() {
    invoke("testing1", 0.4f);
    setListener(true);
    playClick();
    setTimeScale(1.0f);
    updateCheck = true;
    setActive(pausePanel, false);
}

void GamePlayManager::testing1() {
    GC::pauseCheck = false;
}

void GamePlayManager::toMainMenu() {
    playClick();
    // After a pause or an outcome the scale is 0, and neither delayed call would come due. The
    // raised loading panel also tells LevelComplete() that the player is leaving.
    setTimeScale(1.0f);
    setActive(loadingPanel, true);
    invoke("ShowAd", 1.5f);
    invoke("ChangeScene", 3.0f);
}

void GamePlayManager::toMainMenuWithAd() {
    toMainMenu();
}

void GamePlayManager::ShowAd() {
    OlvoAdHandler::showPauseMenuInterstitial(engine());
}

void GamePlayManager::ChangeScene() {
    engine().loadScene("MainMenu");
}

// Despite the name, this reloads the gameplay scene through game(). After a win activeLevel
// already holds the next level, so that is the one started.
void GamePlayManager::gotoLevelSelection() {
    playClick();
    leaveWithLoadingPanel("game");
}

void GamePlayManager::continueBtn() {
    leaveWithLoadingPanel("game");
}

void GamePlayManager::game() {
    engine().loadScene("GamePlay");
}

// Replays the level just played: after winning level 4 activeLevel is 5 and steps back to 4, after
// a fail it is left alone. levelStart() clears isLevelComplete in the reloaded scene, so the step
// is taken once.
void GamePlayManager::restartGame() {
    playClick();
    setTimeScale(1.0f);
    // activeLevel already points at the next level after a completion.
    if (GC::isLevelComplete) GC::activeLevel -= 1;
    engine().loadScene(engine().activeSceneName());
}

void GamePlayManager::restartGameWithAd() {
    playClick();
    setTimeScale(1.0f);
    engine().loadScene(engine().activeSceneName());
}

void GamePlayManager::toVehicleSelection() {
    engine().loadScene("CharacterSelection");
}

void GamePlayManager::RateUs() {
    playClick();
    engine().platform().openUrl(GC::rateUsLink);
    // Recorded as soon as the link is opened, whatever the player does there; toggleRatePanel()
    // then stops offering.
    engine().service<engine::Prefs>()->setInt(GC::rateUs, 1);
    engine().service<engine::Prefs>()->save();
    toggleRatePanel(false);
}

void GamePlayManager::toggleConfirmPanel(bool val) {
    if (val) {
        setActive(levelFailPanel, false);
        setActive(confirmPanel, true);
        updateCheck = false;
    } else {
        setActive(confirmPanel, false);
        setActive(levelFailPanel, true);
    }
}

void GamePlayManager::toggleUnlockPanel(bool val) {
    setActive(unlockPanel, val);
}

void GamePlayManager::toggleComplatePanel(bool val) {
    if (val) {
        setActive(levelCompletePanel, true);
    } else {
        // LevelComplete() stopped game time, so closing its panel starts it again. Showing the
        // panel here does not stop it.
        setTimeScale(1.0f);
        setActive(levelCompletePanel, false);
    }
}

void GamePlayManager::endTutorial() {
    setActive(tutorial, false);
}

void GamePlayManager::DuckAttacking() {
    setDuckAttack(true);
    invoke("NonDuckAttacking", 1.0f);
}

void GamePlayManager::NonDuckAttacking() {
    setDuckAttack(false);
}

// Animation flag and hit box change together; a missing object or component just skips its half.
void GamePlayManager::setDuckAttack(bool on) {
    if (player)
        if (auto* animator = player->getComponent<engine::Animator>())
            animator->setBool("duckAttack", on);
    // The dummy's box is what the attack hits with; it is solid only during the attack.
    if (duckDummy)
        if (auto* box = duckDummy->getComponent<engine::BoxCollider>()) box->setEnabled(on);
}

void GamePlayManager::changeControls() {
    // steeringCheck holds the value the next press applies: starting from true, the first press
    // turns the wheel on and the second turns it off.
    engine().service<engine::VehicleSettings>()->useSteeringWheel = steeringCheck;
    steeringCheck = !steeringCheck;
}

void GamePlayManager::toggleSiren() {
    sirenCheck = !sirenCheck;
}

// ---------------------------------------------------------------- helpers

void GamePlayManager::playClick() {
    if (BtnSound) BtnSound->play();
}

void GamePlayManager::setListener(bool enabled) {
    if (listener) listener->setEnabled(enabled);
}

void GamePlayManager::setTimeScale(float scale) {
    engine().time().timeScale = scale;
}

// The scale goes back to 1 because the delay would not run at 0. The method argument has to be a
// name that invoke can find, such as game.
void GamePlayManager::leaveWithLoadingPanel(const char* method) {
    setTimeScale(1.0f);
    setActive(loadingPanel, true);
    invoke(method, 3.0f);
}

} // namespace game
