#include "game/traffic/my_way_point.h"

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "game/level/game_play_manager.h"

#include <string>

namespace game {

void MyWayPoint::describe(engine::TypeBuilder<MyWayPoint>& t) {
    t.field("waypoints", &MyWayPoint::waypoints)
        .field("path", &MyWayPoint::path)
        .field("gpm", &MyWayPoint::gpm)
        .field("num", &MyWayPoint::num)
        .field("minDistance", &MyWayPoint::minDistance)
        .field("speed", &MyWayPoint::speed)
        .field("rand", &MyWayPoint::rand)
        .field("go", &MyWayPoint::go)
        .field("reverse", &MyWayPoint::reverse);
    t.op("Move", &MyWayPoint::Move);
    t.check([](engine::ContentView& c) {
        if (!c.given("path")) {
            c.problem("path", "a walker needs a path object whose children are its waypoints");
            return;
        }
        const int children = c.childCountOf("path");
        if (children == 0)
            c.problem("path", "the path object has no children, so there is nothing to walk to");
        if (c.boolField("rand", false)) {
            const int picks = c.arrayLength("waypoints");
            if (picks == 0)
                c.problem("waypoints", "a random walker draws from \"waypoints\", which is empty");
            else if (children >= 0 && picks > children)
                c.problem("waypoints", "holds " + std::to_string(picks) +
                                           " entries but the path has only " +
                                           std::to_string(children) + " children to pick");
        }
    });
}

void MyWayPoint::start() {
    const engine::Object* p = path.get();
    const std::size_t children = p ? p->childCount() : 0;
    num = reverse ? static_cast<int>(children) - 1 : 0;
}

bool MyWayPoint::broken(const engine::Object* p, std::size_t children) {
    const char* why = nullptr;
    if (!p)
        why = path.isSet() ? "has lost its path" : "has no path";
    else if (children == 0)
        why = "has a path with no children";
    else if (num < 0 || static_cast<std::size_t>(num) >= children)
        why = "walks to a waypoint the path does not have";
    if (!why) return false;
    if (!warned_) {
        warned_ = true;
        engine().log().warning("MyWayPoint on " + object().path() + " " + why + "; it stands");
    }
    return true;
}

void MyWayPoint::update() {
    if (!go) return;
    const engine::Object* p = path.get();
    const std::size_t children = p ? p->childCount() : 0;
    if (broken(p, children)) return;
    const engine::Vec3 target = p->child(static_cast<std::size_t>(num)).position();
    const engine::Vec3 from = object().position();
    const float distance = glm::length(target - from);
    if (distance > minDistance) {
        stepToward(target, from, distance);
        return;
    }
    pickNext(children);
}

void MyWayPoint::pickNext(std::size_t children) {
    const int count = static_cast<int>(children);
    if (rand) {
        // A pick past the path's children (content that breaks the invariant) is caught by
        // broken() on the next frame.
        const int picks = static_cast<int>(waypoints.size());
        if (picks == 0) {
            if (!warned_) {
                warned_ = true;
                engine().log().warning("MyWayPoint on " + object().path() +
                                       " picks at random from empty waypoints; it stands");
            }
            go = false;
            return;
        }
        num = engine().random().range(0, picks);
    } else if (reverse) {
        num = num == 0 ? count - 1 : num - 1;
    } else if (num + 1 == count) {
        log("outside");
        go = false;
        num = 0;
    } else {
        num += 1;
    }
}

void MyWayPoint::Move() {
    const engine::Object* p = path.get();
    if (!p || num < 0 || static_cast<std::size_t>(num) >= p->childCount()) return;
    const engine::Vec3 target = p->child(static_cast<std::size_t>(num)).position();
    const engine::Vec3 from = object().position();
    stepToward(target, from, glm::length(target - from));
}

void MyWayPoint::stepToward(const engine::Vec3& target, const engine::Vec3& from, float distance) {
    // Standing on the target (possible only with a negative arrival radius): no direction to
    // turn to or step along.
    if (distance <= 1e-6f) return;
    // Straight at the target, world up as the up: the new forward is the direction itself.
    const engine::Vec3 forward = (target - from) / distance;
    engine::Object& self = object();
    self.setRotation(engine::lookRotation(forward, engine::kUp));
    self.setPosition(from + forward * (speed * engine().time().deltaTime));
}

} // namespace game
