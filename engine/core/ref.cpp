#include "engine/core/ref.h"

#include "engine/core/engine.h"
#include "engine/core/object.h"

namespace engine::detail {

Engine* engineOf(const Object& o) {
    return &o.engine();
}

Engine* engineOf(const Component& c) {
    return c.handle() ? &c.engine() : nullptr;
}

std::uint64_t handleOf(const Object& o) {
    return o.handle();
}

std::uint64_t handleOf(const Component& c) {
    return c.handle();
}

Object* objectByHandle(const Engine& e, std::uint64_t handle) {
    return e.objectByHandle(handle);
}

Component* componentByHandle(const Engine& e, std::uint64_t handle) {
    return e.componentByHandle(handle);
}

} // namespace engine::detail
