// One physics step of a busy level: 300 dynamic bodies on the ground (barrels, cars, props)
// and 50 trigger zones, with every event delivered. Targets: resting (asleep) at most 0.2 ms
// a step, all moving at most 0.6 ms.

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/core/scene.h"
#include "engine/physics/colliders.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "engine/services.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdint>
#include <memory>

namespace {

constexpr int kBodies = 300;
constexpr int kTriggers = 50;
constexpr float kStep = 0.02f;

class Counter : public engine::Component {
    ENGINE_COMPONENT(Counter)
public:
    int events = 0;
    void onCollisionEnter(const engine::Collision&) override { ++events; }
    void onTriggerEnter(engine::Object&) override { ++events; }
    void onTriggerStay(engine::Object&) override { ++events; }
    void onTriggerExit(engine::Object&) override { ++events; }
    static void describe(engine::TypeBuilder<Counter>&) {}
};

std::unique_ptr<engine::Engine> town() {
    auto e = std::make_unique<engine::Engine>();
    engine::createServices(*e);
    e->scenes().add("town", [](engine::Scene& s, std::vector<std::string>&) {
        s.createObject("Ground").addComponent<engine::PlaneCollider>();
        for (int i = 0; i < kBodies; ++i) {
            engine::Object& o = s.createObject("Body" + std::to_string(i));
            o.setLocalPosition({1.6f * (i % 20), 0.5f + 0.3f * (i % 3), 1.6f * (i / 20)});
            o.addComponent<engine::RigidBody>().setMass(5.0f + i % 7);
            if (i % 3 == 0)
                o.addComponent<engine::SphereCollider>().setRadius(0.5f);
            else if (i % 3 == 1)
                o.addComponent<engine::BoxCollider>().setSize({1.0f, 1.0f, 1.0f});
            else
                o.addComponent<engine::CapsuleCollider>().setHeight(1.4f);
        }
        for (int i = 0; i < kTriggers; ++i) {
            engine::Object& o = s.createObject("Zone" + std::to_string(i));
            o.setLocalPosition({3.2f * (i % 10), 1.0f, 4.8f * (i / 10)});
            auto& b = o.addComponent<engine::BoxCollider>();
            b.setSize({2.5f, 2.0f, 2.5f});
            b.setTrigger(true);
            o.addComponent<Counter>();
        }
        return true;
    });
    e->loadSceneNow("town");
    return e;
}

void BM_PhysicsStepResting(benchmark::State& state) {
    auto e = town();
    engine::PhysicsWorld& w = *e->service<engine::PhysicsWorld>();
    for (int i = 0; i < 250; ++i) // everything lands, settles and falls asleep
        w.step(kStep);
    for (auto _ : state)
        w.step(kStep);
    state.counters["bodies"] = static_cast<double>(w.bodyCount());
}
BENCHMARK(BM_PhysicsStepResting)->Unit(benchmark::kMicrosecond);

void BM_PhysicsStepMoving(benchmark::State& state) {
    auto e = town();
    engine::PhysicsWorld& w = *e->service<engine::PhysicsWorld>();
    for (int i = 0; i < 20; ++i)
        w.step(kStep);
    std::vector<engine::RigidBody*> bodies;
    for (int i = 0; i < kBodies; ++i)
        bodies.push_back(
            e->findObject("Body" + std::to_string(i))->getComponent<engine::RigidBody>());
    int frame = 0;
    const std::uint64_t skippedBefore = w.skippedPairCount();
    for (auto _ : state) {
        // Everything wanders in circles, in and out of the zones and into each other.
        state.PauseTiming();
        ++frame;
        for (int i = 0; i < kBodies; ++i) {
            const float a = 0.05f * static_cast<float>(frame) + static_cast<float>(i);
            bodies[i]->setVelocity(
                {3.0f * std::cos(a), bodies[i]->velocity().y, 3.0f * std::sin(a)});
        }
        state.ResumeTiming();
        w.step(kStep);
    }
    // Near pairs plainly apart that skipped Bullet's narrow phase, a step.
    state.counters["idle_pairs"] =
        static_cast<double>(w.skippedPairCount() - skippedBefore) /
        static_cast<double>(std::max<std::int64_t>(1, state.iterations()));
}
// The scene changes as the bodies wander (they pile up, tip over, part again), so every run
// times the same 1,000 steps from the same start: two builds or machines do the same work.
BENCHMARK(BM_PhysicsStepMoving)->Unit(benchmark::kMicrosecond)->Iterations(1000);

} // namespace
