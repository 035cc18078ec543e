#include "game/traffic/my_way_point.h"

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "game/level/game_play_manager.h"

#include <cmath>
#include <string>

namespace game {

namespace {

/// The turn that faces along offset `d` (length `distance`, direction `forward`), in unnormalised
/// form. In this file, so it is worked out in registers on its way to setRotation.
engine::Quat facing(const engine::Vec3& d, float distance, const engine::Vec3& forward) {
    // Straight at the target, world up as the up: a yaw about up after a pitch about right, no
    // roll, as engine::lookRotation turns. Each half-angle pair comes unnormalised from the
    // offset itself, (1 + cos, sin) of the full angle, and setRotation normalises the product:
    // one square root besides the distance, no division, for the thousands of walkers a frame.
    const float h = std::sqrt(d.x * d.x + d.z * d.z);
    // Straight up or down, or an offset so short or long that the unnormalised products could
    // leave the float range: the general turn.
    if (!(h > 1e-4f * distance) || !(distance > 1e-3f && distance < 1e6f))
        return engine::lookRotation(forward, engine::kUp);
    float cy = h + d.z;
    float sy = d.x;
    // Straight behind (to float precision, as the general turn sees it): half a turn about up;
    // the pair above vanishes there.
    if (d.z < 0.0f && std::abs(d.x) <= 1e-6f * h) {
        cy = 0.0f;
        sy = std::copysign(1.0f, d.x);
    }
    const float cx = distance + h;
    const float sx = -d.y;
    return engine::Quat{cy * cx, cy * sx, sy * cx, -sy * sx};
}

} // namespace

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

void MyWayPoint::warnBroken(const engine::Object* p, std::size_t children) {
    if (warned_) return;
    warned_ = true;
    const char* why = !p              ? (path.isSet() ? "has lost its path" : "has no path")
                      : children == 0 ? "has a path with no children"
                                      : "walks to a waypoint the path does not have";
    engine().log().warning("MyWayPoint on " + object().path() + " " + why + "; it stands");
}

void MyWayPoint::update() {
    if (!go) return;
    const engine::Object* p = path.get();
    const std::size_t children = p ? p->childCount() : 0;
    if (!walkable(p, children)) {
        warnBroken(p, children);
        return;
    }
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
        // walkable() on the next frame.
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
    const engine::Vec3 d = target - from;
    const engine::Vec3 forward = d / distance;
    engine::Object& self = object();
    self.setRotation(facing(d, distance, forward));
    self.setPosition(from + forward * (speed * engine().time().deltaTime));
}

} // namespace game
