#pragma once
// Components: the behaviour attached to scene objects.
//
// A component receives the engine's calls only while it is enabled and its object is active in
// the hierarchy ("live"). See engine/core/engine.h for when each hook runs within a frame.

#include "engine/core/events.h"
#include "engine/core/handle_table.h"
#include "engine/core/type_info.h"
#include "engine/core/value.h"

#include <cstddef>
#include <cstdint>
#include <new>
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
    /* The class these describe: a class derived without the macro inherits its base's. */         \
    using DescribedClass = Class;                                                                  \
                                                                                                   \
private:

class Component {
public:
    Component() = default;
    virtual ~Component();
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    virtual const TypeInfo& type() const = 0;
    /// type() when it describes the component's very class (not a base class of it), as kept
    /// when the component joined its object; null otherwise. Lookups by type read it for every
    /// component they pass, without a virtual call.
    const TypeInfo* exactType() const { return exactType_; }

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
    const TypeInfo* exactType_ = nullptr;
    Id<Component> handle_;
    bool enabled_ = true;
    bool live_ = false;
    bool awoken_ = false;
    bool started_ = false;
    bool startQueued_ = false;
    bool destroyed_ = false;
    std::int32_t listIndex_[3] = {-1, -1, -1};
};

namespace detail {
/// T described itself with ENGINE_COMPONENT (not only through a base class).
template <class T>
concept DescribesItself = requires {
    typename T::DescribedClass;
}
&&std::is_same_v<typename T::DescribedClass, T>;

/// Where the answers for a type that does not describe itself are kept (an interface such as
/// AnimatorIKListener, or a class derived without the macro).
template <class T>
KinTable& kinOf() {
    static KinTable table;
    return table;
}

/// For a role mixed in beside Component (an interface such as AnimatorIKListener): where the
/// role's part lies in each described type that plays it, from the component's own address. A
/// class's layout never changes, so what the first dynamic_cast found holds for every component
/// of its exact type, and the animator asks for its listeners every frame.
template <class T>
struct RoleOffsets {
    std::ptrdiff_t bytes[KinTable::kKept] = {};
};

template <class T>
RoleOffsets<T>& roleOffsetsOf() {
    static RoleOffsets<T> table;
    return table;
}
} // namespace detail

/// `c` as a T, or null: what dynamic_cast says. A type described with ENGINE_COMPONENT knows its
/// own components by one compare; for every other pair of types the answer is asked of
/// dynamic_cast once and then kept (KinTable). A component whose class did not describe itself
/// is asked every time.
template <class T>
T* componentAs(Component& c) {
    if constexpr (std::is_same_v<T, Component>) {
        return &c;
    } else {
        const TypeInfo* have = c.exactType();
        if (!have) return dynamic_cast<T*>(&c);
        KinTable* kin = nullptr;
        if constexpr (detail::DescribesItself<T>) {
            const TypeInfo& want = T::staticType();
            if (have == &want) return static_cast<T*>(&c);
            kin = &want.kin;
        } else {
            kin = &detail::kinOf<T>();
        }
        switch (kin->of(*have)) {
        case KinTable::Kinship::No:
            return nullptr;
        case KinTable::Kinship::Yes:
            // A base of a described class converts without a look at the class's layout; a
            // role mixed in beside Component lies where the first cast found it.
            if constexpr (std::is_base_of_v<Component, T>)
                return static_cast<T*>(&c);
            else
                return std::launder(reinterpret_cast<T*>(
                    reinterpret_cast<char*>(&c) + detail::roleOffsetsOf<T>().bytes[have->number]));
        case KinTable::Kinship::Unknown:
            break;
        }
        T* t = dynamic_cast<T*>(&c);
        if constexpr (!std::is_base_of_v<Component, T>) {
            // Learnt only with the place, so a Yes always has its offset (the table keeps Yes
            // for numbered types only, and the offsets have room for each of them).
            if (t && have->number != 0 && have->number < KinTable::kKept)
                detail::roleOffsetsOf<T>().bytes[have->number] =
                    reinterpret_cast<char*>(t) - reinterpret_cast<char*>(&c);
        }
        kin->learn(*have, t != nullptr);
        return t;
    }
}

template <class T>
void describeType(TypeInfo& info, const char* name) {
    info.name = name;
    info.number = nextTypeNumber();
    info.cppType = &typeid(T);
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
