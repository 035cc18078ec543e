// What a frame shows: which renderers are drawn, how they group into instanced draws, and what
// the camera, the sun and the materials say. Small scenes built in code; no GL.

#include "engine/anim/animation.h"
#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/particles/particle_system.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/components.h"
#include "engine/render/draw_list.h"
#include "engine/render/model.h"
#include "tests/support/test_engine.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Each test hands the fixture a function that fills a scene, then open() loads that scene and
// gathers it into one shared draw list, which the assertions read. After changing an object, a
// test calls gatherScene again, and that refills the same list, so pointers and references taken
// from an earlier gather should not be used afterwards. The builder has to be assigned before
// open(), because it runs during the scene load. The JSON below is the model library the fixture
// parses, and expected part numbers, colours and angles come from its order and values.
const char* kModels = R"({
  "materials": {"wood": "#804020", "band": "#202020", "warning": {"color": "#ff0000", "glow": 1},
                "white": "#ffffff"},
  "models": {
    "barrel": {"slots": ["wood", "band"], "parts": [{"name": "body", "shapes": [{"shape": "box"}]}]},
    "water_drop": {"slots": ["white"], "parts": [{"name": "body", "shapes": [{"shape": "sphere"}]}]},
    "bird": {"slots": ["white"], "parts": [
      {"name": "body", "shapes": [{"shape": "box"}]},
      {"name": "wing", "pivot": [1, 0, 0], "shapes": [{"shape": "box", "position": [2, 0, 0]}]},
      {"name": "tip", "parent": "wing", "shapes": [{"shape": "box", "position": [3, 0, 0]}]}],
      "clips": {"Flap": {"wing": [[0, [0, 0, 0]], [0.5, [0, 0, 90]], [1, [0, 0, 0]]]}}}
  }})";

// Members are built in declaration order, and parts is constructed from library, so library must
// stay declared before it. build comes before engine and so outlives it, which keeps the function
// the registered scene calls alive for the engine's whole life.
class Gather : public ::testing::Test {
protected:
    // The scene callback captures the fixture and looks up build only when the scene loads. That
    // is why a test can replace build after this constructor has run.
    Gather() : library(load()), parts(library) {
        engine.types().add<engine::MeshRenderer>();
        engine.scenes().add("Test", [this](engine::Scene& s, std::vector<std::string>&) {
            build(s);
            return true;
        });
    }
    // Static because it runs in the constructor's initialiser list, before the fixture is
    // complete. It uses EXPECT rather than ASSERT, since a fatal gtest assertion returns without a
    // value and would not compile in a function that returns one.
    static engine::ModelLibrary load() {
        std::vector<std::string> errors;
        auto lib = engine::ModelLibrary::parse(kModels, "models.json", errors);
        EXPECT_TRUE(errors.empty());
        return lib;
    }
    // Returns the new object so that a caller can hide it, reach its renderer or add a body in the
    // same statement.
    engine::Object& add(engine::Scene& s, const std::string& name, const std::string& mesh,
                        engine::Vec3 at = {}, engine::Object* parent = nullptr) {
        engine::Object& o = s.createObject(name, parent);
        o.setLocalPosition(at);
        o.addComponent<engine::MeshRenderer>().mesh = mesh;
        return o;
    }
    // A failed load makes ASSERT_TRUE leave this function only. The calling test carries on with
    // an ungathered list, which is why several tests check group() for null before using it.
    void open() {
        ASSERT_TRUE(engine.loadSceneNow("Test"));
        gatherScene(engine, library, parts, list);
    }
    // Part ids run on from the model's first part in JSON order, so for "bird" 0 is the body, 1
    // the wing and 2 the tip. A group with no instances counts as absent and gives null. The model
    // must exist in kModels, because the result of find is dereferenced unchecked.
    const engine::DrawGroup* group(const std::string& model, int part = 0) const {
        const int id = parts.firstPart(*library.find(model)) + part;
        for (const auto& g : list.groups)
            if (g.partId == id && !g.instances.empty()) return &g;
        return nullptr;
    }
    std::function<void(engine::Scene&)> build = [](engine::Scene&) {};
    test_support::TestEngine engine;
    engine::ModelLibrary library;
    engine::PartTable parts;
    engine::DrawList list;
};

