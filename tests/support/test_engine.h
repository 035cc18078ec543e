#pragma once
// The tests' engine: the services a run has, made by the one createServices the app's Session
// uses (engine/services.h), from the same options, so a test scene meets the engine the game
// does. `withSdks()` adds the ad and analytics stand-ins, as every game run has them.

#include "engine/core/engine.h"
#include "engine/services.h"

#include <utility>

namespace test_support {

/// Services with the SDK stand-ins, ready as a run's are by default; analytics kept in memory.
inline engine::ServiceOptions withSdks() {
    engine::ServiceOptions o;
    o.sdks.emplace();
    return o;
}

class TestEngine : public engine::Engine {
public:
    explicit TestEngine(engine::EngineConfig config = {}, engine::ServiceOptions services = {})
        : engine::Engine(config) {
        engine::createServices(*this, std::move(services));
    }
};

} // namespace test_support
