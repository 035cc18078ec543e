// The town at its scale: pedestrians on their paths, vehicles on their movers with trigger volumes
// in front. Goals: 10,000 walkers under 30 ns per walker per frame; 1,000 movers and 200 traffic
// triggers per frame well inside a 60 Hz frame.
//   Walkers/N            N reverse-looping walkers on one path; per_walker is the whole frame
//                        divided by the walkers (distance, straight turn, step)
//   TrafficFrame         200 cars circling with 5 movers each (body and wheels: 1,000 movers) and
//                        a trigger volume ahead of each (200 triggers), on kinematic bodies in
//                        the physics world; the whole frame

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/core/scene.h"
#include "engine/motion/mover.h"
#include "engine/physics/colliders.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "engine/services.h"
#include "game/traffic/my_way_point.h"
#include "game/traffic/traffic.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr float kFrame = 1.0f / 60.0f;

void Walkers(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    engine::Engine engine;
    engine.scenes().add("Walkers", [count](engine::Scene& s, std::vector<std::string>&) {
        engine::Object& path = s.createObject("Path");
        const engine::Vec3 corners[] = {{-40, 0, -40}, {40, 0, -40}, {40, 0, 40}, {-40, 0, 40}};
        for (int i = 0; i < 4; ++i)
            s.createObject("P" + std::to_string(i), &path).setPosition(corners[i]);
        for (int i = 0; i < count; ++i) {
            engine::Object& o = s.createObject("Walker");
            o.setPosition({static_cast<float>(i % 100) * 0.5f - 25.0f, 0.0f,
                           static_cast<float>(i / 100) * 0.5f - 25.0f});
            auto& w = o.addComponent<game::MyWayPoint>();
            w.path = &path;
            w.speed = 1.4f;
            w.minDistance = 0.5f;
            w.reverse = true;
        }
        return true;
    });
    engine.loadSceneNow("Walkers");
    engine.tick(kFrame); // starts
    for (auto _ : state)
        engine.tick(kFrame);
    // Seconds per walker per frame (printed with its SI prefix: 25n is 25 ns).
    state.counters["per_walker"] = benchmark::Counter(
        static_cast<double>(count),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(Walkers)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void TrafficFrame(benchmark::State& state) {
    constexpr int kCars = 200;
    engine::Engine engine;
    engine::createServices(engine);
    engine.scenes().add("Traffic", [](engine::Scene& s, std::vector<std::string>&) {
        s.createObject("Ground").addComponent<engine::PlaneCollider>();
        for (int i = 0; i < kCars; ++i) {
            // Pairs share a circle, one faster than the other, so volumes keep being entered
            // and left as in the town.
            const int loop = i / 2;
            const float cx = static_cast<float>(loop % 10) * 40.0f;
            const float cz = static_cast<float>(loop / 10) * 40.0f;
            const float radius = 12.0f;
            const float speed = (i % 2) ? 4.0f : 6.0f;
            const float start = (i % 2) ? 3.14159f : 0.0f;
            engine::Object& car = s.createObject("Car");
            car.setTag("Enemy");
            car.setPosition({cx - radius * std::cos(start), 0.8f, cz + radius * std::sin(start)});
            car.setEulerAngles({0.0f, glm::degrees(start), 0.0f});
            car.addComponent<engine::RigidBody>().setKinematic(true);
            car.addComponent<engine::BoxCollider>();
            car.addComponent<game::Traffic>();
            car.addComponent<game::StraightTraffic>();
            auto& drive = car.addComponent<engine::ConstantMover>();
            drive.velocity = {0.0f, 0.0f, speed};
            drive.angularVelocity = {0.0f, glm::degrees(speed / radius), 0.0f};
            engine::Object& front = s.createObject("Front", &car);
            front.setLocalPosition({0.0f, 0.0f, 4.5f});
            front.setLocalScale({2.2f, 1.0f, 5.0f});
            front.addComponent<engine::BoxCollider>().setTrigger(true);
            for (int w = 0; w < 4; ++w) {
                engine::Object& wheel = s.createObject("Wheel", &car);
                wheel.setLocalPosition({(w % 2) ? 0.9f : -0.9f, -0.45f, (w / 2) ? 1.2f : -1.2f});
                wheel.addComponent<engine::ConstantMover>().angularVelocity = {360.0f, 0.0f, 0.0f};
            }
        }
        return true;
    });
    engine.loadSceneNow("Traffic");
    for (int i = 0; i < 60; ++i)
        engine.tick(kFrame);
    for (auto _ : state)
        engine.tick(kFrame);
    state.counters["movers"] = kCars * 5;
    state.counters["triggers"] = kCars;
}
BENCHMARK(TrafficFrame)->Unit(benchmark::kMicrosecond);

} // namespace
