/*
 * Each update merges the held button with a latch into one spraying state, tilts the object by the
 * aim axis, then passes the state to the particles and the sound. The ops change only the latch,
 * so letting go of the button does not end a spray that was switched on.
 */
#include "game/objectives/water_spray.h"

#include "engine/audio/audio.h"
#include "engine/controls/controls.h"
#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/particles/particle_system.h"

#include <algorithm>

namespace game {

void WaterSpray::describe(engine::TypeBuilder<WaterSpray>& t) {
    t.required("part", &WaterSpray::part)
        .field("sound", &WaterSpray::sound)
        .field("button", &WaterSpray::button)
        .field("aimAxis", &WaterSpray::aimAxis)
        .field("pitch", &WaterSpray::pitch)
        .field("pitchRange", &WaterSpray::pitchRange);
    t.op("toggleSpray", &WaterSpray::toggleSpray)
        .op("sprayOn", &WaterSpray::sprayOn)
        .op("sprayOff", &WaterSpray::sprayOff);
}

// Reverses the tilt made in update: with pitch 15 and range 30, 30 degrees gives (30 - 15) / 30 =
// 0.5, while 60 gives 1.5 and is held to 1.
float WaterSpray::aimFor(float degrees) const {
    if (!(pitchRange > 0.0f)) return 0.0f; // a nozzle fixed at its pitch
    return std::clamp((degrees - pitch) / pitchRange, -1.0f, 1.0f);
}

void WaterSpray::toggleSpray() {
    on_ = !on_;
}

void WaterSpray::update() {
    const auto& controls = *engine().service<engine::Controls>();
    held_ = controls.isHeld(button);
    const float aim = std::clamp(controls.getAxis(aimAxis), -1.0f, 1.0f);
    // Negative turns about x raise the nozzle's forward axis.
    object().setLocalEulerAngles({-(pitch + aim * pitchRange), 0.0f, 0.0f});
    if (part)
        part->emitting = spraying();
    else
        engine().log().warning(object().path() + ": WaterSpray.part is not set");
    if (!sound) return;
    if (spraying() && !sound->isPlaying()) {
        sound->play();
        // Marks the sound as started here; a source that something else started is not stopped by
        // this component.
        sounding_ = true;
    } else if (!spraying() && sounding_) {
        sound->stop();
        sounding_ = false;
    }
}

void WaterSpray::onDisable() {
    // Taken off with the water running: the hiss stops with it.
    if (sound && sounding_) sound->stop();
    // on_ is kept, so a latched spray resumes with the first update after the component is enabled
    // again.
    sounding_ = false;
}

} // namespace game
