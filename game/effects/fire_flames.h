#pragma once
// A fire's flames and smoke: particles that flicker and rise off the burning front, as strong as
// the fire is. The fire steps down (high, medium, low, out) as the water strikes it; the flames
// follow each step over most of a second, thinning, shrinking and narrowing, and when the fire
// is out the last of them rise away. It only reads which stage the fire shows: the count, the
// stages and the water's reports stay the fire's own.

#include "engine/base/math.h"
#include "engine/core/component.h"

namespace engine {
class ParticleSystem;
} // namespace engine

namespace game {

class MyParticleSystem;

class FireFlames : public engine::Component {
    ENGINE_COMPONENT(FireFlames)
public:
    engine::ParticleSystem* flames = nullptr;
    engine::ParticleSystem* smoke = nullptr;
    /// How strong the fire burns at its medium and low stages (high is 1, out is 0).
    float mediumStrength = 0.6f;
    float lowStrength = 0.3f;
    /// Game seconds the flames take to follow a step of the fire.
    float fadeSeconds = 0.8f;

    void start() override;
    void update() override;
    /// The strength the flames show now, 0 to 1.
    float strength() const { return shown_; }
    /// The strength of the stage the fire is at.
    float stageStrength() const;

    static void describe(engine::TypeBuilder<FireFlames>& t);

private:
    struct Authored {
        float rate = 0.0f;
        float startSize = 0.0f;
        engine::Vec3 area{0.0f};
    };
    void apply(engine::ParticleSystem* system, const Authored& full) const;

    const MyParticleSystem* fire_ = nullptr;
    Authored flames_;
    Authored smoke_;
    float shown_ = 1.0f;
};

} // namespace game
