// Walkers on their paths: forward to the end and stop, reverse looping, random picks; arrival
// within minDistance, the straight turn at the target, and content that breaks the path.

#include "game/traffic/my_way_point.h"
#include "town_fixture.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

using game::MyWayPoint;
using towntest::TownTest;

// Four corners of a 2 x 2 square; a walker at speed 10 takes 10 frames of 0.02 s per side.
const std::vector<engine::Vec3> kSquare = {
    {0.0f, 0.0f, 0.0f}, {2.0f, 0.0f, 0.0f}, {2.0f, 0.0f, 2.0f}, {0.0f, 0.0f, 2.0f}};

class WalkerTest : public TownTest {
protected:
    MyWayPoint* walker = nullptr;
    engine::Object* path = nullptr;

    void walk(const std::vector<engine::Vec3>& points, const engine::Vec3& from,
              const std::function<void(MyWayPoint&)>& setUp) {
        load([&](engine::Scene& s) {
            path = &makePath(s, points);
            engine::Object& o = s.createObject("Walker");
            o.setPosition(from);
            walker = &o.addComponent<MyWayPoint>();
            walker->path = path;
            setUp(*walker);
        });
    }
    /// The waypoint indices the walker heads for, each change once, over `n` frames.
    std::vector<int> targets(int n) {
        std::vector<int> seen;
        for (int i = 0; i < n; ++i) {
            engine.tick(0.02f);
            if (seen.empty() || seen.back() != walker->num) seen.push_back(walker->num);
        }
        return seen;
    }
    engine::Vec3 where() const { return walker->object().position(); }
};

TEST_F(WalkerTest, ForwardWalkerVisitsEveryChildThenStopsWithOutsideOnce) {
    walk(kSquare, {0.0f, 0.0f, -2.0f}, [](MyWayPoint& w) {
        w.speed = 10.0f;
        w.minDistance = 0.5f;
    });
    std::vector<int> seen = targets(200);
    // Ends on 0 again: the walker clears go and resets num when it reaches the last child.
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3, 0}));
    EXPECT_EQ(count("log", "outside"), 1);
    EXPECT_FALSE(walker->go);
    const engine::Vec3 stoppedAt = where();
    EXPECT_LT(glm::length(stoppedAt - kSquare[3]), 0.5f + 1e-4f);
    frames(100);
    EXPECT_EQ(where(), stoppedAt);
    EXPECT_EQ(count("log", "outside"), 1);
}

TEST_F(WalkerTest, ReverseWalkerStartsAtTheLastChildAndLoops) {
    walk(kSquare, {0.0f, 0.0f, 3.0f}, [](MyWayPoint& w) {
        w.speed = 10.0f;
        w.minDistance = 0.5f;
        w.reverse = true;
    });
    std::vector<int> seen = targets(300);
    ASSERT_GE(seen.size(), 6u);
    seen.resize(6);
    EXPECT_EQ(seen, (std::vector<int>{3, 2, 1, 0, 3, 2}));
    EXPECT_TRUE(walker->go);
    EXPECT_EQ(count("log", "outside"), 0);
}

TEST_F(WalkerTest, RandomWalkerDrawsFromTheWaypointsListAndMayRepeat) {
    walk(kSquare, {0.0f, 0.0f, 0.0f}, [&](MyWayPoint& w) {
        w.speed = 10.0f;
        w.minDistance = 0.5f;
        w.rand = true;
        w.reverse = true; // random wins over reverse
        w.waypoints = {&path->child(0), &path->child(1)};
    });
    std::vector<int> picks;
    int last = -1;
    for (int i = 0; i < 2000; ++i) {
        engine.tick(0.02f);
        if (walker->num != last) picks.push_back(walker->num);
        last = walker->num;
    }
    // The walk begins at the last child, as a reverse walker's does; every later target is a
    // draw from the two entries of waypoints.
    ASSERT_GT(picks.size(), 5u);
    EXPECT_EQ(picks.front(), 3);
    for (std::size_t i = 1; i < picks.size(); ++i)
        EXPECT_TRUE(picks[i] == 0 || picks[i] == 1) << picks[i];
    EXPECT_NE(std::find(picks.begin(), picks.end(), 1), picks.end());
    EXPECT_EQ(count("log", "outside"), 0);
}

