// Pictures, drawn by Mesa's software rasteriser in a hidden window (no display needed):
//  - moments of the game compared with committed pictures (tests/data/screenshots);
//  - small scenes built here, checked for what a player should see: a shadow darkens the
//    ground behind a wall, the goose's part of the screen is goose-coloured.
// After a deliberate change to the look, run scripts/update-screenshots.sh and look at the
// pictures it writes before committing them.

#include "app/bot.h"
#include "app/session.h"
#include "engine/anim/animation.h"
#include "engine/base/log.h"
#include "engine/controls/controls_feed.h"
#include "engine/core/engine.h"
#include "engine/particles/particle_system.h"
#include "engine/register.h"
#include "engine/render/components.h"
#include "engine/render/model_check.h"
#include "engine/render/render_system.h"
#include "engine/render/window_platform.h"
#include "game/state/game_constants.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_engine.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define PONDRAGE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PONDRAGE_ASAN 1
#endif
#endif

#ifdef PONDRAGE_ASAN
// The GL driver, loaded and unloaded by SDL, leaves allocations behind that the leak checker
// can no longer name; the rest of the sanitizer's checks stay on for this program.
extern "C" int __lsan_is_turned_off() {
    return 1;
}
#endif

namespace {

const std::filesystem::path kShots = std::filesystem::path(PONDRAGE_TEST_DATA) / "screenshots";
constexpr int kWidth = 480;
constexpr int kHeight = 270;

bool updating() {
    const char* v = std::getenv("PONDRAGE_UPDATE_SCREENSHOTS");
    return v && *v == '1';
}

void offscreenIfNoDisplay() {
    if (!engine::Window::displayAvailable()) setenv("SDL_VIDEODRIVER", "offscreen", 0);
}

struct Difference {
    /// Channels (of r, g, b) further apart than the threshold, as a share of all.
    double changedShare = 0.0;
    double meanDifference = 0.0;
};

Difference compare(const engine::RgbaImage& a, const engine::RgbaImage& b, int threshold = 24) {
    Difference d;
    if (a.width != b.width || a.height != b.height) {
        d.changedShare = 1.0;
        return d;
    }
    std::size_t changed = 0, channels = 0;
    double sum = 0.0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i) {
        if (i % 4 == 3) continue;
        const int diff = std::abs(int(a.pixels[i]) - int(b.pixels[i]));
        changed += diff > threshold ? 1 : 0;
        sum += diff;
        ++channels;
    }
    d.changedShare = double(changed) / double(channels);
    d.meanDifference = sum / double(channels);
    return d;
}

/// Compares with the committed picture (or writes it, when updating).
void expectLooksLike(const engine::RgbaImage& shot, const std::string& name) {
    ASSERT_FALSE(shot.empty());
    const auto file = kShots / (name + ".png");
    std::string error;
    if (updating()) {
        ASSERT_TRUE(engine::writePng(file, shot, error)) << error;
        return;
    }
    const engine::RgbaImage reference = engine::readPng(file, error);
    ASSERT_FALSE(reference.empty()) << error << " (run scripts/update-screenshots.sh)";
    const Difference d = compare(shot, reference);
    // Turning shadows off changes a few percent of the channels; a small shift of anything on
    // screen changes some tenths of a percent. Allow less than either.
    if (d.changedShare > 0.001 || d.meanDifference > 0.6) {
        const auto actual = std::filesystem::temp_directory_path() / (name + "-actual.png");
        engine::writePng(actual, shot, error);
        ADD_FAILURE() << name << ": " << d.changedShare * 100 << "% of channels differ (mean "
                      << d.meanDifference << "); this run's picture is in " << actual.string()
                      << ". After a deliberate change: scripts/update-screenshots.sh";
    }
}

/// Level 1 played by the bot in a hidden window, up to the first frame where `until` holds
/// (and `extra` frames more), then pictured from the game's camera or, with `follow`, from
/// just behind the goose so the action fills the picture.
engine::RgbaImage gameShot(const std::function<bool(engine::Engine&)>& until, int extra,
                           bool follow, const char* subject = "Goose") {
    offscreenIfNoDisplay();
    test_support::TempDir dir("pondrage-shots");
    pondrage::SessionOptions o;
    o.prefsFile = dir.path() / "prefs.json";
    o.analyticsFile = dir.path() / "analytics.jsonl";
    o.screenshotFrame = 1u << 30; // a hidden window that draws only when asked
    o.windowConfig.width = kWidth;
    o.windowConfig.height = kHeight;
    pondrage::Session session(o);
    std::string error;
    EXPECT_TRUE(session.init(error)) << error;
    engine::Engine& e = session.engine();
    e.log().setChannelEnabled("ui", false);
    game::GameConstants::activeLevel = 1;
    EXPECT_TRUE(session.open("GamePlay"));
    engine::ControlsFeed feed(e);
    pondrage::BotSettings settings;
    settings.firstLevel = settings.lastLevel = 1;
    pondrage::Bot bot(e, feed, settings, e.randomStream("bot"));
    int after = -1;
    while (after < extra && e.time().frameCount < 60 * 120) {
        if (!bot.step()) break;
        session.frame();
        if (after >= 0 || until(e)) ++after;
    }
    EXPECT_EQ(after, extra) << "the moment never came";
    auto* rs = e.service<engine::RenderSystem>();
    if (follow) {
        engine::Object* goose = e.findObject("Goose");
        engine::Object* target = e.findObject(subject);
        engine::Object* cam = e.findObject("Main Camera");
        EXPECT_TRUE(goose && target && cam);
        if (goose && target && cam) {
            // From behind the goose, looking past it at the subject.
            const engine::Vec3 at = target->position();
            engine::Vec3 back = goose->position() - at;
            back.y = 0;
            back = glm::length(back) > 0.5f ? glm::normalize(back) : -goose->forward();
            cam->setPosition(at + back * 7.0f + engine::Vec3(1.5f, 3.0f, 0));
            cam->lookAt(at + engine::Vec3(0, 0.8f, 0));
        }
    }
    rs->renderOffscreen(e, kWidth, kHeight);
    return rs->capture();
}

TEST(GameLooks, Level1Start) {
    expectLooksLike(gameShot([](engine::Engine&) { return true; }, 30, false), "level1_start");
}

TEST(GameLooks, GooseRamsABarrel) {
    expectLooksLike(
        gameShot([](engine::Engine&) { return game::GameConstants::hitCount >= 1; }, 2, true),
        "goose_rams_barrel");
}

