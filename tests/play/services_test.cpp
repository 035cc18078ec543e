// The services of a run are made in one place: a test's engine, made from a run's options, holds
// the very services the game's session holds, in the same order, which is the frame order.

#include "app/session.h"
#include "engine/anim/animation.h"
#include "engine/audio/audio.h"
#include "engine/physics/physics_world.h"
#include "engine/prefs/prefs.h"
#include "engine/sdk/ad_mediation.h"
#include "engine/sdk/analytics.h"
#include "tests/support/service_order.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_engine.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using test_support::serviceNames;
using test_support::servicePlace;

struct Kind {
    const char* name;
    void (*set)(pondrage::SessionOptions&);
};

class Services : public ::testing::TestWithParam<Kind> {
protected:
    test_support::TempDir dir{"pondrage-services"};
};

TEST_P(Services, ATestsEngineHoldsTheSessionsServicesInItsOrder) {
    pondrage::SessionOptions o;
    o.prefsFile = dir.path() / "prefs.json";
    o.analyticsFile = dir.path() / "analytics.jsonl";
    GetParam().set(o);
    pondrage::Session session(o);
    std::string error;
    ASSERT_TRUE(session.init(error)) << error;
    test_support::TestEngine engine({}, pondrage::Session::serviceOptions(o, *o.prefsFile));
    EXPECT_EQ(serviceNames(engine), serviceNames(session.engine()));

    // The frame order: poses are set before anything reads them, the SDKs' callbacks come in
    // before the physics steps, and whatever sound there is goes last.
    const engine::Engine& e = session.engine();
    const std::ptrdiff_t count = static_cast<std::ptrdiff_t>(e.serviceTypes().size());
    EXPECT_LT(servicePlace<engine::AnimationSystem>(e), servicePlace<engine::AdMediationSdk>(e));
    EXPECT_LT(servicePlace<engine::AnalyticsSdk>(e), servicePlace<engine::PhysicsWorld>(e));
    EXPECT_LT(servicePlace<engine::Prefs>(e), count) << "every run stores its preferences";
    if (o.captureAudio)
        EXPECT_EQ(servicePlace<engine::AudioSystem>(e), count - 1);
    else
        EXPECT_EQ(servicePlace<engine::AudioSystem>(e), count) << "no sound headless";
}

INSTANTIATE_TEST_SUITE_P(Runs, Services,
                         ::testing::Values(Kind{"headless", [](pondrage::SessionOptions&) {}},
                                           Kind{"offline_and_slow_ads",
                                                [](pondrage::SessionOptions& o) {
                                                    o.offline = true;
                                                    o.adSdk = "slow";
                                                }},
                                           Kind{"capturing_the_mix",
                                                [](pondrage::SessionOptions& o) {
                                                    o.captureAudio = true;
                                                }}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
