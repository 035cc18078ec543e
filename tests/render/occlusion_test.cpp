// Keeping the goose in sight: what stands on the line from the camera to its focus is thinned
// out, easing over a fifth of a second; what stands aside, lies flat, is right by the focus or
// belongs to it never is. A small street built in code; no GL.

#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/render/components.h"
#include "engine/render/draw_list.h"
#include "engine/render/model.h"
#include "engine/render/occlusion.h"
#include "tests/support/test_engine.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

const char* kModels = R"({
  "materials": {"grey": "#808080"},
  "models": {
    "box": {"slots": ["grey"], "parts": [{"name": "body", "shapes": [{"shape": "box"}]},
                                         {"name": "lid", "shapes": [{"shape": "box",
                                          "position": [0, 0.5, 0], "size": [1, 0.1, 1]}]}]}
  }})";

using Fader = engine::OcclusionFader;

class Occlusion : public ::testing::Test {
protected:
    Occlusion() : library(load()), parts(library) {
        engine.scenes().add("Street", [this](engine::Scene& s, std::vector<std::string>&) {
            build(s);
            return true;
        });
    }
    static engine::ModelLibrary load() {
        std::vector<std::string> errors;
        auto lib = engine::ModelLibrary::parse(kModels, "models.json", errors);
        EXPECT_TRUE(errors.empty());
        return lib;
    }
    engine::Object& box(engine::Scene& s, const std::string& name, engine::Vec3 at,
                        engine::Vec3 scale = engine::Vec3(1.0f), engine::Object* parent = nullptr) {
        engine::Object& o = s.createObject(name, parent);
        o.setLocalPosition(at);
        auto& r = o.addComponent<engine::MeshRenderer>();
        r.mesh = "box";
        r.scale = scale;
        return o;
    }
    /// The camera 10 m behind and 3 m above the goose, which stands at the origin; a crate
    /// half-way between them, one off to the side, the ground, a barrel just in front of the
    /// goose and the goose's own tail feathers reaching back toward the camera.
    void build(engine::Scene& s) {
        box(s, "Ground", {0, -0.05f, 0}, {60, 0.1f, 60});
        engine::Object& goose = box(s, "Goose", {0, 0.5f, 0});
        box(s, "Tail", {0, 0.3f, -2.0f}, {0.3f, 1.0f, 3.0f}, &goose);
        box(s, "InTheWay", {0, 1.5f, -5});
        box(s, "Aside", {4, 1.5f, -5});
        box(s, "ByTheGoose", {0, 0.6f, -0.4f}, {1, 1, 0.2f});
        engine::Object& cam = s.createObject("Main Camera");
        cam.setLocalPosition({0, 3.5f, -10});
        cam.lookAt({0, 0.5f, 0});
        cam.addComponent<engine::Camera>().focus = &goose;
    }
    void open() { ASSERT_TRUE(engine.loadSceneNow("Street")); }
    void frame(double now) {
        gatherScene(engine, library, parts, list);
        fader.update(list, now);
    }
    float fade(const std::string& name) const {
        const engine::Object* o = engine.findObject(name);
        EXPECT_NE(o, nullptr) << name;
        return fader.fadeOf(o);
    }
    /// The fade every instance of an object carries to the GPU (255: drawn whole).
    std::vector<int> instanceFades(const std::string& name) const {
        const engine::Object* o = engine.findObject(name);
        EXPECT_NE(o, nullptr) << name;
        std::vector<int> out;
        for (const auto& g : list.groups)
            for (const auto& inst : g.instances)
                if (inst.owner < list.renderers.size() && list.renderers[inst.owner].object == o)
                    out.push_back(inst.fade);
        return out;
    }
    engine::Camera& camera() {
        return *engine.findObject("Main Camera")->getComponent<engine::Camera>();
    }

    test_support::TestEngine engine;
    engine::ModelLibrary library;
    engine::PartTable parts;
    engine::DrawList list;
    Fader fader;
};

