/*
 * Keeps contexts in push order, newest at the back, so the search from the back lets the latest
 * claim win.
 */
#include "engine/input/input_contexts.h"

#include <algorithm>

namespace engine {

InputContextId InputContexts::push(InputContext context) {
    // Ids count up from 1 and removal frees none, so a repeated remove misses newer contexts.
    const auto id = static_cast<InputContextId>(next_++);
    entries_.push_back({id, std::move(context)});
    return id;
}

void InputContexts::remove(InputContextId id) {
    std::erase_if(entries_, [id](const Entry& e) { return e.id == id; });
}

// The result points into `entries_`; a later push or remove may leave it dangling.
const InputContext* InputContexts::claimant(std::string_view input) const {
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
        const InputContext& c = it->context;
        if (c.claimsAll || std::find(c.claims.begin(), c.claims.end(), input) != c.claims.end())
            return &c;
    }
    return nullptr;
}

// Copies only pointers, which go stale the same way.
std::vector<const InputContext*> InputContexts::stack() const {
    std::vector<const InputContext*> out;
    for (const Entry& e : entries_)
        out.push_back(&e.context);
    return out;
}

} // namespace engine