TEST_F(WalkerTest, RandomWalkerWithOneWaypointKeepsPickingItWithoutMoving) {
    walk(kSquare, kSquare[0], [&](MyWayPoint& w) {
        w.speed = 10.0f;
        w.minDistance = 0.5f;
        w.rand = true;
        w.waypoints = {&path->child(0)};
    });
    frames(50);
    EXPECT_EQ(walker->num, 0);
    EXPECT_TRUE(walker->go);
    EXPECT_EQ(where(), kSquare[0]);
}

TEST_F(WalkerTest, CoversSpeedTimesFrameTimeTowardTheTargetEachFrame) {
    walk({{10.0f, 0.0f, 0.0f}}, {0.0f, 0.0f, 0.0f}, [](MyWayPoint& w) { w.speed = 2.0f; });
    frames(1);
    EXPECT_NEAR(where().x, 0.04f, 1e-5f);
    frames(1);
    EXPECT_NEAR(where().x, 0.08f, 1e-5f);
    EXPECT_NEAR(where().y, 0.0f, 1e-6f);
    EXPECT_NEAR(where().z, 0.0f, 1e-6f);
}

TEST_F(WalkerTest, StartingWithinMinDistanceSwitchesTargetWithoutMovingThatFrame) {
    walk(kSquare, {0.3f, 0.0f, 0.0f}, [](MyWayPoint& w) {
        w.speed = 10.0f;
        w.minDistance = 0.5f;
    });
    frames(1);
    EXPECT_EQ(walker->num, 1);
    EXPECT_EQ(where(), engine::Vec3(0.3f, 0.0f, 0.0f));
    frames(1);
    EXPECT_GT(where().x, 0.3f);
}

TEST_F(WalkerTest, TurnsStraightAtATargetAboveAndBesideIt) {
    const engine::Vec3 target{3.0f, 4.0f, 0.0f};
    walk({target}, {0.0f, 0.0f, 0.0f}, [](MyWayPoint& w) { w.speed = 1.0f; });
    // A quarter turn away to begin with: the turn is immediate, not smoothed.
    walker->object().setEulerAngles({0.0f, 180.0f, 0.0f});
    frames(1);
    const engine::Vec3 toTarget = glm::normalize(target - where());
    EXPECT_NEAR(glm::dot(walker->object().forward(), toTarget), 1.0f, 1e-4f);
    EXPECT_NEAR(where().y, 0.02f * 0.8f, 1e-5f); // 4/5 of each step goes up
}

// The turn toward a target in every quarter and the awkward ones: straight behind (the yaw's
// half-angle pair vanishes), nearly behind, steeply up and down, straight up (the general turn).
// It must face the target with no roll, as a straight look-at with world up does, and be a unit
// rotation.
struct TurnCase {
    const char* name;
    engine::Vec3 target;
};
class WalkerTurnTest : public WalkerTest, public ::testing::WithParamInterface<TurnCase> {};