// Six objects make eight instances: five barrels of one part each, and one bird of three parts.
// Empty groups are left out of the count, so the list may hold them without failing the test.
TEST_F(Gather, OneGroupPerPartHoldsEveryVisibleRendererOfIt) {
    build = [this](engine::Scene& s) {
        for (int i = 0; i < 5; ++i)
            add(s, "Barrel" + std::to_string(i), "barrel", {float(i), 0, 0});
        add(s, "Bird", "bird");
    };
    open();
    ASSERT_NE(group("barrel"), nullptr);
    EXPECT_EQ(group("barrel")->instances.size(), 5u);
    EXPECT_EQ(group("bird", 2)->instances.size(), 1u);
    int nonEmpty = 0;
    for (const auto& g : list.groups)
        nonEmpty += g.instances.empty() ? 0 : 1;
    EXPECT_EQ(nonEmpty, 4); // barrel + three bird parts: draws grow with kinds, not objects
}

TEST_F(Gather, HiddenObjectsAndDisabledRenderersAreNotDrawn) {
    build = [this](engine::Scene& s) {
        add(s, "Shown", "barrel");
        add(s, "Inactive", "barrel").setActive(false);
        engine::Object& parent = s.createObject("Level2");
        // This barrel is itself active and its renderer enabled; it is hidden through its parent
        // alone.
        add(s, "UnderInactive", "barrel", {}, &parent);
        parent.setActive(false);
        add(s, "Disabled", "barrel").getComponent<engine::MeshRenderer>()->setEnabled(false);
    };
    open();
    ASSERT_NE(group("barrel"), nullptr);
    EXPECT_EQ(group("barrel")->instances.size(), 1u);

    // Activating the level shows its content on the next frame's gather.
    engine.findObject("Level2")->setActive(true);
    gatherScene(engine, library, parts, list);
    // The two are Shown and UnderInactive. Inactive and Disabled stay out, since switching on
    // Level2 touches neither.
    EXPECT_EQ(group("barrel")->instances.size(), 2u);
}

// Casters and non-casters alternate in creation order, so instances merely appended in that order
// would put A first and fail.
TEST_F(Gather, ShadowCastersComeFirstSoTheShadowPassDrawsAPrefix) {
    build = [this](engine::Scene& s) {
        add(s, "A", "barrel").getComponent<engine::MeshRenderer>()->castShadows = false;
        add(s, "B", "barrel", {1, 0, 0});
        add(s, "C", "barrel", {2, 0, 0}).getComponent<engine::MeshRenderer>()->castShadows = false;
        add(s, "D", "barrel", {3, 0, 0});
    };
    open();
    const engine::DrawGroup* g = group("barrel");
    ASSERT_NE(g, nullptr);
    // Fatal on purpose: the next lines index instances 0 and 1, which need two casters to exist.
    ASSERT_EQ(g->casterCount, 2u);
    // Column 3 of a glm matrix is the translation, so x tells the barrels apart: B is at 1 and D
    // at 3. Sorting leaves the order among the casters themselves free.
    std::vector<float> casters = {g->instances[0].world[3].x, g->instances[1].world[3].x};
    std::sort(casters.begin(), casters.end());
    EXPECT_EQ(casters, (std::vector<float>{1, 3}));
}