// The rammed barrel blows up three seconds after the hit (the bot rams Barrel1 first).
TEST(GameLooks, TheBarrelExplodes) {
    expectLooksLike(gameShot(
                        [](engine::Engine& e) {
                            engine::Object* boom = e.findObject("Levels/Level1/Barrel1/Boom");
                            return boom && boom->activeInHierarchy();
                        },
                        6, true, "Levels/Level1/Barrel1"),
                    "barrel_explosion");
}

// ---- Small scenes built here ----

class LookTest : public ::testing::Test {
protected:
    void SetUp() override {
        offscreenIfNoDisplay();
        engine::registerEngineTypes(engine.types());
        std::vector<std::string> errors;
        auto& rs = engine.addSubsystem(std::make_unique<engine::RenderSystem>(engine.log()));
        rs.setModels(
            engine::ModelLibrary::load(engine::modelsFilePath(PONDRAGE_CONTENT_DIR), errors));
        ASSERT_TRUE(errors.empty()) << errors[0];
        engine::WindowConfig window;
        window.width = kWidth;
        window.height = kHeight;
        window.hidden = true;
        engine::Window::Failure failure{};
        std::string error;
        auto platform = engine::WindowPlatform::open(engine.log(), window, error, failure);
        ASSERT_TRUE(platform) << error;
        ASSERT_TRUE(rs.open(platform->window(), {}, error)) << error;
        // The engine's platform outlasts its subsystems: the window outlives the renderer.
        engine.setPlatform(std::move(platform));
        render = &rs;
        engine.scenes().add("Look", [this](engine::Scene& s, std::vector<std::string>&) {
            build(s);
            return true;
        });
    }
    engine::Object& model(engine::Scene& s, const std::string& name, const std::string& mesh,
                          engine::Vec3 at, engine::Vec3 euler = {}) {
        engine::Object& o = s.createObject(name);
        o.setLocalPosition(at);
        o.setLocalEulerAngles(euler);
        o.addComponent<engine::MeshRenderer>().mesh = mesh;
        return o;
    }
    /// One puff of smoke that hangs where it is put, at its size and colour, for as long as a
    /// test looks at it; a puff made hidden shows once its object is switched on.
    engine::Object& stillPuff(engine::Scene& s, const std::string& name, engine::Vec3 at,
                              float size, engine::Vec4 color, bool shown = true) {
        engine::Object& o = s.createObject(name);
        o.setLocalPosition(at);
        o.setActive(shown);
        auto& p = o.addComponent<engine::ParticleSystem>();
        p.emitting = false;
        p.collision = false;
        p.look = "alpha";
        p.burst = 1;
        p.lifetime = 100.0f;
        p.speed = 0.0f;
        p.gravityModifier = 0.0f;
        p.startSize = p.endSize = size;
        p.startColor.rgba = p.endColor.rgba = color;
        return o;
    }
    /// Ground, sun and a camera looking at the origin from the sunny side.
    void stage(engine::Scene& s) {
        model(s, "Ground", "ground", {0, 0, 0}).getComponent<engine::MeshRenderer>()->castShadows =
            false;
        engine::Object& sun = s.createObject("Sun");
        sun.setLocalEulerAngles({50, -30, 0});
        sun.addComponent<engine::DirectionalLight>();
        engine::Object& cam = s.createObject("Camera");
        cam.setLocalPosition({2.4f, 1.5f, -3.0f});
        cam.lookAt({0, 0.4f, 0});
        cam.addComponent<engine::Camera>().fieldOfView = 45.0f;
    }
    engine::RgbaImage shoot() {
        if (!engine.activeScene()) {
            EXPECT_TRUE(engine.loadSceneNow("Look"));
        }
        render->renderOffscreen(engine, kWidth, kHeight);
        return render->capture();
    }
    /// Where a world point lands in the picture, in pixels from the top left.
    engine::Vec2 onScreen(engine::Vec3 world) const {
        const glm::vec4 clip =
            engine::viewProjection(render->drawList().view, float(kWidth) / float(kHeight)) *
            glm::vec4(world, 1.0f);
        return {(clip.x / clip.w * 0.5f + 0.5f) * kWidth,
                (0.5f - clip.y / clip.w * 0.5f) * kHeight};
    }
    static float brightness(const engine::RgbaImage& img, engine::Vec2 at, int radius = 2) {
        double sum = 0;
        int n = 0;
        for (int y = int(at.y) - radius; y <= int(at.y) + radius; ++y)
            for (int x = int(at.x) - radius; x <= int(at.x) + radius; ++x) {
                if (x < 0 || y < 0 || x >= img.width || y >= img.height) continue;
                const auto* p = &img.pixels[(std::size_t(y) * img.width + x) * 4];
                sum += 0.3 * p[0] + 0.59 * p[1] + 0.11 * p[2];
                ++n;
            }
        return n ? float(sum / n) : 0.0f;
    }
    void setShadows(bool on) {
        engine.findObjectOfType<engine::DirectionalLight>()->setShadows(
            on ? engine::LightShadows::Soft : engine::LightShadows::None);
    }

    test_support::TestEngine engine;
    engine::RenderSystem* render = nullptr;
    std::function<void(engine::Scene&)> build;
};

TEST_F(LookTest, APostsShadowDarkensTheGroundBehindItAndOnlyThere) {
    const engine::Vec3 post(-0.8f, 0, -1.0f);
    build = [&](engine::Scene& s) {
        stage(s);
        engine::Object& o = model(s, "Post", "wall", post + engine::Vec3(0, 1.0f, 0));
        o.getComponent<engine::MeshRenderer>()->scale = {0.3f, 2.0f, 0.3f};
    };
    shoot();
    // The ground where the sun's ray past the post's middle lands lies in its shadow; the
    // ground in front of the camera does not.
    const engine::Vec3 d = render->drawList().sun.direction;
    const float h = 1.2f / -d.y;
    const engine::Vec3 shaded(post.x + d.x * h, 0, post.z + d.z * h);
    const engine::Vec3 open(1.2f, 0, 0.8f);

    setShadows(true);
    const engine::RgbaImage on = shoot();
    setShadows(false);
    const engine::RgbaImage off = shoot();
    const float shadedOn = brightness(on, onScreen({shaded.x, 0, shaded.z}));
    const float shadedOff = brightness(off, onScreen({shaded.x, 0, shaded.z}));
    EXPECT_LT(shadedOn, shadedOff * 0.8f) << "the shadow should darken the ground";
    EXPECT_GT(shadedOn, shadedOff * 0.3f) << "a shadow is lit by the sky, never black";
    EXPECT_NEAR(brightness(on, onScreen(open)), brightness(off, onScreen(open)), 2.0f)
        << "open ground should look the same either way";
    expectLooksLike(on, "shadows_on");
    expectLooksLike(off, "shadows_off");
    EXPECT_GT(compare(on, off).changedShare, 0.002) << "shadows should show";
}

