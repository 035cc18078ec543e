/*
 * Holds callbacks with their due times and runs those that are due, in order.
 */
#include "engine/sdk/callback_queue.h"

#include <algorithm>

namespace engine {

void CallbackQueue::post(double due, std::function<void()> callback) {
    items_.push_back(Item{due, nextSeq_++, std::move(callback)});
}

void CallbackQueue::pump(double now) {
    const std::uint64_t limit = nextSeq_;
    std::vector<Item> due;
    for (auto it = items_.begin(); it != items_.end();) {
        if (it->due <= now && it->seq < limit) {
            // Moved out before any callback runs, because a callback may post again and so
            // reallocate items_ during the loop.
            due.push_back(std::move(*it));
            it = items_.erase(it);
        } else {
            ++it;
        }
    }
    std::sort(due.begin(), due.end(), [](const Item& a, const Item& b) {
        return a.due != b.due ? a.due < b.due : a.seq < b.seq;
    });
    for (Item& item : due)
        item.callback();
}

} // namespace engine
