#pragma once
// The pending delayed calls, ordered by due time and then by scheduling order.
//
// A timing wheel of short buckets covers the next half minute of game time; calls due later wait
// in a heap and move into the wheel as it turns. A frame touches only the buckets its game time
// passed, so its cost does not grow with the number of calls still waiting.
//
// Every call waits in one kept store of slots, the buckets linking theirs: a call scheduled into a
// bucket never used before finds its room already there, and the store grows only when more
// calls wait at once than ever before (it starts with room for a busy level's).

#include "engine/core/handle_table.h"
#include "engine/core/value.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace engine {

class Component;
struct OpInfo;

class CallQueue {
public:
    struct Call {
        double due = 0.0;
        std::uint64_t seq = 0;
        Id<Component> target;
        const OpInfo* op = nullptr;
        Value arg;
    };

    /// `bucketSeconds` of game time per bucket, `buckets` in the wheel.
    explicit CallQueue(double bucketSeconds = 1.0 / 64.0, std::size_t buckets = 2048);

    /// Adds a call due at game time `due` (not before the last `takeDue` time).
    void push(double due, Id<Component> target, const OpInfo* op, Value arg);
    /// Appends every call due at or before `now` to `out`, in due-time then scheduling order,
    /// and removes them from the queue.
    void takeDue(double now, std::vector<Call>& out);
    /// Removes the calls for which `drop` is true.
    void removeIf(const std::function<bool(const Call&)>& drop);

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    /// How many calls may wait at once before the store grows.
    std::size_t capacity() const { return slots_.capacity(); }

private:
    static constexpr std::uint32_t kNone = 0xffffffffu;
    struct Slot {
        Call call;
        std::uint32_t next = kNone; ///< the next slot of its bucket, or of the free list
    };
    struct Bucket {
        std::uint32_t head = kNone, tail = kNone;
    };

    std::uint64_t tickOf(double t) const;
    std::uint32_t takeSlot(Call&& c);
    void freeSlot(std::uint32_t i);
    /// Puts the slot last in the bucket's list (calls due in one bucket keep their order).
    void append(Bucket& bucket, std::uint32_t slot);
    void place(std::uint32_t slot, std::uint64_t tick);
    void pullFar();

    double bucketSeconds_;
    std::vector<Slot> slots_;
    std::uint32_t freeSlots_ = kNone; ///< head of the unused slots
    std::vector<Bucket> wheel_;
    std::vector<std::uint32_t> far_; ///< min-heap of the slots of calls beyond the wheel
    std::uint64_t cursor_ = 0;       ///< tick of the bucket holding the current time
    std::uint64_t nextSeq_ = 1;
    std::size_t size_ = 0;
};

} // namespace engine
