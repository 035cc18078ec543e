/*
 * Connects a component to the engine, which it reaches through its owning object, so nearly
 * everything here needs that object to be set. Delayed calls and routines are handed to the engine
 * with the component as their owner, while a direct call looks up the operation and runs it on the
 * spot.
 */
#include "engine/core/component.h"

#include "engine/core/engine.h"
#include "engine/core/object.h"

namespace engine {

Component::~Component() = default;

Engine& Component::engine() const {
    return object_->engine();
}

const std::string& Component::tag() const {
    return object_->tag();
}

void Component::setEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    // The flag is kept in any case, but the engine hears of it only if the component's live state
    // can change now. The object is tested first because engine() dereferences it.
    if (!object_ || !object_->activeInHierarchy() || !awoken_ || destroyed_) return;
    engine().componentLive(*this, enabled);
}

bool Component::invoke(std::string_view method, float delay) {
    return engine().schedule(*this, method, delay, {});
}

bool Component::invoke(std::string_view method, float delay, Value arg) {
    return engine().schedule(*this, method, delay, std::move(arg));
}

bool Component::call(std::string_view method, const Value& arg) {
    const OpInfo* op = type().findOp(method);
    if (!op) {
        engine().log().error(type().name + " has no method \"" + std::string(method) + "\"");
        return false;
    }
    // Kinds must match exactly; nothing is converted before the operation receives the value.
    if (op->arg != argKindOf(arg)) {
        engine().log().error(type().name + "." + op->name + " takes " +
                             std::string(argKindName(op->arg)) + ", not " +
                             std::string(argKindName(argKindOf(arg))));
        return false;
    }
    op->call(*this, arg);
    return true;
}

void Component::cancelInvokes() {
    engine().cancelScheduled(*this);
}

void Component::startRoutine(Routine routine) {
    engine().startRoutine(*this, std::move(routine));
}

void Component::stopAllRoutines() {
    engine().stopRoutines(*this);
}

void Component::log(std::string_view line) const {
    object_->engine().log().info(line);
}

void Component::log(std::string_view first, std::string_view second) const {
    object_->engine().log().writeJoined("log", [&](std::string& line) {
        line += first;
        line += second;
    });
}

} // namespace engine
