#pragma once
// Shared pieces of the core tests: a component that writes every engine call it receives into a
// journal, and an engine fixture with scenes built from lambdas.

#include "engine/base/log.h"
#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/core/scene.h"
#include "tests/support/test_engine.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <vector>

namespace coretest {

inline constexpr float kFrame = 1.0f / 60.0f;

using Journal = std::vector<std::string>;

/// Records "<id>:<hook>" for every engine call, and lets a test hang actions on the hooks.
class Probe : public engine::Component {
    ENGINE_COMPONENT(Probe)
public:
    Journal* journal = nullptr;
    std::string id = "p";

    std::function<void(Probe&)> onAwake, onStart, onUpdate, onLate, onFixed, onDestroyed;
    std::function<void(Probe&)> onPingAction;

    float deltaAtStart = -1.0f;
    std::uint64_t frameAtStart = 0;
    int pings = 0;
    int awakes = 0;
    std::vector<std::string> args;

    void awake() override {
        ++awakes;
        note("awake");
        if (onAwake) onAwake(*this);
    }
    void start() override {
        deltaAtStart = engine().time().deltaTime;
        frameAtStart = engine().time().frameCount;
        note("start");
        if (onStart) onStart(*this);
    }
    void update() override {
        note("update");
        if (onUpdate) onUpdate(*this);
    }
    void lateUpdate() override {
        note("late");
        if (onLate) onLate(*this);
    }
    void fixedUpdate() override {
        note("fixed");
        if (onFixed) onFixed(*this);
    }
    void onEnable() override { note("enable"); }
    void onDisable() override { note("disable"); }
    void onDestroy() override {
        note("destroy");
        if (onDestroyed) onDestroyed(*this);
    }
    void onApplicationQuit() override { note("quit"); }
    void onApplicationPause(bool paused) override { note(paused ? "pause" : "resume"); }

    // Named operations, for delayed calls and buttons.
    void ping() {
        ++pings;
        note("ping");
        if (onPingAction) onPingAction(*this);
    }
    void pong() { note("pong"); }
    void setFlag(bool v) { noteArg("setFlag", v ? "true" : "false"); }
    void addInt(int v) { noteArg("addInt", std::to_string(v)); }
    void addFloat(float v) { noteArg("addFloat", std::to_string(v)); }
    void say(const std::string& v) { noteArg("say", v); }

    void note(std::string_view what) {
        if (journal) journal->push_back(id + ":" + std::string(what));
    }

    static void describe(engine::TypeBuilder<Probe>& t) {
        t.op("ping", &Probe::ping)
            .op("pong", &Probe::pong)
            .op("setFlag", &Probe::setFlag)
            .op("addInt", &Probe::addInt)
            .op("addFloat", &Probe::addFloat)
            .op("say", &Probe::say);
    }

private:
    void noteArg(std::string_view op, const std::string& v) {
        args.push_back(std::string(op) + "(" + v + ")");
        note(std::string(op) + "(" + v + ")");
    }
};

/// A component with no per-frame hooks: the engine must not put it on any frame list.
class Quiet : public engine::Component {
    ENGINE_COMPONENT(Quiet)
public:
    static void describe(engine::TypeBuilder<Quiet>&) {}
};

class CoreTest : public ::testing::Test {
protected:
    Journal journal; // first: the engine's teardown still writes into it
    test_support::TestEngine engine;
    engine::MemorySink sink{engine.log()};

    /// Registers a scene built by `build`.
    void addScene(const std::string& name, std::function<void(engine::Scene&)> build) {
        engine.scenes().add(name, [build](engine::Scene& s, std::vector<std::string>&) {
            build(s);
            return true;
        });
    }

    /// A probe on a new object (root or under `parent`), wired to the journal.
    Probe& probe(engine::Scene& s, const std::string& id, engine::Object* parent = nullptr) {
        engine::Object& o = s.createObject(id, parent);
        Probe& p = o.addComponent<Probe>();
        p.journal = &journal;
        p.id = id;
        return p;
    }

    void frames(int n, float dt = kFrame) {
        for (int i = 0; i < n; ++i)
            engine.tick(dt);
    }

    /// Journal entries that contain `part`, in order.
    std::vector<std::string> only(std::string_view part) const {
        std::vector<std::string> out;
        for (const std::string& e : journal)
            if (e.find(part) != std::string::npos) out.push_back(e);
        return out;
    }
    /// Journal entries that do not contain `part`, in order.
    std::vector<std::string> except(std::string_view part) const {
        std::vector<std::string> out;
        for (const std::string& e : journal)
            if (e.find(part) == std::string::npos) out.push_back(e);
        return out;
    }
    /// What one probe noted besides the engine's own hooks (operations, routine steps).
    std::vector<std::string> notes(std::string_view id) const {
        static const char* const hooks[] = {"awake", "start",  "update",  "late",
                                            "fixed", "enable", "disable", "destroy",
                                            "quit",  "pause",  "resume"};
        const std::string prefix = std::string(id) + ":";
        std::vector<std::string> out;
        for (const std::string& e : journal) {
            if (e.rfind(prefix, 0) != 0) continue;
            const std::string what = e.substr(prefix.size());
            if (std::find(std::begin(hooks), std::end(hooks), what) == std::end(hooks))
                out.push_back(e);
        }
        return out;
    }
    int count(std::string_view entry) const {
        return static_cast<int>(std::count(journal.begin(), journal.end(), entry));
    }
    int indexOf(std::string_view entry) const {
        auto it = std::find(journal.begin(), journal.end(), entry);
        return it == journal.end() ? -1 : static_cast<int>(it - journal.begin());
    }
    /// Finds a probe by the path of its object in the running scene.
    Probe* find(std::string_view path) const {
        engine::Object* o = engine.findObject(path);
        return o ? o->getComponent<Probe>() : nullptr;
    }
};

} // namespace coretest
