#pragma once
// A typed reference to a scene object or a component that may go away: it holds a
// generation-checked handle, never a bare pointer, so reading it after the object was destroyed
// (by `destroy`, `destroyImmediate` or its scene unloading) gives null instead of a dangling
// pointer. Use it for anything held across frames: content fields, button bindings, a bot's
// targets, saved object lists.
//
//   engine::Ref<engine::Object> target;     // a content field like `Object*`, but safe
//   if (engine::Object* t = target.get()) ...   // null: unset or destroyed

#include "engine/core/handle_table.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace engine {

class Object;
class Component;

namespace detail {
/// The engine's table the item's handle is in (null for a component with no handle yet).
const HandleTable<Object>* tableOf(const Object& o);
const HandleTable<Component>* tableOf(const Component& c);
Id<Object> handleOf(const Object& o);
Id<Component> handleOf(const Component& c);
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
            table_ = nullptr;
            handle_ = {};
            return;
        }
        table_ = detail::tableOf(*asBase(item));
        handle_ = detail::handleOf(*asBase(item));
        if (!handle_) table_ = nullptr; // already destroyed: reads as missing
    }

    /// The object, or null when the reference is unset or what it named was destroyed. A lookup
    /// in the engine's handle table, inline: walkers and cameras read theirs every frame.
    T* get() const {
        if (!table_) return nullptr;
        if constexpr (std::is_same_v<T, Object>) {
            return table_->get(handle_);
        } else {
            // The type was checked when the reference was set.
            return static_cast<T*>(table_->get(handle_));
        }
    }
    T* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }
    /// Set at some time (it may be missing now).
    bool isSet() const { return static_cast<bool>(handle_); }
    auto handle() const { return handle_; }

    friend bool operator==(const Ref& a, const Ref& b) {
        return a.handle_ == b.handle_ && a.table_ == b.table_;
    }

private:
    static auto asBase(T* item) {
        if constexpr (std::is_same_v<T, Object>)
            return static_cast<const Object*>(item);
        else
            return static_cast<const Component*>(item);
    }
    using Base = std::conditional_t<std::is_same_v<T, Object>, Object, Component>;
    /// One per engine: the same table is the same engine.
    const HandleTable<Base>* table_ = nullptr;
    Id<Base> handle_;
};

} // namespace engine
