// References to objects and components that read as missing once what they name is gone, by
// whichever way it goes, and never name a newer object that took its slot.
#include "core_fixture.h"
#include "engine/core/ref.h"

#include <cstdint>
#include <type_traits>

using coretest::CoreTest;
using coretest::kFrame;
using coretest::Probe;

namespace {

// Crate holds Lid and Lid holds the sensor, so losing the crate must take all three, while losing
// the lid must leave the crate alone.
class Refs : public CoreTest {
protected:
    engine::Object* crate = nullptr;
    engine::Object* lid = nullptr;
    Probe* sensor = nullptr;

    // The Yard builder assigns the members each time it runs. After a reload or a staged load of
    // Yard they name the newer objects, so a test that needs the first ones must take its
    // references beforehand.
    void SetUp() override {
        addScene("Yard", [this](engine::Scene& s) {
            crate = &s.createObject("Crate");
            lid = &s.createObject("Lid", crate);
            sensor = &probe(s, "Sensor", lid);
        });
        addScene("Empty", [](engine::Scene&) {});
        ASSERT_TRUE(engine.loadSceneNow("Yard"));
        frames(1);
    }
};

// One way for the crate to go. The function is a plain pointer, so the lambdas given for it cannot
// capture anything; what they need comes in as arguments.
struct Loss {
    const char* name;
    void (*apply)(engine::Engine& e, engine::Object& crate);
};

class RefsLost : public Refs, public ::testing::WithParamInterface<Loss> {};

TEST_P(RefsLost, ObjectAndComponentReadAsMissing) {
    const engine::Ref<engine::Object> toLid(lid);
    const engine::Ref<Probe> toSensor(sensor);
    const engine::Id<engine::Object> lidId = lid->handle();
    const engine::Id<engine::Component> sensorId = sensor->handle();
    // Checked before the loss, so that the nulls further down are known to be a change and not a
    // reference that never worked.
    ASSERT_EQ(toLid.get(), lid);
    ASSERT_EQ(toSensor.get(), sensor);
    ASSERT_EQ(engine.objectByHandle(lidId), lid);
    ASSERT_EQ(engine.componentByHandle(sensorId), sensor);
    // From here on the lid and sensor pointers may be dead or may name reloaded objects; only the
    // references and ids taken above are used.
    GetParam().apply(engine, *crate);
    EXPECT_EQ(engine.objectByHandle(lidId), nullptr);
    EXPECT_EQ(engine.componentByHandle(sensorId), nullptr);
    EXPECT_EQ(toLid.get(), nullptr);
    EXPECT_FALSE(toLid);
    EXPECT_TRUE(toLid.isSet()) << "it was set; it is missing, not unset";
    EXPECT_EQ(toSensor.get(), nullptr);
    // Fresh objects reuse the freed slots; the old references still name nothing.
    engine::Scene& s = *engine.activeScene();
    // Eight new objects are more than the three that were freed, so a reference that compared the
    // slot alone would now find a stranger.
    for (int i = 0; i < 8; ++i)
        s.createObject("New").addComponent<Probe>();
    EXPECT_EQ(toLid.get(), nullptr);
    EXPECT_EQ(toSensor.get(), nullptr);
    EXPECT_EQ(engine.objectByHandle(lidId), nullptr);
    EXPECT_EQ(engine.componentByHandle(sensorId), nullptr);
}

// An object's id and a component's are different types: one is never looked up as the other,
// and neither is a bare number.
static_assert(!std::is_convertible_v<engine::Id<engine::Object>, engine::Id<engine::Component>>);
// Only the implicit conversion is ruled out here; the checks below cover what the two lookups
// accept.
static_assert(!std::is_convertible_v<std::uint64_t, engine::Id<engine::Object>>);
static_assert(!std::is_invocable_v<decltype(&engine::Engine::componentByHandle),
                                   const engine::Engine&, engine::Id<engine::Object>>);
static_assert(!std::is_invocable_v<decltype(&engine::Engine::objectByHandle), const engine::Engine&,
                                   std::uint64_t>);

INSTANTIATE_TEST_SUITE_P(Ways, RefsLost,
                         ::testing::Values(Loss{"DestroyAtFrameEnd",
                                                [](engine::Engine& e, engine::Object& crate) {
                                                    // Only marks the crate; the tick is what brings the
                                                    // end of the frame and the real destruction.
                                                    crate.destroy();
                                                    e.tick(kFrame);
                                                }},
                                           Loss{"DestroyImmediate",
                                                [](engine::Engine& e, engine::Object& crate) {
                                                    e.destroyImmediate(crate);
                                                }},
                                           Loss{"SceneUnload",
                                                [](engine::Engine& e, engine::Object&) {
                                                    // Only asks for the switch, which happens at the end
                                                    // of the ticked frame. ASSERT_TRUE needs a function
                                                    // that returns void, as these lambdas do.
                                                    ASSERT_TRUE(e.loadScene("Empty"));
                                                    e.tick(kFrame);
                                                }},
                                           Loss{"SceneReloaded",
                                                [](engine::Engine& e, engine::Object&) {
                                                    // The new Yard has objects of the same names in the
                                                    // same places, and the old references must not pass
                                                    // over to them.
                                                    ASSERT_TRUE(e.loadSceneNow("Yard"));
                                                }}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Refs, StaysValidUntilTheMarkedObjectIsReallyDestroyed) {
    const engine::Ref<engine::Object> toCrate(crate);
    crate->destroy(); // marked: it goes at the end of the frame
    EXPECT_EQ(toCrate.get(), crate);
    frames(1);
    EXPECT_EQ(toCrate.get(), nullptr);
}

TEST_F(Refs, ComponentDestroyedWithItsObjectLeavesOtherReferencesAlone) {
    const engine::Ref<engine::Object> toCrate(crate);
    const engine::Ref<Probe> toSensor(sensor);
    // Takes the lid and the sensor below it, at once; the crate is the parent and stays.
    engine.destroyImmediate(*lid);
    EXPECT_EQ(toSensor.get(), nullptr);
    EXPECT_EQ(toCrate.get(), crate);
}

TEST_F(Refs, SurvivingObjectStaysReachableAcrossLoads) {
    const engine::Ref<engine::Object> toCrate(crate);
    crate->dontDestroyOnLoad();
    ASSERT_TRUE(engine.loadSceneNow("Empty"));
    EXPECT_EQ(toCrate.get(), crate);
    // The reference and a search by name agree on the same object, so it was kept, not built
    // again.
    EXPECT_EQ(toCrate.get(), engine.findObject("Crate"));
}

TEST_F(Refs, UnsetAndNullReferencesAreMissingAndEqual) {
    const engine::Ref<engine::Object> unset;
    const engine::Ref<engine::Object> null(nullptr);
    EXPECT_EQ(unset.get(), nullptr);
    EXPECT_FALSE(unset.isSet());
    // Default construction and construction from null give the same state, so they compare equal.
    EXPECT_TRUE(unset == null);
    EXPECT_FALSE(unset == engine::Ref<engine::Object>(crate));
}

TEST_F(Refs, ObjectsOfAStagedSceneThatNeverRanGiveBackTheirHandles) {
    const std::size_t before = engine.objectCount();
    {
        auto load = engine.loadSceneAsync("Yard");
        ASSERT_TRUE(load);
        // Staging has already built Yard's objects: they count although the scene is not active.
        EXPECT_GT(engine.objectCount(), before);
        // Replaces the running Yard but not the staged one, which outlives this switch and the
        // local load handle.
        ASSERT_TRUE(engine.loadSceneNow("Empty")); // the staged scene is still waiting
    }
    engine.loadSceneAsync("Empty"); // replaces the staged Yard, which never ran
    // Long enough for the staged Empty to take over.
    frames(10);
    // Both scenes that ran last are empty, so an object left over from the staged Yard would show
    // up in this count.
    EXPECT_EQ(engine.objectCount(), 0u);
}

} // namespace
