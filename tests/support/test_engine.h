#pragma once
// The tests' engine: the services a run has, created as the app's Session creates them
// (engine/services.h), so a test scene meets the same engine the game does.

#include "engine/core/engine.h"
#include "engine/services.h"

#include <utility>

namespace test_support {

class TestEngine : public engine::Engine {
public:
    explicit TestEngine(engine::EngineConfig config = {}, engine::ServiceOptions services = {})
        : engine::Engine(config) {
        engine::createServices(*this, std::move(services));
    }
};

} // namespace test_support
