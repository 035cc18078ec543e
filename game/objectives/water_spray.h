#pragma once
// The goose's water spray: a particle system on the nozzle that sprays while the on-screen
// "Spray" button is held (or after a tap switched it on), aimed up and down with the "SprayAim"
// axis (-1 low, 0 level with the default pitch, 1 high).

#include "engine/core/component.h"

#include <string>

namespace engine {
class ParticleSystem;
}

namespace game {

class WaterSpray : public engine::Component {
    ENGINE_COMPONENT(WaterSpray)
public:
    engine::ParticleSystem* part = nullptr; ///< the nozzle's particles
    std::string button = "Spray";
    std::string aimAxis = "SprayAim";
    float pitch = 15.0f;      ///< degrees above level at aim 0
    float pitchRange = 30.0f; ///< degrees added at aim 1, taken at aim -1

    bool spraying() const { return on_ || held_; }

    void update() override;

    // Buttons.
    void toggleSpray();
    void sprayOn() { on_ = true; }
    void sprayOff() { on_ = false; }

    static void describe(engine::TypeBuilder<WaterSpray>& t);

private:
    bool on_ = false;
    bool held_ = false;
};

} // namespace game
