#pragma once
// A small town for the traffic tests: a path with waypoint children and walkers on it, built in
// code so each test shows only the layout it is about.

#include "engine/base/log.h"
#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/core/scene.h"
#include "tests/support/test_engine.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace towntest {

class TownTest : public ::testing::Test {
protected:
    test_support::TestEngine engine;
    engine::MemorySink sink{engine.log()};

    /// Builds and loads a scene from `build`; components start on the first tick.
    void load(const std::function<void(engine::Scene&)>& build) {
        engine.scenes().add("Town", [build](engine::Scene& s, std::vector<std::string>&) {
            build(s);
            return true;
        });
        ASSERT_TRUE(engine.loadSceneNow("Town"));
    }

    /// A path object at the root whose children stand at `points`.
    static engine::Object& makePath(engine::Scene& s, const std::vector<engine::Vec3>& points,
                                    const std::string& name = "Path") {
        engine::Object& path = s.createObject(name);
        for (std::size_t i = 0; i < points.size(); ++i)
            s.createObject("P" + std::to_string(i), &path).setPosition(points[i]);
        return path;
    }

    void frames(int n, float dt = 0.02f) {
        for (int i = 0; i < n; ++i)
            engine.tick(dt);
    }
    /// Game seconds (not for a frozen game: its time stands still).
    void seconds(double s, float dt = 0.02f) {
        const double end = engine.time().time + s - 1e-6;
        while (engine.time().time < end)
            engine.tick(dt);
    }
    int count(const std::string& channel, const std::string& text) const {
        int n = 0;
        for (const auto& l : sink.lines())
            if (l.channel == channel && l.text == text) ++n;
        return n;
    }
};

} // namespace towntest
