/*
 * Keeps delayed calls in a wheel of time buckets plus a heap for those too far ahead, and hands
 * them out in order as the clock advances. A pushed call gets a slot and a sequence number, then
 * its tick decides between wheel and heap. Taking due calls walks the cursor bucket by bucket up
 * to the present, drawing heap calls into the wheel on the way. Buckets, heap and free list hold
 * slot indices, not pointers, so they stay valid when the slot store grows.
 */
#include "engine/core/call_queue.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
// Function objects rather than functions, so the sort and heap steps inline them.
struct Earlier {
    bool operator()(const CallQueue::Call& a, const CallQueue::Call& b) const {
        return a.due != b.due ? a.due < b.due : a.seq < b.seq;
    }
};
// The standard heap functions keep the greatest element in front; with the order reversed, that is
// the earliest call.
struct Later {
    bool operator()(const CallQueue::Call& a, const CallQueue::Call& b) const {
        return Earlier{}(b, a);
    }
};
constexpr Earlier earlier;
constexpr Later later;
} // namespace

namespace {
// Room for the calls a busy level keeps waiting at once (blinkers, timers, effects' steps).
constexpr std::size_t kStartSlots = 512;
constexpr std::size_t kStartFar = 64;
} // namespace

// At least one bucket, because ticks are taken modulo the wheel's size. The bucket length must be
// above zero, since tickOf divides by it.
CallQueue::CallQueue(double bucketSeconds, std::size_t buckets)
    : bucketSeconds_(bucketSeconds), wheel_(std::max<std::size_t>(buckets, 1)) {
    slots_.reserve(kStartSlots);
    far_.reserve(kStartFar);
}

std::uint64_t CallQueue::tickOf(double t) const {
    // Far beyond any run (an endless delay, say): one last tick that the wheel never reaches.
    constexpr double kLastTick = 1.0e18;
    // Written as a negation so that NaN gives tick 0 too, along with zero and negative times.
    if (!(t > 0.0)) return 0;
    const double tick = std::floor(t / bucketSeconds_);
    return tick < kLastTick ? static_cast<std::uint64_t>(tick)
                            : static_cast<std::uint64_t>(kLastTick);
}

std::uint32_t CallQueue::takeSlot(Call&& c) {
    if (freeSlots_ != kNone) {
        const std::uint32_t i = freeSlots_;
        freeSlots_ = slots_[i].next;
        slots_[i].call = std::move(c);
        slots_[i].next = kNone;
        return i;
    }
    slots_.push_back(Slot{std::move(c), kNone});
    return static_cast<std::uint32_t>(slots_.size() - 1);
}

// Overwrites the slot's link, so a caller walking a list must read the next index first.
void CallQueue::freeSlot(std::uint32_t i) {
    slots_[i].call.arg = Value{}; // lets go of a text argument now, not when the slot is reused
    slots_[i].next = freeSlots_;
    freeSlots_ = i;
}

void CallQueue::append(Bucket& bucket, std::uint32_t slot) {
    slots_[slot].next = kNone;
    if (bucket.tail == kNone)
        bucket.head = slot;
    else
        slots_[bucket.tail].next = slot;
    bucket.tail = slot;
}

void CallQueue::place(std::uint32_t slot, std::uint64_t tick) {
    // A late call goes into the current bucket, as its own has been passed; this also keeps the
    // unsigned subtraction below from wrapping.
    if (tick < cursor_) tick = cursor_;
    // With 2048 buckets and the cursor at 100, ticks 100 to 2147 fit. Tick 2148 would share a
    // bucket with 100 and come out a whole turn early, so it goes to the heap.
    if (tick - cursor_ < wheel_.size()) {
        append(wheel_[tick % wheel_.size()], slot);
    } else {
        far_.push_back(slot);
        std::push_heap(far_.begin(), far_.end(), [this](std::uint32_t a, std::uint32_t b) {
            return later(slots_[a].call, slots_[b].call);
        });
    }
}

void CallQueue::push(double due, Id<Component> target, const OpInfo* op, Value arg) {
    const std::uint32_t slot = takeSlot(Call{due, nextSeq_++, target, op, std::move(arg)});
    place(slot, tickOf(due));
    ++size_;
}

void CallQueue::pullFar() {
    const auto laterSlot = [this](std::uint32_t a, std::uint32_t b) {
        return later(slots_[a].call, slots_[b].call);
    };
    // The same bound as in place, so a call taken off the heap lands in the wheel and the loop
    // ends.
    while (!far_.empty() && tickOf(slots_[far_.front()].call.due) < cursor_ + wheel_.size()) {
        std::pop_heap(far_.begin(), far_.end(), laterSlot);
        const std::uint32_t slot = far_.back();
        far_.pop_back();
        place(slot, tickOf(slots_[slot].call.due));
    }
}

void CallQueue::takeDue(double now, std::vector<Call>& out) {
    if (size_ == 0) {
        cursor_ = std::max(cursor_, tickOf(now));
        return;
    }
    const std::uint64_t nowTick = tickOf(now);
    for (;;) {
        // Repeated for each cursor step, since every step brings one more tick within the wheel's
        // reach.
        pullFar();
        Bucket& bucket = wheel_[cursor_ % wheel_.size()];
        const std::size_t first = out.size();
        // A bucket the clock has passed is all due; of the one holding `now`, only part may be.
        const bool passed = cursor_ < nowTick;
        Bucket keep;
        for (std::uint32_t i = bucket.head; i != kNone;) {
            const std::uint32_t next = slots_[i].next;
            if (passed || slots_[i].call.due <= now) {
                out.push_back(std::move(slots_[i].call));
                freeSlot(i);
            } else {
                append(keep, i);
            }
            i = next;
        }
        bucket = keep;
        // Sorts only what this bucket added; buckets are visited in time order, so the whole
        // output ends up ordered.
        std::sort(out.begin() + static_cast<std::ptrdiff_t>(first), out.end(), earlier);
        size_ -= out.size() - first;
        // Once nothing waits, the remaining buckets need no visit and the cursor jumps ahead
        // below.
        if (cursor_ >= nowTick || size_ == 0) break;
        ++cursor_;
    }
    cursor_ = std::max(cursor_, nowTick);
}

// The predicate must not change the queue, whose lists are being relinked while it runs.
void CallQueue::removeIf(const std::function<bool(const Call&)>& drop) {
    for (Bucket& bucket : wheel_) {
        Bucket keep;
        for (std::uint32_t i = bucket.head; i != kNone;) {
            const std::uint32_t next = slots_[i].next;
            if (drop(slots_[i].call)) {
                freeSlot(i);
                --size_;
            } else {
                append(keep, i);
            }
            i = next;
        }
        bucket = keep;
    }
    const std::size_t before = far_.size();
    std::erase_if(far_, [&](std::uint32_t i) {
        if (!drop(slots_[i].call)) return false;
        freeSlot(i);
        return true;
    });
    if (far_.size() != before) {
        size_ -= before - far_.size();
        // Erasing from the middle breaks the heap order, so it is rebuilt.
        std::make_heap(far_.begin(), far_.end(), [this](std::uint32_t a, std::uint32_t b) {
            return later(slots_[a].call, slots_[b].call);
        });
    }
}

} // namespace engine
