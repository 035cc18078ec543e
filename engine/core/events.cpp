#include "engine/core/events.h"

#include <algorithm>

namespace engine {

void EventHub::Subscription::cancel() {
    const std::uint64_t id = std::exchange(id_, 0);
    const std::shared_ptr<State> state = state_.lock();
    state_.reset();
    if (id == 0 || !state) return;
    auto& listeners = state->listeners;
    const auto it = std::find_if(listeners.begin(), listeners.end(),
                                 [id](const Listener& l) { return l.id == id; });
    if (it == listeners.end()) return;
    if (state->delivering > 0) {
        // The listener may be the one running now: it is only marked, and goes once the
        // delivery is over.
        it->id = 0;
        state->cancelledWhileDelivering = true;
    } else {
        listeners.erase(it);
    }
}

void EventHub::deliver(const void* key, const void* event) const {
    // Kept alive here: a listener may drop the hub's owner while it runs.
    const std::shared_ptr<State> state = state_;
    ++state->delivering;
    // By index and up to the count at the start: a listener may subscribe another one.
    const std::size_t count = state->listeners.size();
    for (std::size_t i = 0; i < count; ++i) {
        const Listener& l = state->listeners[i];
        if (l.id == 0 || l.key != key) continue;
        const auto call = l.call;
        (*call)(event);
    }
    if (--state->delivering == 0 && state->cancelledWhileDelivering) {
        std::erase_if(state->listeners, [](const Listener& l) { return l.id == 0; });
        state->cancelledWhileDelivering = false;
    }
}

} // namespace engine