TEST_F(LookTest, AShadowKeptFromTheLastFrameFollowsItsCasterOnceItMoves) {
    engine::Object* postObject = nullptr;
    build = [&](engine::Scene& s) {
        stage(s);
        postObject = &model(s, "Post", "wall", {-0.8f, 1.0f, -1.0f});
        postObject->getComponent<engine::MeshRenderer>()->scale = {0.3f, 2.0f, 0.3f};
        // One that stays, its shadow beside the moving one's: the map is drawn again only
        // about what moved, and this one's shadow must come out as it was.
        model(s, "Still", "wall", {0.2f, 1.0f, -1.6f}).getComponent<engine::MeshRenderer>()->scale =
            {0.3f, 2.0f, 0.3f};
    };
    shoot();
    setShadows(true);
    const engine::RgbaImage first = shoot();
    // Nothing moved: the same picture, without the shadow pass's draws.
    const engine::RgbaImage again = shoot();
    const int kept = render->renderer()->stats().drawCalls;
    EXPECT_EQ(compare(first, again).changedShare, 0.0);
    // The post moves half a metre: the map is drawn again and the shadow goes with it.
    postObject->setLocalPosition({-0.3f, 1.0f, -1.0f});
    const engine::RgbaImage after = shoot();
    EXPECT_GT(render->renderer()->stats().drawCalls, kept) << "the shadow map was drawn again";
    EXPECT_GT(compare(first, after).changedShare, 0.0);
    // The same as a map drawn from nothing: shadows off, then on again.
    setShadows(false);
    shoot();
    setShadows(true);
    const engine::RgbaImage fresh = shoot();
    EXPECT_EQ(compare(after, fresh).changedShare, 0.0) << "the moved post's shadow is where it is";
    EXPECT_TRUE(after.pixels == fresh.pixels) << "the same to the last bit";
    // Moved again, far: where it stood and where it stands now are both drawn again.
    postObject->setLocalPosition({1.2f, 1.0f, 0.6f});
    const engine::RgbaImage far = shoot();
    setShadows(false);
    shoot();
    setShadows(true);
    EXPECT_TRUE(far.pixels == shoot().pixels);
}

// The shadow map kept across frames, against one drawn afresh for the same square, depth for
// depth: the camera steps the square a few times (the map is copied along and its new strips
// drawn) or jumps beyond the map, a caster kept for standing still starts moving, one that
// moved comes to rest, each with a mover drawn over the kept map every frame; the kept map
// copied into the picture's as the desktop's driver does it and as a browser's must (a blit).
TEST_F(LookTest, AShadowMapKeptAcrossFramesIsTheMapDrawnAfresh) {
    struct Case {
        const char* what;
        /// The camera's steps, one a frame, after the props have come to be kept.
        std::vector<engine::Vec3> cameraSteps;
        bool keptStartsMoving;
        bool moverComesToRest;
    };
    const int rest = engine::RendererConfig{}.shadowRestFrames;
    // The square steps 8 texels of 7 cm at a time.
    const Case cases[] = {
        {"the camera steps the square a few times",
         {{0.71f, 0, 0.43f}, {0.93f, 0, -0.25f}, {0.12f, 0, 1.1f}},
         false,
         false},
        {"the camera jumps beyond the map and back",
         {{90.0f, 0, 40.0f}, {-89.2f, 0, -39.4f}},
         false,
         false},
        {"a kept caster starts moving", std::vector<engine::Vec3>(4, {0.35f, 0, -0.61f}), true,
         false},
        {"a moving caster comes to rest",
         std::vector<engine::Vec3>(static_cast<std::size_t>(rest + 15), {-0.25f, 0, 0.18f}), false,
         true},
    };
    for (const bool blit : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (blit ? ", copied by a blit" : ""));
            engine::Object* kept = nullptr;
            engine::Object* mover = nullptr;
            build = [&](engine::Scene& s) {
                stage(s);
                // Turned and scaled every which way, near and far, so their edges cross texels at
                // odd places; some at the square's edges, where the strips are drawn.
                const char* kinds[] = {"wall", "barrel", "tree", "crate", "lamp_post", "car_small"};
                for (int i = 0; i < 18; ++i) {
                    const float a = static_cast<float>(i) * 2.39996f;
                    const float r = 1.5f + static_cast<float>(i) * 1.9f;
                    engine::Object& o = model(s, "Prop" + std::to_string(i), kinds[i % 6],
                                              {std::cos(a) * r, 0.4f, std::sin(a) * r},
                                              {i * 7.0f, i * 23.0f, i * 3.0f});
                    if (i == 4) kept = &o;
                }
                mover = &model(s, "Mover", "barrel", {0.5f, 0.5f, 0.8f}, {0, 30, 0});
            };
            ASSERT_TRUE(engine.loadSceneNow("Look"));
            setShadows(true);
            render->renderer()->shadowMap().copyByBlit(blit);
            engine::Object* cam = engine.findObject("Camera");
            // Long enough for the props to be kept; the mover moves every frame.
            int frame = 0;
            auto step = [&] {
                ++frame;
                // The mover that comes to rest is kept a few frames before the end.
                const bool moving = !c.moverComesToRest || frame < rest + 8;
                if (moving)
                    mover->setLocalPosition(mover->localPosition() +
                                            engine::Vec3(0.013f, 0, 0.007f));
                shoot();
            };
            for (int i = 0; i < rest + 5; ++i)
                step();
            const engine::ShadowMap& map = render->renderer()->shadowMap();
            ASSERT_EQ(map.stats().kept, 18u) << "the props stood still long enough";
            ASSERT_EQ(map.stats().moving, 1u);
            const int x0 = map.originX(), y0 = map.originY();
            int lastX = x0, lastY = y0;
            for (const engine::Vec3& cameraStep : c.cameraSteps) {
                lastX = map.originX();
                lastY = map.originY();
                cam->setLocalPosition(cam->localPosition() + cameraStep);
                if (c.keptStartsMoving)
                    kept->setLocalPosition(kept->localPosition() + engine::Vec3(0.02f, 0, 0));
                step();
            }
            EXPECT_TRUE(map.originX() != x0 || map.originY() != y0) << "the square moved";
            const std::vector<std::uint32_t> keptMap = map.readDepth();
            const engine::ShadowPassStats last = map.stats();
            render->renderer()->shadowMap().forget();
            shoot();
            const std::vector<std::uint32_t> fresh = map.readDepth();
            ASSERT_EQ(keptMap.size(), fresh.size());
            std::size_t differ = 0, shaded = 0;
            for (std::size_t i = 0; i < fresh.size(); ++i) {
                differ += keptMap[i] != fresh[i] ? 1 : 0;
                shaded += fresh[i] != 0xffffffffu ? 1 : 0;
            }
            EXPECT_EQ(differ, 0u) << "texels unlike the map drawn afresh";
            EXPECT_GT(shaded, fresh.size() / 200) << "the casters are in the map";
            const bool steppedLast = map.originX() != lastX || map.originY() != lastY;
            if (steppedLast && glm::length(c.cameraSteps.back()) < 1.0f) {
                EXPECT_TRUE(last.scrolled);
                EXPECT_LT(last.texelsRedrawn, fresh.size() / 4) << "only strips and movers drawn";
            }
        }
}

