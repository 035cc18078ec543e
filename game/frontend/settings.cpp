/*
 * Applies the player's settings and keeps the panel's button pairs in step with them. The sound
 * and shadow toggles each apply the value, write it to the prefs and switch the pair, and start()
 * replays the stored values through those same toggles. The control type comes from
 * GC::activeControlType instead, which setControlType() writes and getControlType() turns into
 * button states.
 */
#include "game/frontend/settings.h"

#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/prefs/prefs.h"
#include "engine/render/components.h"
#include "engine/ui/widgets.h"
#include "engine/vehicle/vehicle.h"
#include "game/level/scene_refs.h"
#include "game/state/game_constants.h"

namespace game {

using GC = GameConstants;

namespace {
/// Shows element 1 of a pair when `selected`, element 0 otherwise.
void showPair(const std::vector<engine::Object*>& pair, bool selected) {
    // Each element is checked on its own, so an empty or one-element list is accepted.
    if (pair.size() > 0) setActive(pair[0], !selected);
    if (pair.size() > 1) setActive(pair[1], selected);
}
} // namespace

void Settings::describe(engine::TypeBuilder<Settings>& t) {
    t.field("isGP", &Settings::isGP)
        .required("settingsPanel", &Settings::settingsPanel)
        .field("confirmPanel", &Settings::confirmPanel)
        .field("directionalLight", &Settings::directionalLight)
        .field("tiltBtn", &Settings::tiltBtn)
        .field("steerBtn", &Settings::steerBtn)
        .field("LRBtn", &Settings::LRBtn)
        .field("graphicsBtn", &Settings::graphicsBtn)
        .field("soundBtn", &Settings::soundBtn)
        .field("rewardText", &Settings::rewardText)
        .field("playerCurrency", &Settings::playerCurrency);
    t.op("toggleSound", &Settings::toggleSound)
        .op("toggleShadows", &Settings::toggleShadows)
        .op("getControlType", &Settings::getControlType)
        .op("setControlType", &Settings::setControlType)
        .op("toggleSettingsScreen", &Settings::toggleSettingsScreen)
        .op("toggleConfirmScreen", &Settings::toggleConfirmScreen);
}

void Settings::start() {
    engine::Prefs& prefs = *engine().service<engine::Prefs>();
    // Missing keys read as 1: music on and, since 1 means no shadows, shadows off.
    toggleSound(prefs.getInt(GC::isSoundActive, 1) == 1);
    toggleShadows(prefs.getInt(GC::isShadowActive, 1) == 1);
    getControlType();
}

void Settings::update() {
    // Read again every frame, so a balance changed elsewhere appears without any notification.
    if (playerCurrency)
        playerCurrency->setText(engine::Prefs::formatFloat(
            engine().service<engine::Prefs>()->getFloat(GC::currency, 0.0f)));
}

void Settings::toggleSound(bool val) {
    // Only the music: button clicks and the game's own sounds stay audible.
    if (engine::Object* music = engine().findWithTag("Music"))
        if (auto* source = music->getComponent<engine::AudioSource>()) source->mute = !val;
    engine().service<engine::Prefs>()->setInt(GC::isSoundActive, val ? 1 : 0);
    // Element 1 is the muted picture, so the flag is inverted: true shows element 0.
    showPair(soundBtn, !val);
}

void Settings::toggleShadows(bool val) {
    // True means no shadows, as the stored key has always meant.
    if (isGP && directionalLight)
        if (auto* light = directionalLight->getComponent<engine::DirectionalLight>())
            light->setShadows(val ? engine::LightShadows::None : engine::LightShadows::Soft);
    // Outside gameplay the choice is still stored; the light takes it up when start() runs in the
    // gameplay scene.
    engine().service<engine::Prefs>()->setInt(GC::isShadowActive, val ? 1 : 0);
    showPair(graphicsBtn, !val);
}

void Settings::getControlType() {
    const int type = GC::activeControlType;
    // An unknown type leaves the pairs as they are. Type 2 shows element 1 of steerBtn and element
    // 0 of the other two.
    if (type < 1 || type > 3) return;
    showPair(LRBtn, type == 1);
    showPair(steerBtn, type == 2);
    showPair(tiltBtn, type == 3);
}

void Settings::setControlType(int val) {
    if (isGP) {
        engine::VehicleSettings& steering = *engine().service<engine::VehicleSettings>();
        // Value 3 turns tilt on, 2 the wheel, and 1 turns both off.
        steering.useTilt = val == 3;
        steering.useSteeringWheel = val == 2;
    }
    GC::activeControlType = val;
    getControlType();
}

void Settings::toggleSettingsScreen(bool val) {
    setActive(settingsPanel, val);
}

void Settings::toggleConfirmScreen(bool val) {
    setActive(confirmPanel, val);
}

} // namespace game
