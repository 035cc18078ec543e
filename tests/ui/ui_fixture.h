/*
 * Builds a one-canvas scene in a test engine and sends pointer events at it through a router,
 * whose control calls land in a sink that keeps them as text. Each pointer helper lays the
 * canvases out again and hands the fresh nodes to the router, so an object moved or hidden between
 * two events is met where it is now. The sink looks paths up in the same engine, so a press both
 * leaves a line and runs the button. build() comes first: it loads the scene and runs one frame.
 */
#pragma once
// A small canvas scene built in code, and a controls sink that writes down what the pointer did.

#include "engine/controls/onscreen.h"
#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/core/scene.h"
#include "engine/register.h"
#include "engine/ui/layout.h"
#include "engine/ui/pointer.h"
#include "engine/ui/widgets.h"
#include "tests/support/test_engine.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace ui_test {

/// Writes every input as a line ("axis SteeringWheel 0.5", "hold Gas", "press Canvas/Ok") and
/// presses bound buttons as the game's feed does.
class RecordingSink : public engine::ControlsSink {
public:
    explicit RecordingSink(engine::Engine& e) : engine_(e) {}
    std::vector<std::string> lines;
    // Collects the values set on one axis, oldest first and with repeats, since axes_ is a list
    // and not a map.
    std::vector<float> axisValues(const std::string& axis) const {
        std::vector<float> out;
        for (const auto& [name, v] : axes_)
            if (name == axis) out.push_back(v);
        return out;
    }

    void setAxis(const std::string& name, float value) override {
        axes_.emplace_back(name, value);
        // The line holds the name alone; the number stays in axes_, where a test can compare it
        // with a tolerance.
        lines.push_back("axis " + name);
    }
    void hold(const std::string& b) override { lines.push_back("hold " + b); }
    void release(const std::string& b) override { lines.push_back("release " + b); }
    bool press(const std::string& path) override {
        // Written before the lookup, so a path with no object or no Button still leaves its line,
        // and the call returns false.
        lines.push_back("press " + path);
        engine::Object* o = engine_.findObject(path);
        auto* b = o ? o->getComponent<engine::Button>() : nullptr;
        return b && b->press();
    }
    bool down(const std::string& path) override {
        lines.push_back("down " + path);
        engine::Object* o = engine_.findObject(path);
        auto* b = o ? o->getComponent<engine::Button>() : nullptr;
        return b && b->pointerDown();
    }
    bool up(const std::string& path) override {
        lines.push_back("up " + path);
        engine::Object* o = engine_.findObject(path);
        auto* b = o ? o->getComponent<engine::Button>() : nullptr;
        return b && b->pointerUp();
    }
    void back() override { lines.push_back("back"); }

private:
    engine::Engine& engine_;
    std::vector<std::pair<std::string, float>> axes_;
};

/// Counts presses through a button binding.
class Clicks : public engine::Component {
    ENGINE_COMPONENT(Clicks)
public:
    int count = 0;
    int lifts = 0;
    void click() { ++count; }
    void lift() { ++lifts; }
    static void describe(engine::TypeBuilder<Clicks>& t) {
        t.op("click", &Clicks::click).op("lift", &Clicks::lift);
    }
};

inline engine::RectTransform& place(engine::Object& o, engine::Vec2 anchorMin,
                                    engine::Vec2 anchorMax, engine::Vec2 pivot,
                                    engine::Vec2 position, engine::Vec2 size) {
    auto& rt = o.addComponent<engine::RectTransform>();
    rt.anchorMin = {anchorMin, 0.0f};
    rt.anchorMax = {anchorMax, 0.0f};
    rt.pivot = {pivot, 0.0f};
    rt.anchoredPosition = {position, 0.0f};
    rt.sizeDelta = {size, 0.0f};
    return rt;
}

/// A point-anchored rectangle centred `position` from the parent's centre.
inline engine::RectTransform& centred(engine::Object& o, engine::Vec2 position, engine::Vec2 size) {
    return place(o, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, position, size);
}

class UiTest : public ::testing::Test {
protected:
    test_support::TestEngine engine;
    // Declared after the engine and before the router: members are built in this order, and each
    // takes a reference to the one before.
    RecordingSink sink{engine};
    engine::PointerRouter router{sink};
    engine::Vec2 screen{1280.0f, 720.0f};

    /// Builds and opens a scene whose root is one canvas object "Canvas".
    void build(const std::function<void(engine::Scene&, engine::Object& canvas)>& fn) {
        // fn is captured by copy, so the loader does not depend on the argument of build()
        // outliving the call.
        engine.scenes().add("Ui", [fn](engine::Scene& s, std::vector<std::string>&) {
            engine::Object& canvas = s.createObject("Canvas");
            canvas.addComponent<engine::Canvas>();
            fn(s, canvas);
            return true;
        });
        // A failed load leaves build() only; the calling test carries on without the frame below.
        ASSERT_TRUE(engine.loadSceneNow("Ui"));
        engine.tick(1.0f / 60.0f);
    }
    std::vector<engine::UiNode> nodes() {
        return engine::layoutCanvases(engine::canvasRoots(engine), screen);
    }
    engine::Rect rectOf(const std::string& path) {
        for (const auto& n : nodes())
            if (n.object->path() == path) return n.rect;
        // Marks the test failed without stopping it; the caller goes on with a default rectangle.
        ADD_FAILURE() << path << " not laid out";
        return {};
    }
    void down(engine::Vec2 p, int pointer = 0) { router.down(pointer, p, nodes()); }
    void move(engine::Vec2 p, int pointer = 0) { router.move(pointer, p, nodes()); }
    void up(engine::Vec2 p, int pointer = 0) { router.up(pointer, p, nodes()); }
};

} // namespace ui_test
