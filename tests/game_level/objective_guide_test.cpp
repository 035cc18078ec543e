// The markers and the progress widget: what they point at and what they say at each stage of a
// level, read from small fixture levels.
#include "engine/physics/colliders.h"
#include "game/level/objective_guide.h"
#include "game/objectives/barrel_hit.h"
#include "game/objectives/check_points.h"
#include "game/objectives/destination_point.h"
#include "game/objectives/my_particle_system.h"
#include "level_scene.h"

#include <gtest/gtest.h>

namespace {

using game::GameConstants;
using Kind = game::CurrentObjective::Kind;
using level_test::LevelScene;

std::string testName() {
    return ::testing::UnitTest::GetInstance()->current_test_info()->name();
}

/// A level's fixture content, and the guide with its widgets.
class Guide : public ::testing::Test {
protected:
    LevelScene scene{testName()};
    game::ObjectiveGuide* guide = nullptr;
    engine::WorldMarkers* marks = nullptr;
    engine::Image* panel = nullptr;
    engine::Image* track = nullptr;
    engine::Image* bar = nullptr;
    engine::Label* text = nullptr;
    std::function<void(engine::Scene&, game::GamePlayManager&, engine::Object& level)> content;
    // Read by open, both to pick the level and to choose the root that content fills, so set it
    // first.
    int level = 1;

    // Builds the guide and its widgets as part of the scene load, then the level's content, so the
    // guide exists before any target does.
    void open() {
        scene.options.extra = [this](engine::Scene& s, game::GamePlayManager& gpm) {
            engine::Object& hud = s.createObject("Hud");
            marks = &s.createObject("Markers", &hud).addComponent<engine::WorldMarkers>();
            engine::Object& progress = s.createObject("Progress", &hud);
            panel = &progress.addComponent<engine::Image>();
            // This alpha and the track's 0.35 are the authored values the stage tests expect to
            // see again whenever there is an objective to show.
            panel->color.rgba.w = 0.8f;
            track = &s.createObject("Track", &progress).addComponent<engine::Image>();
            track->color.rgba.w = 0.35f;
            bar = &s.createObject("Bar", &progress).addComponent<engine::Image>();
            text = &s.createObject("Text", &progress).addComponent<engine::Label>();
            guide = &hud.addComponent<game::ObjectiveGuide>();
            guide->gpm = &gpm;
            guide->lm = gpm.lm;
            guide->markers = marks;
            guide->panel = panel;
            guide->track = track;
            guide->bar = bar;
            guide->text = text;
            if (content) content(s, gpm, *gpm.lm->levels[level - 1]);
        };
        scene.open(level);
        // LevelScene has already run two frames, the second of which starts the box and countdown;
        // one more lets the guide update on a level that is under way.
        scene.frame();
    }

