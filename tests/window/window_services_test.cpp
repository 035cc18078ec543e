// Runs that draw make their services in the same one place as headless runs: a test's engine
// given a window and a run's options holds what that run's session holds, in the same order.

#include "app/session.h"
#include "engine/audio/audio.h"
#include "engine/physics/physics_world.h"
#include "engine/render/render_system.h"
#include "engine/render/window_platform.h"
#include "tests/support/service_order.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_engine.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using test_support::serviceNames;
using test_support::servicePlace;

struct Drawn {
    const char* name;
    bool window;     ///< a player's window, with sound
    bool screenshot; ///< one picture from a hidden window
    bool heard;      ///< the run has a sound device
};

class DrawnServices : public ::testing::TestWithParam<Drawn> {
protected:
    void SetUp() override {
        ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    test_support::TempDir dir{"pondrage-drawn-services"};
};

TEST_P(DrawnServices, ATestsEngineWithAWindowHoldsTheSessionsServices) {
    pondrage::SessionOptions o;
    o.prefsFile = dir.path() / "prefs.json";
    o.analyticsFile = dir.path() / "analytics.jsonl";
    o.offline = true;
    o.window = GetParam().window;
    if (GetParam().screenshot) {
        o.screenshotFrame = 10;
        o.screenshotFile = dir.path() / "shot.png";
    }
    o.windowConfig.width = 320;
    o.windowConfig.height = 180;
    // The test's engine first, gone before the session opens its window: two GL contexts at
    // once would leave neither current when the first goes.
    std::vector<std::string> tested;
    {
        engine::ServiceOptions services = pondrage::Session::serviceOptions(o, *o.prefsFile);
        ASSERT_TRUE(services.render);
        // The window is opened before the engine it goes into, so it reports to a log of its own.
        engine::Log windowLog;
        engine::WindowConfig hidden = o.windowConfig;
        hidden.hidden = true;
        engine::Window::Failure failure{};
        std::string error;
        services.platform = engine::WindowPlatform::open(windowLog, hidden, error, failure);
        ASSERT_TRUE(services.platform) << error;
        test_support::TestEngine engine({}, std::move(services));
        tested = serviceNames(engine);
    }
    pondrage::Session session(o);
    std::string error;
    ASSERT_TRUE(session.init(error)) << error;
    EXPECT_EQ(tested, serviceNames(session.engine()));

    // The renderer notes the bodies' poses after each physics step; the sound goes last.
    const engine::Engine& e = session.engine();
    EXPECT_LT(servicePlace<engine::PhysicsWorld>(e), servicePlace<engine::RenderSystem>(e));
    const auto count = static_cast<std::ptrdiff_t>(e.serviceTypes().size());
    EXPECT_EQ(servicePlace<engine::AudioSystem>(e), GetParam().heard ? count - 1 : count);
}

INSTANTIATE_TEST_SUITE_P(Runs, DrawnServices,
                         ::testing::Values(Drawn{"window", true, false, true},
                                           Drawn{"screenshot", false, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
