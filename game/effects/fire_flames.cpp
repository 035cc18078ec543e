/*
 * Drives two particle systems from one strength that eases toward the fire's current stage. The
 * settings recorded in start stay untouched, and apply scales from them each time, so repeated
 * scaling does not compound.
 */
#include "game/effects/fire_flames.h"

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/particles/particle_system.h"
#include "game/objectives/my_particle_system.h"

#include <algorithm>

namespace game {

void FireFlames::describe(engine::TypeBuilder<FireFlames>& t) {
    t.field("flames", &FireFlames::flames)
        .field("smoke", &FireFlames::smoke)
        .field("mediumStrength", &FireFlames::mediumStrength)
        .field("lowStrength", &FireFlames::lowStrength)
        .field("fadeSeconds", &FireFlames::fadeSeconds);
}

namespace {
bool shows(const engine::Object* stage) {
    return stage && stage->activeSelf();
}
} // namespace

void FireFlames::start() {
    // The settings must be recorded before the first apply, which overwrites those same fields.
    fire_ = getComponent<MyParticleSystem>();
    // The content's settings are the fire at full strength.
    if (flames) flames_ = {flames->rate, flames->startSize, flames->area};
    if (smoke) smoke_ = {smoke->rate, smoke->startSize, smoke->area};
    // Starting at the stage's own strength avoids a fade on the first frame.
    shown_ = stageStrength();
    apply(flames, flames_);
    apply(smoke, smoke_);
}

float FireFlames::stageStrength() const {
    // With no fire component the flames burn at full strength; with one, the strongest active
    // stage wins.
    if (!fire_) return 1.0f;
    if (shows(fire_->fireHigh)) return 1.0f;
    if (shows(fire_->fireMedium)) return mediumStrength;
    if (shows(fire_->fireLow)) return lowStrength;
    return 0.0f;
}

void FireFlames::update() {
    const float dt = engine().time().deltaTime;
    const float wanted = stageStrength();
    // With dt = 0.02 and fadeSeconds = 0.8 the step is 0.025, so falling from 1 to 0.6 takes about
    // 0.32 s.
    const float step = fadeSeconds > 0.0f ? dt / fadeSeconds : 1.0f;
    // The min and max stop the strength exactly at the wanted value.
    shown_ = wanted < shown_ ? std::max(wanted, shown_ - step) : std::min(wanted, shown_ + step);
    apply(flames, flames_);
    apply(smoke, smoke_);
}

void FireFlames::apply(engine::ParticleSystem* system, const Authored& full) const {
    if (!system) return;
    // Fewer flames, smaller and over a narrower front as the fire weakens; none once it is out
    // (those alive rise and fade on their own).
    system->emitting = shown_ > 0.01f;
    system->rate = full.rate * shown_;
    // At strength 0.5 the rate halves, but size falls only to 0.7.
    system->startSize = full.startSize * (0.4f + 0.6f * shown_);
    system->area = full.area * engine::Vec3{0.4f + 0.6f * shown_, 1.0f, 1.0f};
}

} // namespace game
