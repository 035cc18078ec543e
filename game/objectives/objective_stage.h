#pragma once
// One step of a level's flow between objectives: once the object it watches has been seen
// active and then goes inactive (a fire's last flame, a passed finish marker, the objective box
// closed) or, with nothing to watch, once the level runs, it waits `delay` seconds and then hands
// over to the next objective: gives the goose its body and controls back if asked, switches the
// next objective's content on and the finished one's off, and tells the player in the objective
// box what to do now. Each stage acts once.

#include "engine/core/component.h"

#include <string>
#include <vector>

namespace engine {
class Object;
}

namespace game {

class GamePlayManager;

class ObjectiveStage : public engine::Component {
    ENGINE_COMPONENT(ObjectiveStage)
public:
    GamePlayManager* gpm = nullptr;
    /// What ends the previous step when it goes inactive; empty: the stage starts with the level.
    engine::Object* watch = nullptr;
    float delay = 0.0f;
    /// The objective box text for the next step; empty shows nothing.
    std::string text;
    std::vector<engine::Object*> activate;
    std::vector<engine::Object*> deactivate;
    /// Makes the goose's body dynamic again and shows the goose and the controls (after a
    /// scripted scene that held it).
    bool releasePlayer = false;

    bool fired() const { return fired_; }

    void update() override;
    /// Reached as a delayed call by name.
    void advance();

    static void describe(engine::TypeBuilder<ObjectiveStage>& t);

private:
    bool armed_ = false;
    bool fired_ = false;
};

} // namespace game