TEST_F(Gather, MaterialsOverrideSlotsInOrderAndEmptyNamesKeepTheModelsOwn) {
    build = [this](engine::Scene& s) { add(s, "Obstacle", "barrel"); };
    open();
    // Looks the group up afresh on each call, so it reads the latest gather. The fourth value is
    // the glow: "warning" has glow 1 and gives 255, while "wood" names none and gives 0.
    auto colour = [&](int slot) {
        const auto& c = group("barrel")->instances[0].colors[slot];
        return std::vector<int>{c[0], c[1], c[2], c[3]};
    };
    EXPECT_EQ(colour(0), (std::vector<int>{0x80, 0x40, 0x20, 0}));

    auto* r = engine.findObject("Obstacle")->getComponent<engine::MeshRenderer>();
    // A copy, so it still holds the earlier name after setMaterial changes the renderer.
    const std::string own = r->material();
    r->setMaterial("warning"); // the blink
    gatherScene(engine, library, parts, list);
    EXPECT_EQ(colour(0), (std::vector<int>{255, 0, 0, 255}));
    // A single material replaces slot 0 alone; slot 1 still shows the model's "band".
    EXPECT_EQ(colour(1), (std::vector<int>{0x20, 0x20, 0x20, 0}));

    r->setMaterial(own); // and back
    gatherScene(engine, library, parts, list);
    EXPECT_EQ(colour(0), (std::vector<int>{0x80, 0x40, 0x20, 0}));

    // Names match slots by position, so the empty first entry is needed to reach slot 1 while slot
    // 0 keeps "wood".
    r->setMaterials({"", "warning"});
    gatherScene(engine, library, parts, list);
    EXPECT_EQ(colour(0), (std::vector<int>{0x80, 0x40, 0x20, 0}));
    EXPECT_EQ(colour(1), (std::vector<int>{255, 0, 0, 255}));
}

TEST_F(Gather, ATurnedPartSwingsAboutItsPivotAndCarriesItsChildren) {
    build = [this](engine::Scene& s) { add(s, "Bird", "bird", {10, 0, 0}); };
    open();
    auto* r = engine.findObject("Bird")->getComponent<engine::MeshRenderer>();
    r->setPartRotation("wing", engine::angleAxis(90.0f, engine::kForward));
    gatherScene(engine, library, parts, list);
    // Points are given in the model's unturned space. The wing's pivot at x = 1 on a bird standing
    // at x = 10 therefore lands at 11.
    auto moved = [&](int part, engine::Vec3 local) {
        return engine::Vec3(group("bird", part)->instances[0].world * engine::Vec4(local, 1.0f));
    };
    // The pivot stays put; a point a metre beyond it swings up.
    const engine::Vec3 pivot = moved(1, {1, 0, 0});
    EXPECT_NEAR(pivot.x, 11.0f, 1e-5f);
    EXPECT_NEAR(pivot.y, 0.0f, 1e-5f);
    // The tip has no turn of its own. Its point (2, 0, 0) lies one unit past the wing's pivot, and
    // the wing's 90 degrees carry that unit from x to y, giving (11, 1, 0).
    const engine::Vec3 tip = moved(2, {2, 0, 0});
    EXPECT_NEAR(tip.x, 11.0f, 1e-5f);
    EXPECT_NEAR(tip.y, 1.0f, 1e-5f);
    // The body does not turn.
    EXPECT_NEAR(moved(0, {2, 0, 0}).y, 0.0f, 1e-5f);
}

TEST_F(Gather, TheFirstLiveCameraAndSunSetTheViewAndShadows) {
    build = [](engine::Scene& s) {
        engine::Object& off = s.createObject("Off Camera");
        off.addComponent<engine::Camera>().fieldOfView = 30.0f;
        // Created first but inactive, so it must be passed over; if it were used, the field of
        // view would read 30 instead of 50.
        off.setActive(false);
        engine::Object& cam = s.createObject("Main Camera");
        cam.setLocalPosition({0, 6, -10});
        cam.addComponent<engine::Camera>().fieldOfView = 50.0f;
        engine::Object& sun = s.createObject("Sun");
        sun.setLocalEulerAngles({90, 0, 0});
        sun.addComponent<engine::DirectionalLight>().setShadows(engine::LightShadows::None);
    };
    open();
    EXPECT_TRUE(list.view.fromScene);
    EXPECT_EQ(list.view.fieldOfView, 50.0f);
    EXPECT_EQ(list.view.position, engine::Vec3(0, 6, -10));
    EXPECT_NEAR(list.sun.direction.y, -1.0f, 1e-5f); // pitched 90 degrees: straight down
    EXPECT_FALSE(list.sun.shadows);
}

