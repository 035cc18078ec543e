#pragma once
// The settings panel: music on or off, shadows on or off, the steering control type, and the
// player's coin balance. Sound and shadows are stored and applied again whenever a scene with
// this component starts; the control type lives only for the run. Only in the gameplay scene
// (`isGP`) does it touch the sun's shadows and the vehicle package's steering switches.

#include "engine/core/component.h"

#include <vector>

namespace engine {
class Label;
class Object;
} // namespace engine

namespace game {

class Settings : public engine::Component {
    ENGINE_COMPONENT(Settings)
public:
    bool isGP = false;
    engine::Object* settingsPanel = nullptr;
    engine::Object* confirmPanel = nullptr;
    engine::Object* directionalLight = nullptr;
    /// Button pairs: element 0 shown while not selected, element 1 while selected.
    std::vector<engine::Object*> tiltBtn;
    std::vector<engine::Object*> steerBtn;
    std::vector<engine::Object*> LRBtn;
    /// Element 0 shown while "isShadowActive" is 1, element 1 while it is 0.
    std::vector<engine::Object*> graphicsBtn;
    /// Element 0 shown while the music plays, element 1 while it is muted.
    std::vector<engine::Object*> soundBtn;
    engine::Label* rewardText = nullptr;
    engine::Label* playerCurrency = nullptr;

    void start() override;
    void update() override;

    void toggleSound(bool val);
    void toggleShadows(bool val);
    void getControlType();
    void setControlType(int val);
    void toggleSettingsScreen(bool val);
    void toggleConfirmScreen(bool val);

    static void describe(engine::TypeBuilder<Settings>& t);
};

} // namespace game