TEST_F(LookTest, TheGoosesPartOfTheScreenIsGooseColoured) {
    build = [this](engine::Scene& s) {
        stage(s);
        model(s, "Goose", "goose", {0, 0.6f, 0}, {0, 110, 0});
    };
    const engine::RgbaImage img = shoot();
    expectLooksLike(img, "goose");
    // In the box from its head to its feet: plenty of white feathers, and its orange beak and
    // legs.
    const engine::Vec2 mid = onScreen({0, 0.6f, 0});
    const engine::Vec2 feet = onScreen({0, 0.0f, 0});
    const engine::Vec2 head = onScreen({0, 1.45f, 0});
    const int half = int((feet.y - head.y) * 0.45f);
    int white = 0, orange = 0, total = 0;
    for (int y = int(head.y); y <= int(feet.y); ++y)
        for (int x = int(mid.x) - half; x <= int(mid.x) + half; ++x) {
            if (x < 0 || y < 0 || x >= img.width || y >= img.height) continue;
            const auto* p = &img.pixels[(std::size_t(y) * img.width + x) * 4];
            ++total;
            if (p[0] > 150 && p[1] > 150 && p[2] > 140 && std::abs(p[0] - p[2]) < 50) ++white;
            if (p[0] > 170 && p[1] > 80 && p[1] < 190 && p[2] < 90) ++orange;
        }
    ASSERT_GT(total, 100);
    EXPECT_GT(white, total / 10) << "white " << white << " of " << total;
    EXPECT_GT(orange, 10) << "orange " << orange << " of " << total;
}

// The chase camera looks down at the goose from behind; a tree on the way is thinned out so
// the goose shows through it, and is whole again once the camera watches nothing.
TEST_F(LookTest, TheGooseShowsThroughATreeBetweenItAndTheCamera) {
    build = [this](engine::Scene& s) {
        model(s, "Ground", "ground", {0, 0, 0}).getComponent<engine::MeshRenderer>()->castShadows =
            false;
        engine::Object& sun = s.createObject("Sun");
        sun.setLocalEulerAngles({50, -30, 0});
        sun.addComponent<engine::DirectionalLight>();
        engine::Object& goose = model(s, "Goose", "goose", {0, 0.6f, 0}, {0, 20, 0});
        model(s, "Tree", "tree", {0.2f, 0, -4.5f});
        engine::Object& cam = s.createObject("Camera");
        cam.setLocalPosition({0, 5.1f, -9.0f});
        cam.lookAt(goose.position());
        cam.addComponent<engine::Camera>().focus = &goose;
    };
    const engine::RgbaImage seeThrough = shoot();
    expectLooksLike(seeThrough, "goose_behind_tree");
    // The camera stops watching: over a fifth of a second of frames the tree fills in again.
    engine.findObject("Camera")->getComponent<engine::Camera>()->focus = nullptr;
    engine::RgbaImage whole;
    for (int i = 0; i < 15; ++i) {
        engine.tick(1.0f / 60.0f);
        whole = shoot();
    }
    engine.findObject("Tree")->setActive(false);
    const engine::RgbaImage noTree = shoot();

    // In the box from the goose's head to its feet: white feathers, and pixels the tree changes.
    const engine::Vec2 mid = onScreen({0, 0.6f, 0});
    const engine::Vec2 feet = onScreen({0, 0.0f, 0});
    const engine::Vec2 head = onScreen({0, 1.45f, 0});
    const int half = int((feet.y - head.y) * 0.45f);
    struct Counts {
        int white = 0, tree = 0, total = 0;
    };
    auto count = [&](const engine::RgbaImage& img) {
        Counts c;
        for (int y = int(head.y); y <= int(feet.y); ++y)
            for (int x = int(mid.x) - half; x <= int(mid.x) + half; ++x) {
                if (x < 0 || y < 0 || x >= img.width || y >= img.height) continue;
                const std::size_t at = (std::size_t(y) * img.width + x) * 4;
                const auto* p = &img.pixels[at];
                const auto* bare = &noTree.pixels[at];
                ++c.total;
                if (p[0] > 150 && p[1] > 150 && p[2] > 140 && std::abs(p[0] - p[2]) < 50) ++c.white;
                if (std::abs(p[0] - bare[0]) + std::abs(p[1] - bare[1]) + std::abs(p[2] - bare[2]) >
                    60)
                    ++c.tree;
            }
        return c;
    };
    const Counts through = count(seeThrough), hidden = count(whole), bare = count(noTree);
    ASSERT_GT(bare.total, 100);
    EXPECT_GT(bare.white, bare.total / 8) << "the goose should fill its box";
    EXPECT_LT(hidden.white, bare.white / 10) << "the whole tree hides the goose";
    EXPECT_GT(hidden.tree, hidden.total / 2);
    EXPECT_GT(through.white, bare.white / 2) << "white " << through.white << " of " << bare.white;
    // About a third of the tree's pixels are left.
    EXPECT_GT(through.tree, hidden.tree / 5) << "the tree is thinned out, not gone";
    EXPECT_LT(through.tree, hidden.tree * 3 / 5);
}

