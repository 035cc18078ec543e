/*
 * Picks a sound for each level outcome it receives between awake and onDestroy.
 */
#include "game/effects/outcome_sounds.h"

#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "game/level/level_outcome.h"

namespace game {

void OutcomeSounds::describe(engine::TypeBuilder<OutcomeSounds>& t) {
    t.field("complete", &OutcomeSounds::complete).field("fail", &OutcomeSounds::fail);
}

void OutcomeSounds::awake() {
    outcomes_ = engine().events().subscribe<LevelOutcome>([this](const LevelOutcome& o) {
        // Every result other than Completed selects the fail source.
        engine::AudioSource* s = o.result == LevelOutcome::Result::Completed ? complete : fail;
        if (s) s->play();
    });
}

void OutcomeSounds::onDestroy() {
    // The handler captures this, so the subscription must not outlive the component.
    outcomes_.cancel();
}

} // namespace game