TEST_P(WalkerTurnTest, FacesTheTargetUprightAsALookAtDoes) {
    const engine::Vec3 target = GetParam().target;
    walk({target}, {0.0f, 0.0f, 0.0f}, [](MyWayPoint& w) { w.speed = 1.0f; });
    walker->object().setEulerAngles({10.0f, 200.0f, 30.0f});
    frames(1);
    const engine::Quat turned = walker->object().rotation();
    const engine::Quat expected = engine::lookRotation(glm::normalize(target), engine::kUp);
    // The same rotation up to sign.
    EXPECT_NEAR(std::abs(glm::dot(turned, expected)), 1.0f, 1e-5f);
    EXPECT_NEAR(glm::length(turned), 1.0f, 1e-6f);
    EXPECT_NEAR(glm::dot(walker->object().forward(), glm::normalize(target)), 1.0f, 1e-5f);
    // Upright: the right axis stays level.
    EXPECT_NEAR(walker->object().right().y, 0.0f, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(Directions, WalkerTurnTest,
                         ::testing::Values(TurnCase{"Ahead", {0.0f, 0.0f, 5.0f}},
                                           TurnCase{"Right", {5.0f, 0.0f, 0.0f}},
                                           TurnCase{"Left", {-5.0f, 0.0f, 0.0f}},
                                           TurnCase{"StraightBehind", {0.0f, 0.0f, -5.0f}},
                                           TurnCase{"NearlyBehindLeft", {-1e-3f, 0.0f, -5.0f}},
                                           TurnCase{"NearlyBehindRight", {1e-9f, 0.0f, -5.0f}},
                                           TurnCase{"BehindAndUp", {0.0f, 3.0f, -4.0f}},
                                           TurnCase{"AheadRightDown", {2.0f, -6.0f, 3.0f}},
                                           TurnCase{"SteeplyUp", {0.01f, 50.0f, 0.02f}},
                                           TurnCase{"StraightUp", {0.0f, 5.0f, 0.0f}},
                                           TurnCase{"StraightDown", {0.0f, -5.0f, 0.0f}},
                                           TurnCase{"FarAway", {3000.0f, 10.0f, -4000.0f}},
                                           TurnCase{"TinyStepNearlyBehind", {1e-11f, 0.0f, -2e-4f}},
                                           TurnCase{"TinyStepAside", {3e-4f, 1e-4f, 2e-4f}},
                                           TurnCase{"HugeOffset", {3e7f, 1e6f, -4e7f}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WalkerTest, FrozenGameTimeHoldsTheWalker) {
    walk({{10.0f, 0.0f, 0.0f}}, {0.0f, 0.0f, 0.0f}, [](MyWayPoint& w) { w.speed = 2.0f; });
    engine.time().timeScale = 0.0f;
    frames(10);
    EXPECT_EQ(where(), engine::Vec3(0.0f));
}

// Content that breaks the path: the walker says so once and stands, with no crash and no NaN.
struct BrokenCase {
    const char* name;
    int children; ///< -1: no path at all
    bool random;
    bool reverse;
    int picks; ///< entries in waypoints
    const char* says;
};

class BrokenWalkerTest : public WalkerTest, public ::testing::WithParamInterface<BrokenCase> {};

TEST_P(BrokenWalkerTest, WarnsOnceAndStands) {
    const BrokenCase& c = GetParam();
    std::vector<engine::Vec3> points;
    for (int i = 0; i < std::max(c.children, 0); ++i)
        points.push_back({static_cast<float>(i) * 3.0f, 0.0f, 5.0f});
    walk(points, {1.0f, 0.0f, 1.0f}, [&](MyWayPoint& w) {
        w.speed = 3.0f;
        w.minDistance = 0.5f;
        w.rand = c.random;
        w.reverse = c.reverse;
        if (c.children < 0) w.path = nullptr;
        for (int i = 0; i < c.picks; ++i)
            w.waypoints.push_back(&w.object());
    });
    frames(400);
    const std::vector<std::string> warnings = sink.texts("warn");
    ASSERT_EQ(warnings.size(), 1u) << ::testing::PrintToString(warnings);
    EXPECT_NE(warnings[0].find(c.says), std::string::npos) << warnings[0];
    const engine::Vec3 p = where();
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    const engine::Vec3 before = p;
    frames(10);
    EXPECT_EQ(where(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenWalkerTest,
    ::testing::Values(BrokenCase{"NoPath", -1, false, false, 0, "has no path"},
                      BrokenCase{"PathWithoutChildren", 0, false, false, 0, "no children"},
                      BrokenCase{"ReversePathWithoutChildren", 0, false, true, 0, "no children"},
                      BrokenCase{"RandomFromEmptyWaypoints", 2, true, false, 0, "empty waypoints"},
                      BrokenCase{"MoreWaypointsThanChildren", 1, true, false, 5,
                                 "a waypoint the path does not have"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
