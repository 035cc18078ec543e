#pragma once
// The level play controller: the hub of the gameplay scene.
//
// It resets the shared per-level state when the scene starts, shows the objective progress,
// turns a reached target or a fail request into the complete or failed screen, stores the
// unlocked levels and answers every button of the in-level panels. Objectives hold it in their
// `gpm` field and call LevelComplete, GameOver and fadeIn. How the run ended is announced as a
// `LevelOutcome` on the engine's event hub.

#include "engine/core/component.h"
#include "engine/core/events.h"
#include "game/level/level_outcome.h"

namespace engine {
class Object;
class Label;
class AudioSource;
class AudioListener;
} // namespace engine

namespace game {

class Timer;
class LevelManager;
class DialogScript;

class GamePlayManager : public engine::Component {
    ENGINE_COMPONENT(GamePlayManager)
public:
    // Scene references, filled in by the scene.
    engine::Object* player = nullptr;    ///< goose model; its Animator has "duckAttack"
    engine::Object* goat = nullptr;      ///< goose root, placed by the level loader
    engine::Object* duckDummy = nullptr; ///< carries the box collider of the duck attack
    engine::Object* mainCam = nullptr;
    engine::Object* mainCanvas = nullptr;
    engine::Object* carControls = nullptr;
    engine::Object* goatControls = nullptr;
    engine::Object* tutorial = nullptr;
    engine::Object* pausePanel = nullptr;
    engine::Object* levelFailPanel = nullptr;
    engine::Object* levelCompletePanel = nullptr;
    engine::Object* confirmPanel = nullptr;
    engine::Object* rateUsPanel = nullptr;
    engine::Object* unlockPanel = nullptr;
    engine::Object* unlockPanel2 = nullptr; ///< "free mode unlocked" notice
    engine::Object* loadingPanel = nullptr;
    engine::Object* timerShow = nullptr; ///< the countdown display
    Timer* time = nullptr;
    LevelManager* lm = nullptr;
    DialogScript* dialogScript = nullptr;
    engine::Label* rewardText = nullptr;
    engine::Label* countText = nullptr; ///< "hits / target"
    engine::Object* nextBtn = nullptr;
    engine::Object* radialProgressBar = nullptr;
    engine::Object* loadingBar = nullptr;
    engine::AudioSource* BtnSound = nullptr;
    engine::AudioSource* crashSound = nullptr;
    engine::AudioListener* listener = nullptr;

    // State.
    /// Set once completion is scheduled or a fail request handled: neither happens again here.
    bool oneTimeCheck = false;
    bool twoTimeCheck = false;
    bool adCheck = false;
    bool sirenCheck = false;
    bool updateCheck = true;
    int startCount = 1;
    int camCount = 1;
    bool reverseCheck = false;
    /// What the next changeControls writes to the vehicle package's steering-wheel switch.
    bool steeringCheck = false;
    bool handBrakeCheck = false;

    /// The hits that schedule completion on a level, or 0 when the level completes only through
    /// its objectives.
    static int completionHits(int level);
    static constexpr float kCompletionDelay = 5.0f;
    static constexpr float kMusicVolume = 0.05f;

    // Engine moments.
    void awake() override;
    void start() override;
    void update() override;

    // Called by other components.
    void LevelComplete();
    void GameOver();
    void fadeIn(float time);
    void fadeOut() {}
    void nextLevel();
    void toggleRatePanel(bool val);

    // Buttons.
    void pauseGame();
    void resumeGame();
    void testing1();
    void toMainMenu();
    void toMainMenuWithAd();
    void ShowAd();
    void ChangeScene();
    void gotoLevelSelection();
    void continueBtn();
    void game();
    void restartGame();
    void restartGameWithAd();
    void toVehicleSelection();
    void RateUs();
    void toggleConfirmPanel(bool val);
    void toggleUnlockPanel(bool val);
    void toggleComplatePanel(bool val);
    void endTutorial();
    void DuckAttacking();
    void NonDuckAttacking();
    void changeControls();
    void toggleSiren();

    static void describe(engine::TypeBuilder<GamePlayManager>& t);

private:
    void levelStart();
    void playClick();
    void setListener(bool enabled);
    void setTimeScale(float scale);
    void leaveWithLoadingPanel(const char* method);
    void setDuckAttack(bool on);
    /// Announces how this level run ended (the first outcome only) on the engine's event hub.
    void reportOutcome(int level, LevelOutcome::Result result,
                       FailReason reason = FailReason::Unknown);

    bool outcomeReported_ = false;
    /// The latest reason given for a fail in this scene.
    FailReason failReason_ = FailReason::Unknown;
    engine::EventHub::Subscription failRequests_;
};

} // namespace game
