#pragma once
// The goose's water spray: a particle system on the nozzle that sprays while the on-screen
// "Spray" button is held (or after a tap switched it on), aimed up and down with the "SprayAim"
// axis (-1 low, 0 level with the default pitch, 1 high). Its sound, when it has one, is heard
// for as long as it sprays.

#include "engine/core/component.h"

#include <string>

namespace engine {
class AudioSource;
class ParticleSystem;
} // namespace engine

namespace game {

class WaterSpray : public engine::Component {
    ENGINE_COMPONENT(WaterSpray)
public:
    engine::ParticleSystem* part = nullptr; ///< the nozzle's particles
    /// The hiss while spraying; started again whenever a clip that does not loop ran out.
    engine::AudioSource* sound = nullptr;
    std::string button = "Spray";
    std::string aimAxis = "SprayAim";
    float pitch = 15.0f;      ///< degrees above level at aim 0
    float pitchRange = 30.0f; ///< degrees added at aim 1, taken at aim -1

    bool spraying() const { return on_ || held_; }
    /// The aim axis value that points the nozzle `degrees` above level, held to the reach of
    /// the nozzle (pitch - pitchRange to pitch + pitchRange).
    float aimFor(float degrees) const;
    float lowestPitch() const { return pitch - pitchRange; }
    float highestPitch() const { return pitch + pitchRange; }

    void update() override;
    void onDisable() override;

    // Buttons.
    void toggleSpray();
    void sprayOn() { on_ = true; }
    void sprayOff() { on_ = false; }

    static void describe(engine::TypeBuilder<WaterSpray>& t);

private:
    bool on_ = false;
    bool held_ = false;
    bool sounding_ = false;
};

} // namespace game