TEST_F(LookTest, TheGooseFlapsItsWingsWhenItsClipSaysSo) {
    build = [this](engine::Scene& s) {
        stage(s);
        engine::Object& goose = model(s, "Goose", "goose", {0, 0.6f, 0}, {0, 110, 0});
        auto& clips = goose.addComponent<engine::ClipPlayer>();
        clips.clipNames = {"IdleFlapWings"};
        clips.clipLengths = {0.75f};
    };
    const engine::RgbaImage rest = shoot();
    auto* clips = engine.findObject("Goose")->getComponent<engine::ClipPlayer>();
    clips->play("IdleFlapWings");
    clips->clip("IdleFlapWings")->time = 0.75f * 0.25f; // wings at the top of the beat
    const engine::RgbaImage flapping = shoot();
    expectLooksLike(flapping, "goose_flapping");
    EXPECT_GT(compare(rest, flapping).changedShare, 0.005) << "the wings should be up";
}

// Every model of the game in a row, to look at them side by side.
TEST_F(LookTest, EveryModelShowsOnItsOwnSpot) {
    const std::vector<std::string> names = {
        "goose", "barrel",    "crate",     "container", "car_large",       "car_small",
        "tree",  "lamp_post", "explosion", "fire",      "checkpoint_ring", "zone_marker"};
    build = [&](engine::Scene& s) {
        model(s, "Ground", "ground", {0, 0, 0}).getComponent<engine::MeshRenderer>()->castShadows =
            false;
        engine::Object& sun = s.createObject("Sun");
        sun.setLocalEulerAngles({50, -30, 0});
        sun.addComponent<engine::DirectionalLight>();
        engine::Object& cam = s.createObject("Camera");
        cam.setLocalPosition({7.5f, 9.0f, -9.0f});
        cam.lookAt({7.5f, 0.5f, 3.0f});
        cam.addComponent<engine::Camera>().fieldOfView = 60.0f;
        for (std::size_t i = 0; i < names.size(); ++i) {
            const float x = float(i % 4) * 5.0f, z = float(i / 4) * 6.0f;
            model(s, names[i], names[i], {x, names[i] == "container" ? 1.25f : 0.75f, z},
                  {0, 200, 0});
        }
    };
    const engine::RgbaImage img = shoot();
    for (const std::string& n : names) {
        const engine::Model* m = render->models().find(n);
        ASSERT_NE(m, nullptr) << n;
        const int first = render->renderer()->parts().firstPart(*m);
        bool drawn = false;
        for (const auto& g : render->drawList().groups)
            drawn = drawn || (g.partId == first && !g.instances.empty());
        EXPECT_TRUE(drawn) << n;
    }
    expectLooksLike(img, "models");
}

} // namespace

namespace {

/// A barrel's explosion as the content makes it: fireball and flash added to the picture, smoke
/// and debris blended over it.
void explosion(engine::Scene& s, engine::Vec3 at) {
    engine::Object& boom = s.createObject("Boom");
    boom.setLocalPosition(at);
    boom.setActive(false);
    auto part = [&](const char* name, const char* look, int burst, float life, float speed,
                    float from, float to, engine::Vec4 start, engine::Vec4 end, float gravity) {
        engine::Object& o = s.createObject(name, &boom);
        auto& p = o.addComponent<engine::ParticleSystem>();
        p.emitting = false;
        p.collision = false;
        p.look = look;
        p.burst = burst;
        p.lifetime = life;
        p.speed = speed;
        p.spread = 180.0f;
        p.drag = 3.0f;
        p.gravityModifier = gravity;
        p.startSize = from;
        p.endSize = to;
        p.startColor.rgba = start;
        p.endColor.rgba = end;
    };
    part("Fireball", "additive", 16, 1.0f, 2.0f, 0.6f, 1.8f, {1.0f, 0.8f, 0.4f, 0.7f},
         {0.8f, 0.2f, 0.05f, 0.0f}, -0.08f);
    part("Smoke", "alpha", 8, 2.5f, 0.8f, 0.8f, 2.4f, {0.3f, 0.28f, 0.26f, 0.75f},
         {0.55f, 0.53f, 0.5f, 0.0f}, -0.14f);
}

/// Channels that differ by more than a little between two pictures, and the box around them.
struct Change {
    int count = 0;
    int minX = 1 << 20, minY = 1 << 20, maxX = -1, maxY = -1;
};

Change changed(const engine::RgbaImage& a, const engine::RgbaImage& b) {
    Change c;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            const std::size_t i = (std::size_t(y) * a.width + x) * 4;
            int d = 0;
            for (int k = 0; k < 3; ++k)
                d = std::max(d, std::abs(int(a.pixels[i + k]) - int(b.pixels[i + k])));
            if (d <= 16) continue;
            ++c.count;
            c.minX = std::min(c.minX, x);
            c.minY = std::min(c.minY, y);
            c.maxX = std::max(c.maxX, x);
            c.maxY = std::max(c.maxY, y);
        }
    return c;
}

} // namespace

// The explosion grows, flies and fades: each picture of its first second differs from the one
// before, all of it where the barrel stands in the view, and it is gone again at its end.
TEST_F(LookTest, AnExplosionAnimatesWhereTheBarrelStands) {
    build = [this](engine::Scene& s) {
        stage(s);
        explosion(s, {0, 0.5f, 0});
    };
    const engine::RgbaImage before = shoot();
    engine.findObject("Boom")->setActive(true);
    std::vector<engine::RgbaImage> frames;
    for (int step = 0; step < 4; ++step) {
        for (int i = 0; i < 12; ++i)
            engine.tick(1.0f / 60.0f);
        frames.push_back(shoot());
    }
    const engine::Vec2 centre = onScreen({0, 0.5f, 0});
    for (std::size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE("picture " + std::to_string(i));
        const Change boom = changed(before, frames[i]);
        EXPECT_GT(boom.count, kWidth * kHeight / 100) << "the explosion shows";
        // Inside the picture and about the barrel.
        EXPECT_LE(boom.minX, int(centre.x));
        EXPECT_GE(boom.maxX, int(centre.x));
        EXPECT_GT(boom.minX, 0);
        EXPECT_LT(boom.maxX, kWidth - 1);
        EXPECT_GT(boom.minY, 0);
        if (i > 0) {
            EXPECT_GT(changed(frames[i - 1], frames[i]).count, kWidth * kHeight / 200);
        }
    }
    EXPECT_GT(brightness(frames[0], centre, 3), brightness(before, centre, 3) + 20.0f)
        << "the fireball glows";
    for (int i = 0; i < 180; ++i)
        engine.tick(1.0f / 60.0f);
    EXPECT_EQ(changed(before, shoot()).count, 0) << "and is gone when it has burnt out";
}

