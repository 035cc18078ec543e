#pragma once
// Components: the behaviour attached to scene objects.
//
// A component receives the engine's calls only while it is enabled and its object is active in
// the hierarchy ("live"). See engine/core/engine.h for when each hook runs within a frame.

#include "engine/core/events.h"
#include "engine/core/handle_table.h"
#include "engine/core/type_info.h"
#include "engine/core/value.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace engine {

class Engine;
class Object;
class Routine;

/// Declares the type plumbing of a component class. Put it first in the class body; the class
/// then provides `static void describe(engine::TypeBuilder<Class>&)`.
#define ENGINE_COMPONENT(Class)                                                                    \
public:                                                                                            \
    static const ::engine::TypeInfo& staticType() {                                                \
        /* Filled in place on first use: two types whose fields point at each other find each  */  \
        /* other's address while they are being described, without a recursive initialisation. */  \
        static ::engine::TypeInfo info;                                                            \
        static bool described = false;                                                             \
        if (!described) {                                                                          \
            described = true;                                                                      \
            ::engine::describeType<Class>(info, #Class);                                           \
        }                                                                                          \
        return info;                                                                               \
    }                                                                                              \
    const ::engine::TypeInfo& type() const override {                                              \
        return staticType();                                                                       \
    }                                                                                              \
                                                                                                   \
private:

class Component {
public:
    Component() = default;
    virtual ~Component();
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    virtual const TypeInfo& type() const = 0;

    Object& object() const { return *object_; }
    Engine& engine() const;
    const std::string& tag() const;

    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled);
    /// Enabled and on an object active in the hierarchy.
    bool isLive() const { return live_; }

    // ---- Lifecycle hooks (called by the engine; see the frame order in engine.h) ----
    /// Once when its scene is loaded, hidden objects' components too, before anything wakes:
    /// room for what the component fills in play, sized from its authored fields, so a hidden
    /// effect's first showing allocates nothing. Touches nothing but the component itself.
    virtual void makeRoom() {}
    /// Created: at scene load for objects active then, else at the first activation.
    virtual void awake() {}
    /// Once, before the component's first frame, in the frame of its first update.
    virtual void start() {}
    virtual void update() {}
    virtual void lateUpdate() {}
    virtual void fixedUpdate() {}
    /// Each time it becomes live / stops being live.
    virtual void onEnable() {}
    virtual void onDisable() {}
    /// The component is destroyed (its object destroyed or its scene unloaded).
    virtual void onDestroy() {}
    virtual void onApplicationQuit() {}
    virtual void onApplicationPause(bool /*paused*/) {}

    // ---- Physics events ----
    virtual void onCollisionEnter(const Collision&) {}
    virtual void onTriggerEnter(Object& /*other*/) {}
    virtual void onTriggerStay(Object& /*other*/) {}
    virtual void onTriggerExit(Object& /*other*/) {}
    virtual void onJointBreak(float /*force*/) {}
    /// A particle system's particles struck a collider: on the system's object `other` is the
    /// struck object, on the struck object it is the system's object (engine/particles).
    virtual void onParticleCollision(Object& /*other*/) {}

    // ---- Delayed calls by method name ----
    /// Runs the named operation of this component after `delay` seconds of game time. Each call
    /// schedules one more pending call. An unknown name writes one error line and schedules
    /// nothing.
    bool invoke(std::string_view method, float delay);
    bool invoke(std::string_view method, float delay, Value arg);
    /// Runs a named operation now. Returns false (and writes an error line) for an unknown name or
    /// a wrong argument kind.
    bool call(std::string_view method, const Value& arg = {});
    void cancelInvokes();

    // ---- Stepwise routines ----
    /// Runs the routine at once up to its first wait; it then resumes from the engine's frame.
    void startRoutine(Routine routine);
    void stopAllRoutines();

    /// A diagnostic line on the "log" channel.
    void log(std::string_view line) const;
    /// The line `first` followed by `second`, joined in the log's own buffer (no string made).
    void log(std::string_view first, std::string_view second) const;

    template <class T>
    T* getComponent() const;

    /// Stable identity for pending calls and routines; 0 means none.
    Id<Component> handle() const { return handle_; }

private:
    friend class Object;
    friend class Engine;
    Object* object_ = nullptr;
    Id<Component> handle_;
    bool enabled_ = true;
    bool live_ = false;
    bool awoken_ = false;
    bool started_ = false;
    bool startQueued_ = false;
    bool destroyed_ = false;
    std::int32_t listIndex_[3] = {-1, -1, -1};
};

template <class T>
void describeType(TypeInfo& info, const char* name) {
    info.name = name;
    using Update = decltype(&T::update);
    using LateUpdate = decltype(&T::lateUpdate);
    using FixedUpdate = decltype(&T::fixedUpdate);
    // A member declared in T (or an intermediate base) has a pointer type naming that class.
    if (!std::is_same_v<Update, void (Component::*)()>) info.hooks |= kHookUpdate;
    if (!std::is_same_v<LateUpdate, void (Component::*)()>) info.hooks |= kHookLateUpdate;
    if (!std::is_same_v<FixedUpdate, void (Component::*)()>) info.hooks |= kHookFixedUpdate;
    if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>)
        info.create = [] { return std::unique_ptr<Component>(std::make_unique<T>()); };
    info.isInstance = [](const Component& c) { return dynamic_cast<const T*>(&c) != nullptr; };
    TypeBuilder<T> builder(info);
    T::describe(builder);
}

} // namespace engine
