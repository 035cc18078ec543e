#pragma once
// Shared pieces of the physics tests: a component that writes down every physics event it
// hears, and an engine fixture that builds small scenes of real Bullet bodies.

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/core/scene.h"
#include "engine/physics/colliders.h"
#include "engine/physics/joints.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "tests/support/test_engine.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace physicstest {

inline constexpr float kStep = 0.02f;

struct Heard {
    std::string what;  ///< "contact", "enter", "stay", "exit", "break"
    std::string other; ///< the other party's object name
    std::string otherCollider;
    std::string otherTag;
    std::uint64_t step = 0;
    float force = 0.0f;
};

/// Writes down every physics event its object hears, with the world's step number.
class Listener : public engine::Component {
    ENGINE_COMPONENT(Listener)
public:
    std::vector<Heard> heard;
    /// Also written here, for a test that outlives the component.
    std::vector<Heard>* mirror = nullptr;

    void onCollisionEnter(const engine::Collision& c) override {
        add({"contact", c.other->name(), c.otherCollider->name(), c.other->tag(), step(),
             c.impulse});
    }
    void onTriggerEnter(engine::Object& o) override { note("enter", o); }
    void onTriggerStay(engine::Object& o) override { note("stay", o); }
    void onTriggerExit(engine::Object& o) override { note("exit", o); }
    void onJointBreak(float force) override {
        heard.push_back({"break", "", "", "", step(), force});
    }

    std::vector<Heard> of(const std::string& what) const {
        std::vector<Heard> out;
        for (const Heard& h : heard)
            if (h.what == what) out.push_back(h);
        return out;
    }
    std::vector<std::string> kinds() const {
        std::vector<std::string> out;
        for (const Heard& h : heard)
            out.push_back(h.what);
        return out;
    }

    static void describe(engine::TypeBuilder<Listener>&) {}

private:
    std::uint64_t step() const { return engine().service<engine::PhysicsWorld>()->stepCount(); }
    void note(const char* what, engine::Object& o) {
        add({what, o.name(), o.name(), o.tag(), step(), 0.0f});
    }
    void add(const Heard& h) {
        heard.push_back(h);
        if (mirror) mirror->push_back(h);
    }
};

class PhysicsTest : public ::testing::Test {
protected:
    test_support::TestEngine engine;

    /// Loads a scene built by `build`; its objects go live as a level's would.
    void load(std::function<void(engine::Scene&)> build) {
        engine.scenes().add("test", [build](engine::Scene& s, std::vector<std::string>&) {
            build(s);
            return true;
        });
        ASSERT_TRUE(engine.loadSceneNow("test"));
    }

    /// Frames of exactly one fixed step each.
    void steps(int n) {
        for (int i = 0; i < n; ++i)
            engine.tick(kStep);
    }

    engine::PhysicsWorld& world() { return *engine.service<engine::PhysicsWorld>(); }

    static engine::Object& ground(engine::Scene& s) {
        engine::Object& g = s.createObject("Ground");
        g.setTag("environment");
        g.addComponent<engine::PlaneCollider>();
        return g;
    }

    /// A box; mass 0 makes it static (no body).
    static engine::Object& box(engine::Scene& s, const std::string& name, const engine::Vec3& at,
                               const engine::Vec3& size, float mass,
                               engine::Object* parent = nullptr) {
        engine::Object& o = s.createObject(name, parent);
        o.setLocalPosition(at);
        if (mass > 0.0f) o.addComponent<engine::RigidBody>().setMass(mass);
        o.addComponent<engine::BoxCollider>().setSize(size);
        return o;
    }

    static engine::Object& sphere(engine::Scene& s, const std::string& name, const engine::Vec3& at,
                                  float radius, float mass) {
        engine::Object& o = s.createObject(name);
        o.setLocalPosition(at);
        if (mass > 0.0f) o.addComponent<engine::RigidBody>().setMass(mass);
        o.addComponent<engine::SphereCollider>().setRadius(radius);
        return o;
    }

    static engine::Object& trigger(engine::Scene& s, const std::string& name,
                                   const engine::Vec3& at, const engine::Vec3& size) {
        engine::Object& o = s.createObject(name);
        o.setLocalPosition(at);
        auto& b = o.addComponent<engine::BoxCollider>();
        b.setSize(size);
        b.setTrigger(true);
        return o;
    }

    static engine::RigidBody& body(engine::Object& o) {
        return *o.getComponent<engine::RigidBody>();
    }
};

} // namespace physicstest