// A puff of smoke is a soft disc: over what lies behind it by its alpha times (1 - r^2)^2 at r
// of its radius from its centre, out to its rim, and nothing at all beyond, strong or faint,
// and as true of a puff right in front of the camera, many times the screen's size.
TEST_F(LookTest, APuffOfSmokeFadesToItsRimAndLeavesTheRestAlone) {
    struct Case {
        float alpha;
        float size;
        bool fillsTheScreen;
    };
    for (const Case c :
         {Case{0.75f, 1.2f, false}, Case{0.2f, 1.6f, false}, Case{0.02f, 2.0f, false},
          Case{0.5f, 20.0f, true}, Case{0.5f, 60.0f, true}, Case{0.5f, 400.0f, true}}) {
        SCOPED_TRACE("alpha " + std::to_string(c.alpha) + ", size " + std::to_string(c.size));
        // Clear of the ground, nothing in front; a huge one high up, the camera looking up at
        // it, so only the sky lies behind.
        const engine::Vec3 at =
            c.fillsTheScreen ? engine::Vec3(0.0f, 30.0f, 0.0f) : engine::Vec3(0.0f, 1.4f, 0.0f);
        const engine::Vec3 white(1.0f);
        build = [&](engine::Scene& s) {
            stage(s);
            // Off centre: the puff's middle and one of its sides in the picture.
            if (c.fillsTheScreen) s.find("Camera")->lookAt(at + engine::Vec3(3.0f, 1.0f, 0.0f));
            stillPuff(s, "Puff", at, c.size, engine::Vec4(white, c.alpha), false);
        };
        ASSERT_TRUE(engine.loadSceneNow("Look"));
        const engine::RgbaImage behind = shoot();
        engine.findObject("Puff")->setActive(true);
        const engine::RgbaImage shot = shoot();
        ASSERT_EQ(render->drawList().blended.size(), 1u);

        // The sprite faces the camera: a circle on the screen about the centre's pixel.
        const engine::ViewSetup& v = render->drawList().view;
        const float depth = glm::dot(at - v.position, v.rotation * engine::kForward);
        const float focal = 0.5f * kHeight / std::tan(glm::radians(v.fieldOfView) * 0.5f);
        const float radius = 0.5f * c.size * focal / depth;
        const engine::Vec2 centre = onScreen(at);
        const int alpha8 = int(c.alpha * 255.0f + 0.5f);
        int worst = 0, touched = 0, outsideTouched = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const float r = glm::length(engine::Vec2(x + 0.5f, y + 0.5f) - centre) / radius;
                const float fall = std::max(1.0f - r * r, 0.0f);
                const float a = float(alpha8) / 255.0f * fall * fall;
                const std::size_t i = (std::size_t(y) * kWidth + x) * 4;
                bool changed = false;
                for (int k = 0; k < 3; ++k) {
                    const float expected = behind.pixels[i + k] * (1.0f - a) + 255.0f * a;
                    worst = std::max(worst, int(std::abs(shot.pixels[i + k] - expected) + 0.5f));
                    changed = changed || shot.pixels[i + k] != behind.pixels[i + k];
                }
                touched += changed ? 1 : 0;
                // Beyond the rim (with a pixel's slack for where the edge falls).
                if (changed && r > 1.0f + 1.5f / radius) ++outsideTouched;
            }
        EXPECT_LE(worst, 2) << "every pixel blended as the falloff says";
        EXPECT_EQ(outsideTouched, 0);
        EXPECT_GT(touched, std::min(int(radius * radius), kWidth * kHeight - 1))
            << "the puff shows";
    }
}

// Smoke filling the screen several times over is drawn at half size and laid over the picture:
// it looks as it does drawn at full size, and a post standing in front of it stays clean.
TEST_F(LookTest, SmokeFillingTheScreenLooksTheSameAtHalfSizeAndStaysBehindAPost) {
    build = [&](engine::Scene& s) {
        stage(s);
        engine::Object& post = model(s, "Post", "wall", {0.4f, 1.0f, -0.9f});
        post.getComponent<engine::MeshRenderer>()->scale = {0.15f, 2.0f, 0.15f};
        // Puffs in rows behind the post, overlapping, clear of the ground: five screens of
        // smoke.
        for (int i = 0; i < 25; ++i) {
            stillPuff(s, "Puff" + std::to_string(i),
                      {-0.8f + 0.4f * float(i % 5), 1.1f + 0.2f * float(i / 5), 0.0f}, 2.0f,
                      engine::Vec4(0.3f + 0.02f * float(i), 0.3f, 0.28f, 0.5f));
        }
        // A cloud of the hose's drops in front of the smoke, left of the post, shown last.
        engine::Object& drops = s.createObject("Drops");
        drops.setLocalPosition({-0.5f, 1.3f, -1.2f});
        drops.setActive(false);
        auto& p = drops.addComponent<engine::ParticleSystem>();
        p.emitting = false;
        p.collision = false;
        p.burst = 300;
        p.lifetime = 100.0f;
        p.speed = 0.0f;
        p.gravityModifier = 0.0f;
        p.area = {0.5f, 0.5f, 0.1f};
    };
    ASSERT_TRUE(engine.loadSceneNow("Look"));
    setShadows(false);
    auto puffs = [&](bool on) {
        for (int i = 0; i < 25; ++i)
            engine.findObject("Puff" + std::to_string(i))->setActive(on);
    };
    engine::Renderer& r = *render->renderer();
    puffs(false);
    const engine::RgbaImage clear = shoot();
    engine.findObject("Post")->setActive(false);
    const engine::RgbaImage noPost = shoot();
    engine.findObject("Post")->setActive(true);
    puffs(true);
    const engine::RgbaImage half = shoot();
    EXPECT_TRUE(r.stats().effectsAtHalfSize);
    r.setHalfSizeEffectsCover(0.0f);
    const engine::RgbaImage full = shoot();
    EXPECT_FALSE(r.stats().effectsAtHalfSize);
    r.setHalfSizeEffectsCover(engine::RendererConfig{}.halfSizeEffectsCover);

    auto differs = [](const engine::RgbaImage& a, const engine::RgbaImage& b, int x, int y) {
        const std::size_t i = (std::size_t(y) * a.width + x) * 4;
        int d = 0;
        for (int k = 0; k < 3; ++k)
            d = std::max(d, std::abs(int(a.pixels[i + k]) - int(b.pixels[i + k])));
        return d;
    };
    // The post's pixels, and those within three pixels of its outline (a pixel of the half-size
    // layer is two, and the layer is filtered).
    auto isPost = [&](int x, int y) { return differs(clear, noPost, x, y) > 0; };
    auto nearOutline = [&](int x, int y) {
        const bool inside = isPost(x, y);
        for (int dy = -3; dy <= 3; ++dy)
            for (int dx = -3; dx <= 3; ++dx) {
                const int u = std::clamp(x + dx, 0, kWidth - 1),
                          v = std::clamp(y + dy, 0, kHeight - 1);
                if (isPost(u, v) != inside) return true;
            }
        return false;
    };
    int post = 0, smoked = 0, worstOnPost = 0, worstElsewhere = 0;
    double sum = 0.0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            smoked += differs(clear, full, x, y) > 8 ? 1 : 0;
            const int d = differs(full, half, x, y);
            sum += d;
            if (nearOutline(x, y)) continue;
            if (isPost(x, y)) {
                ++post;
                worstOnPost = std::max(worstOnPost, differs(clear, half, x, y));
            } else {
                worstElsewhere = std::max(worstElsewhere, d);
            }
        }
    EXPECT_GT(smoked, kWidth * kHeight / 5) << "the smoke fills much of the picture";
    EXPECT_GT(post, 500) << "the post shows";
    EXPECT_LE(worstOnPost, 1) << "no smoke on the post in front of it";
    // Each way rounds every puff's blend to a level of 255, at different points: a few levels
    // apart where many puffs stack.
    EXPECT_LE(worstElsewhere, 10) << "the smoke as at full size";
    EXPECT_LT(sum / (kWidth * kHeight), 1.0);

    // The drops in front hide the smoke behind them at half size as they do at full size.
    engine.findObject("Drops")->setActive(true);
    puffs(false);
    const engine::RgbaImage dropsClear = shoot();
    puffs(true);
    const engine::RgbaImage dropsHalf = shoot();
    EXPECT_TRUE(r.stats().effectsAtHalfSize);
    r.setHalfSizeEffectsCover(0.0f);
    const engine::RgbaImage dropsFull = shoot();
    r.setHalfSizeEffectsCover(engine::RendererConfig{}.halfSizeEffectsCover);
    int dropPixels = 0;
    double offHalf = 0.0, offFull = 0.0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            if (differs(clear, dropsClear, x, y) <= 8) continue;
            ++dropPixels;
            offHalf += differs(dropsClear, dropsHalf, x, y);
            offFull += differs(dropsClear, dropsFull, x, y);
        }
    ASSERT_GT(dropPixels, 200) << "the drops show";
    // A drop's edge is a pixel of the half-size layer, two of the picture's: along it the
    // smoke may reach over the drop at half size; most of each drop stays clear of it.
    EXPECT_LT(offHalf / dropPixels, offFull / dropPixels + 6.0)
        << "smoke over the drops in front of it";
}

