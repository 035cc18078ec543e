#pragma once
// A typed reference to a scene object or a component that may go away: it holds a
// generation-checked handle, never a bare pointer, so reading it after the object was destroyed
// (by `destroy`, `destroyImmediate` or its scene unloading) gives null instead of a dangling
// pointer. Use it for anything held across frames: content fields, button bindings, a bot's
// targets, saved object lists.
//
//   engine::Ref<engine::Object> target;     // a content field like `Object*`, but safe
//   if (engine::Object* t = target.get()) ...   // null: unset or destroyed

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace engine {

class Engine;
class Object;
class Component;

namespace detail {
Engine* engineOf(const Object& o);
Engine* engineOf(const Component& c);
std::uint64_t handleOf(const Object& o);
std::uint64_t handleOf(const Component& c);
Object* objectByHandle(const Engine& e, std::uint64_t handle);
Component* componentByHandle(const Engine& e, std::uint64_t handle);
} // namespace detail

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* item) { reset(item); }
    Ref& operator=(T* item) {
        reset(item);
        return *this;
    }

    void reset(T* item = nullptr) {
        if (!item) {
            engine_ = nullptr;
            handle_ = 0;
            return;
        }
        engine_ = detail::engineOf(*asBase(item));
        handle_ = detail::handleOf(*asBase(item));
        if (handle_ == 0) engine_ = nullptr; // already destroyed: reads as missing
    }

    /// The object, or null when the reference is unset or what it named was destroyed.
    T* get() const {
        if (!engine_) return nullptr;
        if constexpr (std::is_same_v<T, Object>) {
            return detail::objectByHandle(*engine_, handle_);
        } else {
            // The type was checked when the reference was set.
            return static_cast<T*>(detail::componentByHandle(*engine_, handle_));
        }
    }
    T* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }
    /// Set at some time (it may be missing now).
    bool isSet() const { return handle_ != 0; }
    std::uint64_t handle() const { return handle_; }

    friend bool operator==(const Ref& a, const Ref& b) {
        return a.handle_ == b.handle_ && a.engine_ == b.engine_;
    }

private:
    static auto asBase(T* item) {
        if constexpr (std::is_same_v<T, Object>)
            return static_cast<const Object*>(item);
        else
            return static_cast<const Component*>(item);
    }
    Engine* engine_ = nullptr;
    std::uint64_t handle_ = 0;
};

} // namespace engine
