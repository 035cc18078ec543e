/*
 * Finds the handle and table that a Ref stores, kept out of ref.h so that header needs only
 * forward declarations of Object and Component.
 */
#include "engine/core/ref.h"

#include "engine/core/engine.h"
#include "engine/core/object.h"

namespace engine::detail {

const HandleTable<Object>* tableOf(const Object& o) {
    return &o.engine().objectHandles();
}

const HandleTable<Component>* tableOf(const Component& c) {
    return c.handle() ? &c.engine().componentHandles() : nullptr;
}

Id<Object> handleOf(const Object& o) {
    return o.handle();
}

Id<Component> handleOf(const Component& c) {
    return c.handle();
}

} // namespace engine::detail
