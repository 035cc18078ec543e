#pragma once
// The main menu: the hub the loading screen leads to. It seeds the stored progress and currency
// on a first launch, leads to the mode, level, character and vehicle screens (with the play-button
// interstitial), opens the store pages, unlocks everything, and opens the exit panel on the back
// key once the player has answered the privacy question.

#include "engine/core/component.h"

namespace engine {
class AudioSource;
class Object;
} // namespace engine

namespace game {

class MainMenu : public engine::Component {
    ENGINE_COMPONENT(MainMenu)
public:
    engine::AudioSource* btnSound = nullptr;
    engine::Object* exitPanel = nullptr;
    engine::Object* loading = nullptr;

    static constexpr float kAdDelay = 1.5f;
    static constexpr float kModeDelay = 3.0f;

    void start() override;
    void update() override;
    void onApplicationQuit() override;

    void toggleExitScreen(bool val);
    void YesExit();
    void NoResumePlay();
    void toCharacterSelection();
    void toLevelSelection();
    void toVehicleSelection();
    void toModeSelection();
    void ad();
    void mode();
    void RateUs();
    void MoreApps();
    void Marketing();
    void UnlockAll();

    static void describe(engine::TypeBuilder<MainMenu>& t);
};

} // namespace game