TEST_F(Occlusion, OnlyWhatStandsOnTheSightLineIsThinnedOut) {
    open();
    frame(0.0);
    EXPECT_TRUE(list.view.hasFocus);
    struct Case {
        const char* name;
        float share;
    };
    const Case cases[] = {
        {"InTheWay", Fader::kFadedShare},
        {"Aside", 1.0f},
        {"Ground", 1.0f},
        {"ByTheGoose", 1.0f},
        {"Goose", 1.0f},
        {"Goose/Tail", 1.0f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(fade(c.name), c.share) << c.name;
    EXPECT_EQ(fader.fadedCount(), 1u);
    // Both parts of the crate carry the fade; the rest is drawn whole.
    const int faded = int(Fader::kFadedShare * 255.0f + 0.5f);
    EXPECT_EQ(instanceFades("InTheWay"), (std::vector<int>{faded, faded}));
    EXPECT_EQ(instanceFades("Aside"), (std::vector<int>{255, 255}));
    EXPECT_EQ(instanceFades("Goose"), (std::vector<int>{255, 255}));
}

// The renderer draws a group's faded instances in one run with a shader of their own, and the
// shadow pass draws its casters as a prefix: both must hold after the fade.
TEST_F(Occlusion, AGroupsFadedInstancesLieTogetherAndItsCastersStayInFront) {
    open();
    auto noShadow = [&](const std::string& name) {
        engine.findObject(name)->getComponent<engine::MeshRenderer>()->castShadows = false;
    };
    engine::Scene& s = *engine.activeScene();
    box(s, "HighInTheWay", {0, 2.6f, -7});
    box(s, "Behind", {-4, 1.5f, -5});
    noShadow("HighInTheWay");
    noShadow("Aside");
    noShadow("Behind");
    frame(0.0);
    EXPECT_FLOAT_EQ(fade("HighInTheWay"), Fader::kFadedShare);
    const int body = parts.firstPart(*library.find("box"));
    const engine::DrawGroup* group = nullptr;
    for (const auto& g : list.groups)
        if (g.partId == body) group = &g;
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->casterCount, 5u); // ground, goose, tail, crate, barrel
    EXPECT_EQ(group->fadedCount, 2u);
    for (std::size_t i = 0; i < group->instances.size(); ++i) {
        const engine::PartInstance& inst = group->instances[i];
        const engine::Object* o = list.renderers[inst.owner].object;
        const bool inRun = i >= group->fadedFirst && i < group->fadedFirst + group->fadedCount;
        EXPECT_EQ(inst.fade != 255, inRun) << o->name();
        EXPECT_EQ(o->getComponent<engine::MeshRenderer>()->castShadows, i < group->casterCount)
            << o->name();
    }
}

TEST_F(Occlusion, FadesEaseOverAFifthOfASecondOfRealTime) {
    open();
    frame(0.0); // the first frame takes the fade at once
    engine::Object& crate = *engine.findObject("InTheWay");
    engine::Object& aside = *engine.findObject("Aside");
    const float rate = (1.0f - Fader::kFadedShare) / Fader::kFadeSeconds;

    // The crate moves out of the line and the other one into it.
    crate.setLocalPosition({-4, 1.5f, -5});
    aside.setLocalPosition({0, 1.5f, -5});
    frame(0.05);
    EXPECT_NEAR(fade("InTheWay"), Fader::kFadedShare + 0.05f * rate, 1e-4f);
    EXPECT_NEAR(fade("Aside"), 1.0f - 0.05f * rate, 1e-4f);
    frame(0.10);
    EXPECT_NEAR(fade("InTheWay"), Fader::kFadedShare + 0.10f * rate, 1e-4f);
    frame(0.25);
    EXPECT_FLOAT_EQ(fade("InTheWay"), 1.0f);
    EXPECT_FLOAT_EQ(fade("Aside"), Fader::kFadedShare);
    EXPECT_EQ(instanceFades("InTheWay"), (std::vector<int>{255, 255}));
    EXPECT_EQ(fader.fadedCount(), 1u); // back to whole: forgotten

    // A frame drawn long after the last one (a screenshot) shows the fades as they stand.
    aside.setLocalPosition({4, 1.5f, -5});
    frame(5.0);
    EXPECT_FLOAT_EQ(fade("Aside"), 1.0f);
    EXPECT_EQ(fader.fadedCount(), 0u);
}

TEST_F(Occlusion, AFocusPointServesWhenNoObjectIsSetAndNoFocusFadesNothing) {
    open();
    camera().focus = nullptr;
    camera().focusPoint = engine::Vec3(8, 0.5f, 0); // past the side crate
    frame(0.0);
    EXPECT_FLOAT_EQ(fade("Aside"), Fader::kFadedShare);
    EXPECT_FLOAT_EQ(fade("InTheWay"), 1.0f);

    // The goose owns no part of the line now: its tail, on the line to a point behind it, fades.
    camera().focusPoint = engine::Vec3(0, -0.5f, 3.0f);
    frame(1.0);
    EXPECT_FLOAT_EQ(fade("Goose/Tail"), Fader::kFadedShare);

    camera().focusPoint.reset();
    frame(2.0);
    EXPECT_FALSE(list.view.hasFocus);
    EXPECT_EQ(fader.fadedCount(), 0u);

    // A focus object that was destroyed reads as no focus.
    camera().focus = engine.findObject("Goose");
    engine.destroyImmediate(*engine.findObject("Goose"));
    frame(3.0);
    EXPECT_FALSE(list.view.hasFocus);
    EXPECT_EQ(fader.fadedCount(), 0u);
}

TEST_F(Occlusion, AFadedObjectThatIsHiddenIsForgotten) {
    open();
    frame(0.0);
    ASSERT_EQ(fader.fadedCount(), 1u);
    engine.findObject("InTheWay")->setActive(false);
    frame(0.02);
    EXPECT_EQ(fader.fadedCount(), 0u);
    engine.findObject("InTheWay")->setActive(true);
    frame(0.04); // comes back whole and thins out again from there
    EXPECT_NEAR(fade("InTheWay"), 1.0f - 0.02f * (1.0f - Fader::kFadedShare) / Fader::kFadeSeconds,
                1e-4f);
}

// The sight line is tested against each renderer's world box: it follows the object's turn and
// the renderer's own stretch, and what lies flat is never in the way.
TEST_F(Occlusion, ARenderersBoxFollowsItsTurnAndStretchAndFlatThingsCannotBlock) {
    open();
    engine::Scene& s = *engine.activeScene();
    engine::Object& wall = box(s, "Wall", {10, 1, 0}, {4, 2, 0.5f});
    wall.setLocalEulerAngles({0, 90, 0});
    box(s, "Kerb", {-10, 0.1f, 0}, {6, 0.2f, 0.3f});
    frame(0.0);
    auto bounds = [&](const std::string& name) {
        for (const auto& r : list.renderers)
            if (r.object == engine.findObject(name)) return r;
        ADD_FAILURE() << name;
        return engine::RendererBounds{};
    };
    // The model's own box reaches from -0.5 to 0.55 in y (its lid).
    const engine::RendererBounds w = bounds("Wall");
    EXPECT_NEAR(w.min.x, 10 - 0.25f, 1e-4f);
    EXPECT_NEAR(w.max.x, 10 + 0.25f, 1e-4f);
    EXPECT_NEAR(w.min.z, -2, 1e-4f);
    EXPECT_NEAR(w.max.z, 2, 1e-4f);
    EXPECT_NEAR(w.min.y, 0, 1e-4f);
    EXPECT_NEAR(w.max.y, 2.1f, 1e-4f);
    EXPECT_TRUE(w.canBlockSight);
    EXPECT_FALSE(bounds("Kerb").canBlockSight);
    EXPECT_FALSE(bounds("Ground").canBlockSight);
    EXPECT_TRUE(bounds("Goose").canBlockSight);
}

TEST(SegmentHitsBox, EndsInsideCrossingGrazingAndMissing) {
    struct Case {
        const char* name;
        engine::Vec3 a, b;
        bool hits;
    };
    const engine::Vec3 min(-1, -1, -1), max(1, 1, 1);
    const Case cases[] = {
        {"through", {-5, 0, 0}, {5, 0, 0}, true},
        {"starts inside", {0, 0, 0}, {5, 5, 5}, true},
        {"stops short", {-5, 0, 0}, {-1.5f, 0, 0}, false},
        {"passes above", {-5, 1.5f, 0}, {5, 1.5f, 0}, false},
        {"parallel outside", {2, -5, 0}, {2, 5, 0}, false},
        {"diagonal clips a corner", {-1.5f, 0.3f, 0}, {-0.3f, 1.5f, 0}, true},
        {"diagonal misses a corner", {-1.5f, 0.7f, 0}, {-0.7f, 1.5f, 0}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(engine::segmentHitsBox(c.a, c.b, min, max), c.hits) << c.name;
}

} // namespace
