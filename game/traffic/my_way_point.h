#pragma once
// A pedestrian (or anything else) walking a path of waypoints: the children of `path`, in order.
//
// Forward walkers go from the first child to the last and stop there for good; reverse walkers
// loop from the last child down to the first and around again; random walkers jump to a child
// drawn from the length of `waypoints`, without end.

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "game/level/game_play_manager.h"

#include <vector>

namespace game {

class MyWayPoint : public engine::Component {
    ENGINE_COMPONENT(MyWayPoint)
public:
    /// Only its length counts: the range of random picks.
    std::vector<engine::Object*> waypoints;
    /// Its children are the waypoints; the first child is index 0.
    engine::Ref<engine::Object> path;
    GamePlayManager* gpm = nullptr;
    /// The child of `path` walked to now.
    int num = 0;
    /// Arrival radius, world units.
    float minDistance = 0.0f;
    /// World units per second.
    float speed = 0.0f;
    bool rand = false;
    /// Walks only while set; a forward walker clears it at the end of its path.
    bool go = true;
    bool reverse = false;

    void start() override;
    void update() override;
    /// Turns straight at the current waypoint and steps toward it.
    void Move();

    static void describe(engine::TypeBuilder<MyWayPoint>& t);

private:
    /// The walker has a waypoint to go to: a path, and its current child on it. Inline: every
    /// walker asks every frame.
    bool walkable(const engine::Object* p, std::size_t children) const {
        return p && num >= 0 && static_cast<std::size_t>(num) < children;
    }
    /// Why the path cannot be walked (no path, no children, a waypoint it does not have): said
    /// once, then the walker stands.
    void warnBroken(const engine::Object* p, std::size_t children);
    void pickNext(std::size_t children);
    void stepToward(const engine::Vec3& target, const engine::Vec3& from, float distance);
    bool warned_ = false;
};

} // namespace game
