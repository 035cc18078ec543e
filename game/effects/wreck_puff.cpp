/*
 * Turns each WreckCleared event into one burst: the component moves its own object to the wreck's
 * position, then makes the linked particle systems emit.
 */
#include "game/effects/wreck_puff.h"

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/particles/particle_system.h"
#include "game/objectives/barrel_hit.h"

namespace game {

void WreckPuff::describe(engine::TypeBuilder<WreckPuff>& t) {
    t.field("dust", &WreckPuff::dust)
        .field("chunks", &WreckPuff::chunks)
        .field("dustCount", &WreckPuff::dustCount)
        .field("chunkCount", &WreckPuff::chunkCount);
}

void WreckPuff::awake() {
    wrecks_ = engine().events().subscribe<WreckCleared>([this](const WreckCleared& w) {
        object().setPosition(w.position);
        if (dust) dust->emit(dustCount);
        if (chunks) chunks->emit(chunkCount);
    });
}

void WreckPuff::onDestroy() {
    // The handler captures this, so the subscription must end with the component.
    wrecks_.cancel();
}

} // namespace game