TEST_F(Gather, AnUnknownModelIsReportedAndDrawsNothing) {
    // The misspelling is deliberate: no model in kModels has this name.
    build = [this](engine::Scene& s) { add(s, "Typo", "barel"); };
    open();
    EXPECT_EQ(list.unknownModels, (std::vector<std::string>{"barel"}));
    EXPECT_EQ(list.instanceCount(), 0u);
}

// The heights 0, 5 and 9 identify Crate, Rock and Sign after gathering, since instances carry no
// names. The steps are recorded by hand, so the poses being blended are known exactly.
TEST_F(Gather, BetweenStepsABodyIsDrawnPartWayAndAMovedOneWhereItIs) {
    build = [this](engine::Scene& s) {
        engine::Object& crate = add(s, "Crate", "barrel", {0, 0, 0});
        crate.addComponent<engine::RigidBody>().setUseGravity(false);
        engine::Object& rock = add(s, "Rock", "barrel", {0, 5, 0});
        rock.addComponent<engine::RigidBody>().setUseGravity(false);
        add(s, "Sign", "barrel", {0, 9, 0}); // no body: never blended
    };
    open();
    engine::MotionHistory motion;
    engine::Object& crate = *engine.findObject("Crate");
    engine::Object& rock = *engine.findObject("Rock");
    // The first record holds the starting poses and the second the poses after the move; the
    // fraction given to gatherScene runs from one to the other.
    motion.recordStep(engine);
    crate.setLocalPosition({2, 0, 0}); // as a physics step would move it
    rock.setLocalPosition({2, 5, 0});
    motion.recordStep(engine);
    // Rock now stands at 4 while its last recorded pose is 2. That mismatch marks it as moved
    // since the step, so it is drawn at 4 and not blended between 0 and 2.
    rock.setLocalPosition({4, 5, 0}); // moved by code after the step
    engine.findObject("Sign")->setLocalPosition({4, 9, 0});

    gatherScene(engine, library, parts, list, &motion, 0.25f);
    // With y first in the pair, sorting puts the barrels in the order Crate, Rock, Sign.
    std::vector<std::pair<float, float>> at; // (y, x) of each drawn barrel
    for (const auto& inst : group("barrel")->instances)
        at.emplace_back(inst.world[3].y, inst.world[3].x);
    std::sort(at.begin(), at.end());
    ASSERT_EQ(at.size(), 3u);
    EXPECT_NEAR(at[0].second, 0.5f, 1e-5f); // a quarter of the way from 0 to 2
    EXPECT_NEAR(at[1].second, 4.0f, 1e-5f);
    EXPECT_NEAR(at[2].second, 4.0f, 1e-5f);

    gatherScene(engine, library, parts, list, &motion, 1.0f);
    float x = 0;
    // Only Crate is below y = 1. At fraction 1 it has reached its last recorded pose, x = 2.
    for (const auto& inst : group("barrel")->instances)
        if (inst.world[3].y < 1) x = inst.world[3].x;
    EXPECT_NEAR(x, 2.0f, 1e-5f);
}

// A body at rest, turned and off the grid, is drawn as it stands, to the bit, whatever the
// fraction of the step: the shadow map keeps what did not move, and a pose that changed in its
// last bits frame by frame would be drawn again every frame.
TEST_F(Gather, ABodyAtRestIsDrawnAsItStandsAtEveryFractionOfAStep) {
    build = [this](engine::Scene& s) {
        engine::Object& crate = add(s, "Crate", "barrel", {12.37f, 0.41f, -33.9f});
        crate.setLocalEulerAngles({3, 40.1f, 7});
        crate.addComponent<engine::RigidBody>().setUseGravity(false);
    };
    open();
    // Copied, not referenced, because the gathers below refill the list. It was gathered without
    // any motion history, so it is the plain pose to compare with.
    const glm::mat4 still = group("barrel")->instances.at(0).world;
    engine::MotionHistory motion;
    motion.recordStep(engine);
    // The second record without a move makes both recorded poses equal, which is what being at
    // rest means here.
    motion.recordStep(engine);
    for (const float fraction : {0.0f, 0.13f, 0.5f, 0.77f, 0.9f, 1.0f}) {
        gatherScene(engine, library, parts, list, &motion, fraction);
        // Compared exactly on purpose. Blending two equal poses can still round differently from
        // one fraction to the next, and a tolerance would hide that.
        EXPECT_TRUE(group("barrel")->instances.at(0).world == still) << "at " << fraction;
    }
}

