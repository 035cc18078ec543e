#pragma once
// The level's last word: a jingle when the complete screen comes up, a sting when the failed one
// does. It listens for the level's outcome, so it plays once per run whichever objective ended it;
// the sources should ignore the listener's pause, as those screens switch the listener off.

#include "engine/core/component.h"
#include "engine/core/events.h"

namespace engine {
class AudioSource;
}

namespace game {

class OutcomeSounds : public engine::Component {
    ENGINE_COMPONENT(OutcomeSounds)
public:
    engine::AudioSource* complete = nullptr;
    engine::AudioSource* fail = nullptr;

    void awake() override;
    void onDestroy() override;

    static void describe(engine::TypeBuilder<OutcomeSounds>& t);

private:
    engine::EventHub::Subscription outcomes_;
};

} // namespace game