// The half-size layer is laid over only where some sprite reaches: a thick cloud high on the
// left and a lone puff low on the right, with bare picture between and around them, look at
// half size as they do at full size, the lone puff whole, and the rest of the picture as it was.
TEST_F(LookTest, SmokeOverPartOfTheScreenAtHalfSizeLeavesTheRestAsItWas) {
    const engine::Vec3 cloudAt(-0.9f, 1.6f, 0.2f), loneAt(1.0f, 0.35f, -0.6f);
    constexpr int kCloud = 30;
    build = [&](engine::Scene& s) {
        stage(s);
        for (int i = 0; i < kCloud; ++i)
            stillPuff(s, "Cloud" + std::to_string(i),
                      cloudAt + engine::Vec3(0.02f * float(i % 5), 0.02f * float(i / 5), 0.0f),
                      1.4f, engine::Vec4(0.35f, 0.33f, 0.3f, 0.5f), false);
        stillPuff(s, "Lone", loneAt, 0.5f, engine::Vec4(0.95f, 0.55f, 0.2f, 0.75f), false);
    };
    ASSERT_TRUE(engine.loadSceneNow("Look"));
    setShadows(false);
    const engine::RgbaImage bare = shoot();
    for (int i = 0; i < kCloud; ++i)
        engine.findObject("Cloud" + std::to_string(i))->setActive(true);
    engine.findObject("Lone")->setActive(true);
    engine::Renderer& r = *render->renderer();
    const engine::RgbaImage half = shoot();
    ASSERT_TRUE(r.stats().effectsAtHalfSize);
    r.setHalfSizeEffectsCover(0.0f);
    const engine::RgbaImage full = shoot();
    r.setHalfSizeEffectsCover(engine::RendererConfig{}.halfSizeEffectsCover);

    // Each puff's disc on the screen (its centre's depth sets its size).
    const engine::ViewSetup& v = render->drawList().view;
    const float focal = 0.5f * kHeight / std::tan(glm::radians(v.fieldOfView) * 0.5f);
    auto radius = [&](engine::Vec3 at, float size) {
        return 0.5f * size * focal / glm::dot(at - v.position, v.rotation * engine::kForward);
    };
    const engine::Vec2 cloud = onScreen(cloudAt), lone = onScreen(loneAt);
    const float cloudReach = radius(cloudAt, 1.4f) + 8.0f, loneRadius = radius(loneAt, 0.5f);
    // Apart, both in the picture, the cloud above the lone puff.
    ASSERT_GT(glm::length(cloud - lone), cloudReach + loneRadius + 40.0f);
    ASSERT_LT(cloud.y + 40.0f, lone.y);
    for (engine::Vec2 c : {cloud, lone}) {
        ASSERT_GT(c.x, 0.0f);
        ASSERT_LT(c.x, float(kWidth));
        ASSERT_GT(c.y, 0.0f);
        ASSERT_LT(c.y, float(kHeight));
    }
    int worst = 0, outsideChanged = 0, loneShown = 0;
    double sum = 0.0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const std::size_t i = (std::size_t(y) * kWidth + x) * 4;
            int d = 0, fromBare = 0;
            for (int k = 0; k < 3; ++k) {
                d = std::max(d, std::abs(int(full.pixels[i + k]) - int(half.pixels[i + k])));
                fromBare =
                    std::max(fromBare, std::abs(int(bare.pixels[i + k]) - int(half.pixels[i + k])));
            }
            worst = std::max(worst, d);
            sum += d;
            const engine::Vec2 at(x + 0.5f, y + 0.5f);
            const float toLone = glm::length(at - lone);
            if (toLone < 0.5f * loneRadius && fromBare > 40) ++loneShown;
            if (glm::length(at - cloud) > cloudReach + 8.0f && toLone > loneRadius + 8.0f &&
                fromBare != 0)
                ++outsideChanged;
        }
    EXPECT_GT(loneShown, int(0.5f * loneRadius * 0.5f * loneRadius * 3.0f))
        << "the lone puff shows at half size";
    EXPECT_LE(worst, 10) << "the smoke as at full size";
    EXPECT_LT(sum / (kWidth * kHeight), 1.0);
    EXPECT_EQ(outsideChanged, 0) << "pixels no puff reaches stay as they were";
}