    // Makes a tagged target with a box 1.2 high centred on its position, so one placed at y 0.6
    // has its top at 1.2. The marker height checks rely on that.
    static game::barrelHit& target(engine::Scene& s, engine::Object& level, const std::string& name,
                                   const std::string& tag, engine::Vec3 at) {
        engine::Object& o = s.createObject(name, &level);
        o.setTag(tag);
        o.setPosition(at);
        o.addComponent<engine::BoxCollider>().setSize({1.0f, 1.2f, 1.0f});
        return o.addComponent<game::barrelHit>();
    }
    game::barrelHit& hitOf(const std::string& path) const {
        return *scene.obj(path).getComponent<game::barrelHit>();
    }
};

TEST_F(Guide, MarksEveryTargetStillToDestroyNearestFirstButNoProp) {
    content = [](engine::Scene& s, game::GamePlayManager&, engine::Object& l) {
        // The goose starts at (10, 0, 2).
        target(s, l, "Far", "barrel", {40, 0.6f, 60});
        // Created after Far, so coming first in the marks proves they are sorted. On the ground it
        // is about 8.2 from the goose, against 65.3 for Far.
        target(s, l, "Near", "barrel", {12, 0.6f, 10});
        // At about 2.2 from the goose this is the closest object, so it would take first place if
        // props were marked.
        target(s, l, "Crate", "environment", {11, 0.4f, 4});
    };
    open();
    ASSERT_EQ(marks->marks().size(), 2u) << "the crate is decoration";
    const engine::Vec3 first = marks->marks()[0].position;
    EXPECT_FLOAT_EQ(first.x, 12.0f) << "the nearest first, for the edge arrow";
    EXPECT_FLOAT_EQ(first.z, 10.0f);
    // Above the barrel's top (0.6 + 0.6), clear by the marker's clearance, bobbing.
    EXPECT_GE(first.y, 1.2f + game::ObjectiveGuide::kClearance - 1e-4f);
    // The bob only lifts the marker: it moves between the clearance and the clearance plus kBob,
    // never below. The small tolerance is for float rounding.
    EXPECT_LE(first.y,
              1.2f + game::ObjectiveGuide::kClearance + game::ObjectiveGuide::kBob + 1e-4f);
    EXPECT_EQ(text->text(), "Barrels destroyed 0 / 2");
    EXPECT_FALSE(text->traced) << "the figure stays out of the trace";
}

// Follows a barrel and a car through being hit, counted, retagged and hidden. The marker goes as
// soon as a target counts, while the figure must not drop back when the object no longer looks
// like a target.
TEST_F(Guide, ACountedTargetLosesItsMarkerAndCountsUntilItIsGone) {
    content = [](engine::Scene& s, game::GamePlayManager&, engine::Object& l) {
        target(s, l, "Barrel", "barrel", {12, 0.6f, 10});
        target(s, l, "Car", "car", {20, 0.75f, 20});
    };
    // Level 2 mixes barrels and cars, so the text speaks of targets where level 1 says barrels.
    level = 2;
    open();
    ASSERT_EQ(marks->marks().size(), 2u);
    EXPECT_EQ(text->text(), "Targets destroyed 0 / 2");
    // Two of a car's three hits: still a target.
    hitOf("Levels/Level2/Car").totalCount = 2;
    hitOf("Levels/Level2/Barrel").oneTimeCheck = true;
    scene.frame();
    ASSERT_EQ(marks->marks().size(), 1u);
    // The mark left is the car's, at x 20; the barrel's went with its flag although the barrel is
    // still in the scene.
    EXPECT_FLOAT_EQ(marks->marks()[0].position.x, 20.0f);
    EXPECT_EQ(text->text(), "Targets destroyed 1 / 2");
    EXPECT_FLOAT_EQ(bar->fillAmount, 0.5f);
    // The third hit retags the car; blown up, the barrel is hidden: both still count.
    hitOf("Levels/Level2/Car").totalCount = 3;
    // With this tag the car can no longer be recognised as a target by tag, so its hit count or an
    // earlier record has to keep it in the total.
    scene.obj("Levels/Level2/Car").setTag("Untagged");
    scene.obj("Levels/Level2/Barrel").setActive(false);
    scene.frame();
    EXPECT_TRUE(marks->marks().empty());
    EXPECT_EQ(text->text(), "Targets destroyed 2 / 2");
    EXPECT_FLOAT_EQ(bar->fillAmount, 1.0f);
}

TEST_F(Guide, NothingToPointAtOnceTheLevelHasEnded) {
    content = [](engine::Scene& s, game::GamePlayManager&, engine::Object& l) {
        target(s, l, "Barrel", "barrel", {12, 0.6f, 10});
    };
    open();
    ASSERT_EQ(marks->marks().size(), 1u);
    scene.gpm().GameOver();
    // The guide updates its markers in a frame, so one has to pass after the level ends.
    scene.frame();
    EXPECT_TRUE(marks->marks().empty()) << "not under the failed screen";
}

TEST_F(Guide, FollowsTargetsDestroyedOrMadeAfterTheLevelOpened) {
    content = [](engine::Scene& s, game::GamePlayManager&, engine::Object& l) {
        target(s, l, "Near", "barrel", {12, 0.6f, 10});
        target(s, l, "Far", "barrel", {40, 0.6f, 60});
    };
    open();
    ASSERT_EQ(marks->marks().size(), 2u);
    // Gone from the scene between frames: no marker, no count, nothing read through it.
    scene.engine.destroyImmediate(scene.obj("Levels/Level1/Near"));
    scene.frame();
    ASSERT_EQ(marks->marks().size(), 1u);
    EXPECT_FLOAT_EQ(marks->marks()[0].position.x, 40.0f);
    // One barrel is left but the total stays 2, and the destroyed one is not taken for a hit,
    // since its flag was never set.
    EXPECT_EQ(text->text(), "Barrels destroyed 0 / 2");
    // One placed in the level later is a target like the rest.
    engine::Scene& s = *scene.engine.activeScene();
    // About 4.5 from the goose, so it must come ahead of Far at 65.3 even though it was made last.
    target(s, scene.obj("Levels/Level1"), "Late", "barrel", {14, 0.6f, 4});
    scene.frame();
    ASSERT_EQ(marks->marks().size(), 2u);
    EXPECT_FLOAT_EQ(marks->marks()[0].position.x, 14.0f) << "the new one is the nearest";
}

/// Level 7's stages, each switched on in turn, with barrels about that are not the stage's.
struct StageCase {
    const char* name;
    // Switches the opened level to the stage; the test runs one frame afterwards so the guide can
    // notice.
    std::function<void(LevelScene&)> stage;
    Kind kind;
    const char* target; ///< the one object marked ("" for none)
    const char* text;
    // Expected bar fill as a share from 0 to 1, compared within 1e-4.
    float fill;
};

class Stages : public Guide, public ::testing::WithParamInterface<StageCase> {};

// Builds fire, race and loading zone together in level 7 with just the fire on, lets the case
// switch to its stage, then compares the guide's objective with what the markers, text and bar
// show.
TEST_P(Stages, MarkTheStagesOwnTargetAndTellTheTruth) {
    const StageCase& c = GetParam();
    level = 7;
    content = [](engine::Scene& s, game::GamePlayManager& gpm, engine::Object& l) {
        // A decoy: level 7 has a barrel throughout, but no stage here may mark or count it.
        target(s, l, "Barrel", "barrel", {12, 0.6f, 10});
        engine::Object& fire = s.createObject("Fire", &l);
        fire.setPosition({0, 1.5f, 50});
        fire.addComponent<engine::BoxCollider>().setSize({7, 3, 1});
        auto& flames = fire.addComponent<game::MyParticleSystem>();
        flames.gpm = &gpm;
        flames.fireHigh = &s.createObject("High", &fire);
        flames.fireMedium = &s.createObject("Medium", &fire);
        flames.fireLow = &s.createObject("Low", &fire);
        // Of the three flames, High alone starts active, so the fire burns at full strength when
        // the level opens.
        flames.fireMedium->setActive(false);
        flames.fireLow->setActive(false);
        engine::Object& race = s.createObject("Race", &l);
        race.setActive(false);
        std::vector<game::CheckPoints*> flags;
        for (const char* name : {"Flag1", "Flag2", "Flag3", "Finish"}) {
            engine::Object& f = s.createObject(name, &race);
            f.setTag(std::string(name) == "Finish" ? "Finish" : "checkPoint");
            // Flag1 alone is active inside the hidden race, so switching the race on shows a
            // single flag to head for.
            f.setActive(std::string(name) == "Flag1");
            flags.push_back(&f.addComponent<game::CheckPoints>());
            flags.back()->gpm = &gpm;
        }
        // Links Flag1 to Flag2 to Flag3 to Finish and leaves Finish with no next one. Writing i +
        // 1 < size rather than subtracting from the unsigned size avoids wrapping round if the
        // list were empty.
        for (std::size_t i = 0; i + 1 < flags.size(); ++i)
            flags[i]->nextCheckPoint = &flags[i + 1]->object();
        engine::Object& zone = s.createObject("Basket", &l);
        zone.setTag("basket");
        zone.setActive(false);
        zone.addComponent<game::DestinationPoint>().gpm = &gpm;
        gpm.radialProgressBar = &s.createObject("Ring");
        // The ring starts hidden, which the guide reads as the goose being outside the zone.
        gpm.radialProgressBar->setActive(false);
        gpm.loadingBar = &s.createObject("Fill", gpm.radialProgressBar);
        gpm.loadingBar->addComponent<engine::Image>().fillAmount = 0.0f;
    };
    open();
    c.stage(scene);
    scene.frame();
    EXPECT_EQ(guide->objective().kind, c.kind);
    // Tests the first character, so an empty name means no marker is expected. That covers the gap
    // between stages and also the filling zone, which does have an objective.
    if (*c.target) {
        ASSERT_EQ(guide->objective().targets.size(), 1u);
        EXPECT_EQ(guide->objective().targets[0]->path(), std::string("Levels/Level7/") + c.target);
        EXPECT_EQ(marks->marks().size(), 1u);
    } else {
        EXPECT_TRUE(marks->marks().empty());
    }
    EXPECT_EQ(text->text(), c.text);
    EXPECT_NEAR(bar->fillAmount, c.fill, 1e-4f);
    // Hiding works through alpha, so the authored 0.8 has to come back once there is an objective
    // again.
    EXPECT_FLOAT_EQ(panel->color.rgba.w, c.kind == Kind::None ? 0.0f : 0.8f);
    EXPECT_FLOAT_EQ(track->color.rgba.w, c.kind == Kind::None ? 0.0f : 0.35f)
        << "between stages no empty track is left on screen";
}

// High is the one flame the fixture leaves burning, so switching it off puts the fire out. The
// report count stays at 0, so the flames, not the counter, tell that the fire is out.
void fireOut(LevelScene& s) {
    s.obj("Levels/Level7/Fire/High").setActive(false);
}

INSTANTIATE_TEST_SUITE_P(
    Level7, Stages,
    ::testing::Values(StageCase{"FireAtFullStrength", [](LevelScene&) {}, Kind::Fire, "Fire",
                                "Fire strength 100%", 1.0f},
                      // The fire goes out at the 101st report: 50 in, a shade over half is left.
                      StageCase{"FireHalfPutOut", [](LevelScene&) { GameConstants::hitCount = 50; },
                                Kind::Fire, "Fire", "Fire strength 51%", 51.0f / 101.0f},
                      // One report from going out it still burns: never a 0% fire.
                      StageCase{"FireNearlyOut",
                                [](LevelScene& s) {
                                    // One of 101 reports is left: 1 / 101 is about 0.0099, shown
                                    // as 1% and within 1e-4 of the expected 0.01.
                                    GameConstants::hitCount = 100;
                                    s.obj("Levels/Level7/Fire/High").setActive(false);
                                    // One flame must stay active here; with none the stage would
                                    // read as finished, as in the next case.
                                    s.obj("Levels/Level7/Fire/Low").setActive(true);
                                },
                                Kind::Fire, "Fire", "Fire strength 1%", 0.01f},
                      StageCase{"FireOutRaceNotYet", fireOut, Kind::None, "", "", 0.0f},
                      StageCase{"RaceFirstFlag",
                                [](LevelScene& s) {
                                    fireOut(s);
                                    // The finish counts as the fourth flag, hence 0 / 4 with three
                                    // flags before it.
                                    s.obj("Levels/Level7/Race").setActive(true);
                                },
                                Kind::Race, "Race/Flag1", "Flags passed 0 / 4", 0.0f},
                      StageCase{"RaceAtTheFinish",
                                [](LevelScene& s) {
                                    fireOut(s);
                                    s.obj("Levels/Level7/Race").setActive(true);
                                    s.obj("Levels/Level7/Race/Flag1").setActive(false);
                                    // Flag2 and Flag3 were never passed in this case, so the 3
                                    // comes from where the active flag stands in the chain: three
                                    // come before Finish, giving 3 / 4 = 0.75.
                                    s.obj("Levels/Level7/Race/Finish").setActive(true);
                                },
                                Kind::Race, "Race/Finish", "Flags passed 3 / 4", 0.75f},
                      StageCase{"ZoneOutside",
                                [](LevelScene& s) {
                                    fireOut(s);
                                    // The ring is still hidden, so the marker stands on the basket
                                    // and the load reads 0%.
                                    s.obj("Levels/Level7/Basket").setActive(true);
                                },
                                Kind::Zone, "Basket", "Garbage loaded 0%", 0.0f},
                      // Inside the zone the ring fills; no marker stands on it.
                      StageCase{"ZoneFilling",
                                [](LevelScene& s) {
                                    fireOut(s);
                                    s.obj("Levels/Level7/Basket").setActive(true);
                                    // Showing the ring is what puts the goose inside the zone as
                                    // far as the guide can tell; the load is then read from the
                                    // ring's fill, 0.4 giving 40%.
                                    s.obj("Ring").setActive(true);
                                    s.obj("Ring/Fill").getComponent<engine::Image>()->fillAmount =
                                        0.4f;
                                },
                                Kind::Zone, "", "Garbage loaded 40%", 0.4f}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
