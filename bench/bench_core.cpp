// What the engine core costs per frame: calling every live component, and keeping and firing
// delayed calls. Both run every frame of every level, so they must stay cheap.
#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/core/scene.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr float kFrame = 1.0f / 60.0f;

/// A component with a small per-frame step, like a blinker counting down.
class Spinner : public engine::Component {
    ENGINE_COMPONENT(Spinner)
public:
    float angle = 0.0f;
    void update() override { angle += 90.0f * engine().time().deltaTime; }
    static void describe(engine::TypeBuilder<Spinner>&) {}
};

/// A component that is only reached through delayed calls.
class Relay : public engine::Component {
    ENGINE_COMPONENT(Relay)
public:
    std::uint64_t fired = 0;
    void fire() { ++fired; }
    void fireWith(int n) { fired += static_cast<std::uint64_t>(n); }
    static void describe(engine::TypeBuilder<Relay>& t) {
        t.op("fire", &Relay::fire).op("fireWith", &Relay::fireWith);
    }
};

/// A scene of `n` objects each carrying one T; returns the components.
template <class T>
std::vector<T*> loadScene(engine::Engine& e, int n) {
    std::vector<T*> out;
    e.scenes().add("Bench", [n, &out](engine::Scene& s, std::vector<std::string>&) {
        for (int i = 0; i < n; ++i)
            out.push_back(&s.createObject("O" + std::to_string(i)).addComponent<T>());
        return true;
    });
    e.loadSceneNow("Bench");
    return out;
}

// ---------------------------------------------------------------- per-frame dispatch