// The hose's drops are drawn after the rest of the scene and its sky: still hidden by what
// stands in front of them, still shown against the sky.
TEST_F(LookTest, DropsHideBehindAWallAndShowAgainstTheSky) {
    const engine::Vec3 wallAt(0.0f, 1.0f, 0.0f);
    auto spray = [](engine::Scene& s, const char* name, engine::Vec3 at) {
        engine::Object& o = s.createObject(name);
        o.setLocalPosition(at);
        o.setActive(false);
        auto& p = o.addComponent<engine::ParticleSystem>();
        p.emitting = false;
        p.collision = false;
        p.burst = 200;
        p.lifetime = 100.0f;
        p.speed = 0.0f;
        p.gravityModifier = 0.0f;
        p.area = {0.4f, 0.4f, 0.1f};
    };
    build = [&](engine::Scene& s) {
        stage(s);
        engine::Object& wall = model(s, "Wall", "wall", wallAt);
        wall.getComponent<engine::MeshRenderer>()->scale = {1.0f, 1.0f, 0.3f};
        wall.lookAt({2.4f, 1.0f, -3.0f});
        // Behind the wall as the camera sees it, and high up where only the sky is behind.
        spray(s, "Hidden", wallAt + glm::normalize(wallAt - engine::Vec3(2.4f, 1.5f, -3.0f)));
        spray(s, "Open", {});
    };
    const engine::RgbaImage bare = shoot();
    // Six metres out, a little above the horizon, off to the right of the wall.
    const engine::ViewSetup& v = render->drawList().view;
    const float up = glm::radians(18.0f), right = glm::radians(25.0f);
    const engine::Vec3 sky =
        v.position + v.rotation *
                         engine::Vec3(std::sin(right) * std::cos(up), std::sin(up),
                                      std::cos(right) * std::cos(up)) *
                         6.0f;
    engine.findObject("Open")->setLocalPosition(sky);
    const engine::Vec2 open = onScreen(sky);
    ASSERT_GT(open.y, 5.0f);
    engine.findObject("Hidden")->setActive(true);
    const engine::RgbaImage hidden = shoot();
    EXPECT_EQ(changed(bare, hidden).count, 0) << "drops behind the wall stay hidden";
    engine.findObject("Open")->setActive(true);
    const engine::RgbaImage shown = shoot();
    const Change c = changed(bare, shown);
    EXPECT_GT(c.count, 20) << "drops against the sky show";
    EXPECT_LE(c.minX, int(open.x));
    EXPECT_GE(c.maxX, int(open.x));
}

// What the camera cannot see is not sent to be drawn, but a post behind the camera still casts
// its shadow across the picture.
TEST_F(LookTest, APostBehindTheCameraIsNotDrawnButItsShadowIs) {
    // Six metres tall, standing where the sun throws its top's shadow onto the middle of the
    // picture (the stage's sun comes from behind the camera's left).
    const engine::Vec3 d = glm::normalize(engine::Vec3(-0.321f, -0.766f, 0.557f));
    const engine::Vec3 base = engine::Vec3(0.0f) - engine::Vec3(d.x, 0.0f, d.z) * (6.0f / -d.y);
    bool withPost = false;
    build = [&](engine::Scene& s) {
        stage(s);
        if (withPost) {
            engine::Object& o = model(s, "Post", "wall", base + engine::Vec3(0, 3.0f, 0));
            o.getComponent<engine::MeshRenderer>()->scale = {0.3f, 6.0f, 0.3f};
        }
    };
    ASSERT_TRUE(engine.loadSceneNow("Look"));
    setShadows(true);
    const engine::RgbaImage without = shoot();
    const std::size_t trianglesWithout = render->renderer()->stats().triangles;
    const engine::Vec3 sun = render->drawList().sun.direction;
    ASSERT_GT(glm::dot(sun, d), 0.999f) << "the stage's sun moved: place the post again";
    const engine::ViewSetup& v = render->drawList().view;
    ASSERT_LT(glm::dot(base + engine::Vec3(0, 6.0f, 0) - v.position, v.rotation * engine::kForward),
              -0.5f)
        << "the post stands behind the camera";

    withPost = true;
    ASSERT_TRUE(engine.loadSceneNow("Look"));
    setShadows(true);
    const engine::RgbaImage with = shoot();
    // Its box's twelve triangles went into the shadow map only.
    EXPECT_EQ(render->renderer()->stats().triangles, trianglesWithout + 12);
    const engine::Vec2 middle = onScreen({0.0f, 0.0f, 0.0f});
    EXPECT_LT(brightness(with, middle), brightness(without, middle) * 0.8f)
        << "the post's shadow lies across the middle of the picture";
}

// A long wall whose middle is far out of the picture but whose end reaches into it is drawn.
TEST_F(LookTest, AWallReachingIntoThePictureFromOutsideIsDrawn) {
    build = [&](engine::Scene& s) {
        stage(s);
        // Twenty metres long, its middle eleven metres to the side: only its end is in view.
        engine::Object& o = model(s, "Wall", "wall", {0, 0.5f, 0});
        o.getComponent<engine::MeshRenderer>()->scale = {20.0f, 1.0f, 0.3f};
    };
    shoot();
    setShadows(false); // the wall's shadow alone would show
    engine::Object* wall = engine.findObject("Wall");
    wall->setActive(false);
    const engine::RgbaImage bare = shoot();
    wall->setActive(true);
    const engine::ViewSetup& v = render->drawList().view;
    const engine::Vec3 side = glm::normalize(v.rotation * engine::kRight);
    wall->setLocalRotation(
        glm::quatLookAt(glm::normalize(glm::cross(side, engine::kUp)), engine::kUp));
    wall->setLocalPosition(engine::Vec3(0, 0.5f, 0) + side * 10.5f);
    ASSERT_GT(onScreen(wall->position()).x, float(kWidth) * 2.0f) << "its middle is out of sight";
    const Change c = changed(bare, shoot());
    EXPECT_GT(c.count, 200) << "its end shows";
    EXPECT_GT(c.maxX, kWidth / 2);
}
