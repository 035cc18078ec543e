#pragma once
// Town traffic: a vehicle tagged "Enemy" stops while the goose ("Player") or another vehicle
// ("Enemy") is in its trigger volume, and drives on 6 s after anything leaves the volume. The
// vehicle is driven by constant-motion movers on its object and its descendants; stopping and
// starting only disables and enables them. A vehicle with a horn sounds it when the goose steps
// into its path.
//
// The rival's "enemy" tag is a different tag: vehicles do not stop for the rival.
//
// StraightTraffic and StraightTram set a vehicle knocked over by a collision back on its wheels.

#include "engine/audio/audio.h"
#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "game/level/game_play_manager.h"

#include <string>

namespace game {

class Traffic : public engine::Component {
    ENGINE_COMPONENT(Traffic)
public:
    GamePlayManager* gpm = nullptr;
    /// The last object that stopped the vehicle; none until the first stop.
    engine::Ref<engine::Object> otherObj;
    /// Optional: sounded each time the goose stops the vehicle.
    engine::AudioSource* horn = nullptr;

    void onTriggerEnter(engine::Object& other) override;
    void onTriggerExit(engine::Object& other) override;
    /// Drives on, if something stopped the vehicle before (a delayed call by this name).
    void resumeMove();

    static void describe(engine::TypeBuilder<Traffic>& t) {
        t.field("gpm", &Traffic::gpm)
            .field("otherObj", &Traffic::otherObj)
            .field("horn", &Traffic::horn);
        t.op("resumeMove", &Traffic::resumeMove);
    }

private:
    static bool stopsTraffic(std::string_view tag) { return tag == "Player" || tag == "Enemy"; }
    /// Every mover on the vehicle and its active descendants.
    void setMoving(bool moving);
    /// The remembered object's tag when it was remembered: the object itself may be gone by the
    /// time the delayed restart runs.
    std::string otherTag_;
};

/// Keeps its object upright every frame: pitch and roll back to 0, the heading kept.
class StraightTraffic : public engine::Component {
    ENGINE_COMPONENT(StraightTraffic)
public:
    void update() override;
    static void describe(engine::TypeBuilder<StraightTraffic>&) {}

private:
    /// The rotation last read, exactly, and its yaw: a car going straight reads the same one
    /// every frame.
    engine::Quat read_{1.0f, 0.0f, 0.0f, 0.0f};
    float yaw_ = 0.0f;
    bool readOnce_ = false;
};

/// Holds the tram on its line: local rotation (0, 90, 0) every frame.
class StraightTram : public engine::Component {
    ENGINE_COMPONENT(StraightTram)
public:
    void update() override;
    static void describe(engine::TypeBuilder<StraightTram>&) {}
};

} // namespace game
