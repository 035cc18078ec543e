#pragma once
// The wreck's last moment: when a blown-up target is cleared away, a puff of dust and a few
// chunks burst where it stood, so the bang heard then is also seen, and the smoke still rising
// from it does not simply cut out with it. Ours, for the eye only: it draws nothing from the
// game's random streams and touches no body.
//
// One puff serves the whole scene. Its particles live in the world, so moving the puff to the
// next wreck leaves the last one's dust where it was.

#include "engine/core/component.h"
#include "engine/core/events.h"

namespace engine {
class ParticleSystem;
}

namespace game {

class WreckPuff : public engine::Component {
    ENGINE_COMPONENT(WreckPuff)
public:
    engine::ParticleSystem* dust = nullptr;
    engine::ParticleSystem* chunks = nullptr;
    /// Particles each wreck gives off.
    int dustCount = 18;
    int chunkCount = 10;

    void awake() override;
    void onDestroy() override;

    static void describe(engine::TypeBuilder<WreckPuff>& t);

private:
    engine::EventHub::Subscription wrecks_;
};

} // namespace game