void BM_FrameDispatch(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    engine::Engine e;
    std::vector<Spinner*> spinners = loadScene<Spinner>(e, n);
    e.tick(kFrame); // starts
    for (auto _ : state)
        e.tick(kFrame);
    benchmark::DoNotOptimize(spinners.front()->angle);
    state.counters["per_component"] = benchmark::Counter(
        n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FrameDispatch)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// Half the components switched off: the frame lists hold only the live ones.
void BM_FrameDispatchHalfInactive(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    engine::Engine e;
    std::vector<Spinner*> spinners = loadScene<Spinner>(e, n);
    for (int i = 0; i < n; i += 2)
        spinners[i]->object().setActive(false);
    e.tick(kFrame);
    for (auto _ : state)
        e.tick(kFrame);
    state.counters["per_live_component"] = benchmark::Counter(
        n / 2, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FrameDispatchHalfInactive)->Arg(10000)->Unit(benchmark::kMicrosecond);

// ---------------------------------------------------------------- delayed calls

/// Schedules `calls` delayed calls with random delays up to 5 s over a few components, then runs
/// frames until all have fired. Reports the cost per call, scheduling and firing together.
void BM_DelayedCallsScheduleAndFire(benchmark::State& state) {
    const int calls = static_cast<int>(state.range(0));
    engine::Engine e;
    std::vector<Relay*> relays = loadScene<Relay>(e, 64);
    e.tick(kFrame);
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> delay(0.0f, 5.0f);
    std::vector<float> delays(static_cast<std::size_t>(calls));
    for (float& d : delays)
        d = delay(rng);
    std::uint64_t expected = 0;
    for (auto _ : state) {
        for (int i = 0; i < calls; ++i)
            relays[static_cast<std::size_t>(i) & 63]->invoke("fire", delays[i]);
        while (e.pendingCallCount() > 0)
            e.tick(kFrame);
        expected += static_cast<std::uint64_t>(calls);
    }
    std::uint64_t fired = 0;
    for (const Relay* r : relays)
        fired += r->fired;
    if (fired != expected) state.SkipWithError("not every call fired");
    state.counters["per_call"] = benchmark::Counter(
        calls, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DelayedCallsScheduleAndFire)->Arg(100000)->Unit(benchmark::kMillisecond);

/// Scheduling alone (with an argument, as button-driven chains do).
void BM_DelayedCallsSchedule(benchmark::State& state) {
    const int calls = static_cast<int>(state.range(0));
    engine::Engine e;
    std::vector<Relay*> relays = loadScene<Relay>(e, 64);
    e.tick(kFrame);
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> delay(0.0f, 5.0f);
    std::vector<float> delays(static_cast<std::size_t>(calls));
    for (float& d : delays)
        d = delay(rng);
    for (auto _ : state) {
        for (int i = 0; i < calls; ++i)
            relays[static_cast<std::size_t>(i) & 63]->invoke("fireWith", delays[i], 1);
        state.PauseTiming();
        for (Relay* r : relays)
            r->cancelInvokes();
        state.ResumeTiming();
    }
    state.counters["per_call"] = benchmark::Counter(
        calls, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DelayedCallsSchedule)->Arg(100000)->Unit(benchmark::kMillisecond);

/// One frame while `pending` calls wait and none falls due: the cost must not grow with them.
/// Second argument 0: due in 10 to 30 s (inside the wheel); 1: due days ahead (beyond it).
void BM_FrameWithPendingCallsNotDue(benchmark::State& state) {
    const int pending = static_cast<int>(state.range(0));
    const bool farAhead = state.range(1) != 0;
    engine::Engine e;
    std::vector<Relay*> relays = loadScene<Relay>(e, 64);
    e.tick(kFrame);
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> delay(farAhead ? 1.0e9f : 10.0f,
                                                farAhead ? 2.0e9f : 30.0f);
    for (int i = 0; i < pending; ++i)
        relays[static_cast<std::size_t>(i) & 63]->invoke("fire", delay(rng));
    for (auto _ : state)
        e.tick(kFrame);
    if (e.pendingCallCount() != static_cast<std::size_t>(pending))
        state.SkipWithError("a call fired early");
}
// Inside the wheel: 500 frames (8 s) so none of the calls, 10 s or more ahead, comes due.
BENCHMARK(BM_FrameWithPendingCallsNotDue)
    ->ArgNames({"pending", "far"})
    ->Args({1000, 0})
    ->Args({100000, 0})
    ->Iterations(500)
    ->Repetitions(20)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kNanosecond);
BENCHMARK(BM_FrameWithPendingCallsNotDue)
    ->ArgNames({"pending", "far"})
    ->Args({1000, 1})
    ->Args({100000, 1})
    ->Unit(benchmark::kNanosecond);

/// Steady state of a busy level: every frame a few calls fall due and each schedules its next
/// step (the blinker chains), over a large number still pending.
void BM_FrameWithRollingCalls(benchmark::State& state) {
    const int pending = static_cast<int>(state.range(0));
    engine::Engine e;
    std::vector<Relay*> relays = loadScene<Relay>(e, 64);
    e.tick(kFrame);
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> delay(0.0f, 1000.0f);
    for (int i = 0; i < pending; ++i)
        relays[static_cast<std::size_t>(i) & 63]->invoke("fire", delay(rng));
    for (auto _ : state) {
        for (int i = 0; i < 8; ++i)
            relays[static_cast<std::size_t>(i)]->invoke("fire", 0.0f);
        e.tick(kFrame);
    }
}
BENCHMARK(BM_FrameWithRollingCalls)->Arg(1000)->Arg(100000)->Unit(benchmark::kNanosecond);

// A renderer's read of a frame: the world position and rotation of 1,000 objects, 200 chains of
// five (town props on their parents), with one chain in ten moved each frame as physics would.
void BM_ReadWorldTransforms1000(benchmark::State& state) {
    engine::Engine e;
    std::vector<engine::Object*> objects;
    std::vector<engine::Object*> roots;
    e.scenes().add("S", [&](engine::Scene& s, std::vector<std::string>&) {
        for (int c = 0; c < 200; ++c) {
            engine::Object* parent = nullptr;
            for (int d = 0; d < 5; ++d) {
                engine::Object& o = s.createObject("O", parent);
                o.setLocalPosition({1.0f, 0.5f * d, 0.25f * c});
                o.setLocalEulerAngles({0.0f, 10.0f * d, 0.0f});
                if (!parent) roots.push_back(&o);
                objects.push_back(&o);
                parent = &o;
            }
        }
        return true;
    });
    e.loadSceneNow("S");
    float t = 0.0f;
    for (auto _ : state) {
        t += 0.01f;
        for (std::size_t i = 0; i < roots.size(); i += 10)
            roots[i]->setLocalPosition({t, 0.0f, 0.25f * static_cast<float>(i)});
        engine::Vec3 sum{0.0f};
        for (const engine::Object* o : objects) {
            sum += o->position();
            sum.x += o->rotation().w;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["per_object"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 1000.0,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ReadWorldTransforms1000)->Unit(benchmark::kMicrosecond);

// ---------------------------------------------------------------- lookups by type

/// A base type with a derived one, as the colliders are.
class Shape : public engine::Component {
    ENGINE_COMPONENT(Shape)
public:
    static void describe(engine::TypeBuilder<Shape>&) {}
};
class Crate : public Shape {
    ENGINE_COMPONENT(Crate)
public:
    static void describe(engine::TypeBuilder<Crate>& t) { t.base(Shape::staticType()); }
};

// What a component pays to find another on its object, as a marker finds its target's collider
// or a character its body each frame: an object of six components (a vehicle's is about that),
// asked for the last one by its own type (range 0), for it by its base type (1), and for a type
// it does not have (2).
void BM_GetComponent(benchmark::State& state) {
    engine::Engine e;
    engine::Object* holder = nullptr;
    e.scenes().add("S", [&](engine::Scene& s, std::vector<std::string>&) {
        holder = &s.createObject("Holder");
        for (int i = 0; i < 5; ++i)
            holder->addComponent<Spinner>();
        holder->addComponent<Crate>();
        return true;
    });
    e.loadSceneNow("S");
    const engine::Object& o = *holder;
    const int ask = static_cast<int>(state.range(0));
    for (auto _ : state) {
        const engine::Component* found = nullptr;
        if (ask == 0)
            found = o.getComponent<Crate>();
        else if (ask == 1)
            found = o.getComponent<Shape>();
        else
            found = o.getComponent<Relay>();
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_GetComponent)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kNanosecond);

} // namespace
