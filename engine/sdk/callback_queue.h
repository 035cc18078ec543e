#pragma once
// Callbacks an SDK owes the game, held until the main thread collects them at the start of a frame.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace engine {

class CallbackQueue {
public:
    /// Queues `callback` to run at the first pump at or after `due` (real seconds).
    void post(double due, std::function<void()> callback);
    /// Runs the callbacks due at `now`, by due time and then in posting order. Callbacks posted
    /// while it runs wait for a later pump, even when already due, so a callback that asks again
    /// at once (reload on failure) cannot spin within one frame.
    void pump(double now);
    std::size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    void clear() { items_.clear(); }

private:
    struct Item {
        double due;
        std::uint64_t seq;
        std::function<void()> callback;
    };
    std::vector<Item> items_;
    std::uint64_t nextSeq_ = 0;
};

} // namespace engine