TEST_F(Gather, ThePlayingClipTurnsItsPartsAndCodesTurnsGoOnTop) {
    build = [this](engine::Scene& s) {
        engine::Object& bird = add(s, "Bird", "bird", {10, 0, 0});
        auto& clips = bird.addComponent<engine::ClipPlayer>();
        clips.clipNames = {"Flap", "Idle"};
        // Lengths pair with names by index. Flap lasts 2 here while its keys in kModels run from 0
        // to 1, so key times are fractions of the clip: time 0.5 is fraction 0.25, half-way to the
        // 90 degree key, or 45 degrees.
        clips.clipLengths = {2.0f, 1.0f};
    };
    open();
    auto* clips = engine.findObject("Bird")->getComponent<engine::ClipPlayer>();
    // Gathers on each call, so the clip time or turn must be set before calling it. The point it
    // follows is one unit beyond the wing's pivot, so its height is the sine of the wing's angle.
    auto pivotPlusOne = [&]() {
        gatherScene(engine, library, parts, list);
        return engine::Vec3(group("bird", 1)->instances[0].world * engine::Vec4(2, 0, 0, 1));
    };
    ASSERT_TRUE(clips->play("Flap"));
    clips->clip("Flap")->time = 0.5f; // a quarter through: half-way up
    EXPECT_NEAR(pivotPlusOne().y, std::sin(glm::radians(45.0f)), 1e-4f);
    clips->clip("Flap")->time = 1.0f; // half-way: straight up
    EXPECT_NEAR(pivotPlusOne().y, 1.0f, 1e-4f);

    // A clip the model has no keys for leaves the parts at rest.
    ASSERT_TRUE(clips->play("Idle"));
    EXPECT_NEAR(pivotPlusOne().y, 0.0f, 1e-5f);

    // Code's own turn adds to the clip's.
    clips->play("Flap");
    clips->clip("Flap")->time = 0.5f;
    engine.findObject("Bird")->getComponent<engine::MeshRenderer>()->setPartRotation(
        "wing", engine::angleAxis(45.0f, engine::kForward));
    // 45 degrees from the clip and 45 from code make 90, so the point stands straight above the
    // pivot.
    EXPECT_NEAR(pivotPlusOne().y, 1.0f, 1e-4f);
}

TEST_F(Gather, EveryLiveParticleIsADropWhereItIsAndNoneWhenHidden) {
    build = [](engine::Scene& s) {
        engine::Object& nozzle = s.createObject("Nozzle");
        nozzle.setLocalPosition({1, 2, 3});
        auto& spray = nozzle.addComponent<engine::ParticleSystem>();
        // With its own emission off, the three particles come from emit(3) alone.
        spray.emitting = false;
        spray.collision = false;
    };
    open();
    auto* spray = engine.findObject("Nozzle")->getComponent<engine::ParticleSystem>();
    spray->emit(3);
    spray->simulate(0.1f);
    gatherScene(engine, library, parts, list);
    ASSERT_NE(group("water_drop"), nullptr);
    // Refers into the list, so it must not be used after the gather that follows the nozzle being
    // hidden.
    const auto& drops = group("water_drop")->instances;
    ASSERT_EQ(drops.size(), 3u);
    for (std::size_t i = 0; i < drops.size(); ++i)
        EXPECT_EQ(engine::Vec3(drops[i].world[3]), spray->particles()[i].position);
    EXPECT_EQ(group("water_drop")->casterCount, 0u);

    engine.findObject("Nozzle")->setActive(false);
    gatherScene(engine, library, parts, list);
    EXPECT_EQ(group("water_drop"), nullptr);
}

