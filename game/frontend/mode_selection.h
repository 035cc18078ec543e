#pragma once
// The mode screen and the level screen, between the main menu and the gameplay scene.
//
// The mode screen offers the level series, free mode (locked until "freeModeStatus" is 1; it
// plays level 7) and the character screen. The level screen hides the locks of the levels stored
// progress has unlocked; choosing an unlocked level sets `activeLevel`, asks for the pre-gameplay
// interstitial at 1.5 s and loads the gameplay scene at 3 s.

#include "engine/core/component.h"

#include <memory>
#include <vector>

namespace engine {
class AudioSource;
class Object;
class AsyncLoad;
} // namespace engine

namespace game {

class ModeSelection : public engine::Component {
    ENGINE_COMPONENT(ModeSelection)
public:
    engine::AudioSource* btnSound = nullptr;
    engine::Object* loading = nullptr;
    engine::Object* freeModeLockImg = nullptr;
    engine::Object* lockedPanel = nullptr;

    static constexpr float kLoadDelay = 3.0f;

    void start() override;
    void onApplicationQuit() override;

    void checkFreeModeStatus();
    void toLevelSelection();
    void levels();
    void selectScene(int selectedScene);
    void toGamePlay();
    void game();
    void toVehicleSelection();
    void toMainMenu();
    void ShowAd();

    static void describe(engine::TypeBuilder<ModeSelection>& t);
};

class LevelSelection : public engine::Component {
    ENGINE_COMPONENT(LevelSelection)
public:
    engine::AudioSource* btnSound = nullptr;
    engine::Object* loading = nullptr;
    /// Lock images; element i belongs to level i + 1.
    std::vector<engine::Object*> locks;
    engine::Object* selectionBtn = nullptr;
    engine::Object* lockedPanel = nullptr;
    engine::Object* nativeAd = nullptr;
    /// The asynchronous load of `loadedScreen`, once started.
    std::shared_ptr<engine::AsyncLoad> async;

    static constexpr float kAdDelay = 1.5f;
    static constexpr float kLoadDelay = 3.0f;

    void start() override;
    void onApplicationQuit() override;

    void checkLevelsAreLocked();
    /// True when the level can be played; otherwise shows the locked panel.
    bool checkIfLocked(int leveltoCheck);
    void selectLevel(int num);
    void toGamePlay();
    void ad();
    void game();
    void LoadScreen();
    void toCharacterSelection();
    void toVehicleSelection();
    void toModeSelection();
    void toMainMenu();

    static void describe(engine::TypeBuilder<LevelSelection>& t);
};

} // namespace game