// An effect's particles are billboards: grown and faded by their age, over the picture or added
// to it by their look, and none once their object is switched off.
TEST_F(Gather, AnEffectsParticlesAreBillboardsSizedAndColouredByTheirAge) {
    build = [](engine::Scene& s) {
        for (const char* name : {"Smoke", "Fire"}) {
            engine::Object& o = s.createObject(name);
            // Switched off before the particle system is added, so its settings are in place by
            // the time activation sets off the burst.
            o.setActive(false);
            auto& p = o.addComponent<engine::ParticleSystem>();
            p.emitting = false;
            p.collision = false;
            p.speed = 0.0f;
            p.lifetime = 2.0f;
            p.burst = 2;
            p.startSize = 1.0f;
            p.endSize = 5.0f;
            p.startColor.rgba = {1.0f, 1.0f, 1.0f, 1.0f};
            p.endColor.rgba = {0.0f, 0.0f, 0.0f, 0.0f};
            // The look picks the list: "alpha" particles go to blended and "additive" ones to
            // added.
            p.look = std::string(name) == "Smoke" ? "alpha" : "additive";
        }
    };
    open();
    EXPECT_TRUE(list.blended.empty());
    EXPECT_TRUE(list.added.empty());
    engine.findObject("Smoke")->setActive(true); // the burst
    engine.findObject("Fire")->setActive(true);
    engine.findObject("Smoke")->getComponent<engine::ParticleSystem>()->simulate(0.5f);
    engine.findObject("Fire")->getComponent<engine::ParticleSystem>()->simulate(1.5f);
    gatherScene(engine, library, parts, list);
    ASSERT_EQ(list.blended.size(), 2u);
    ASSERT_EQ(list.added.size(), 2u);
    // Age 0.5 of a 2 second life is 0.25, so the size is 1 + 0.25 * 4 = 2, and the alpha 0.75 *
    // 255 = 191.25 is stored as 191.
    EXPECT_FLOAT_EQ(list.blended[0].size, 2.0f); // a quarter of its life
    EXPECT_EQ(list.blended[0].color[3], 191);
    EXPECT_FLOAT_EQ(list.added[0].size, 4.0f); // three quarters
    // At 0.75 of its life red has faded to 0.25, and 0.25 * 255 = 63.75 gives 64, so channels are
    // rounded to nearest rather than cut off.
    EXPECT_EQ(list.added[0].color[0], 64);
    EXPECT_EQ(group("water_drop"), nullptr) << "effects draw no drops";
    engine.findObject("Smoke")->setActive(false);
    gatherScene(engine, library, parts, list);
    EXPECT_TRUE(list.blended.empty());
}

TEST_F(Gather, TheCamerasShakeMovesThePictureNotTheCamera) {
    build = [](engine::Scene& s) {
        engine::Object& cam = s.createObject("Main Camera");
        cam.setLocalPosition({0, 6, -10});
        cam.addComponent<engine::Camera>();
    };
    open();
    engine::Object& cam = *engine.findObject("Main Camera");
    auto* camera = cam.getComponent<engine::Camera>();
    camera->shakeOffset = {0.2f, -0.1f, 0.0f};
    camera->shakeAngles = {0.0f, 2.0f, 0.0f};
    gatherScene(engine, library, parts, list);
    // The shake offset is added to the object's position: 0 + 0.2, 6 - 0.1 and -10 + 0.
    EXPECT_EQ(list.view.position, engine::Vec3(0.2f, 5.9f, -10.0f));
    // Multiplying by the inverse of the camera's own rotation leaves just the shake, whose angle
    // must be the 2 degrees set above.
    EXPECT_NEAR(glm::angle(list.view.rotation * glm::inverse(cam.rotation())), glm::radians(2.0f),
                1e-4f);
    EXPECT_EQ(cam.position(), engine::Vec3(0, 6, -10)) << "the camera object never moves";
}

} // namespace
