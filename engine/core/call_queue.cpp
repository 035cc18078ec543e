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
struct Later {
    bool operator()(const CallQueue::Call& a, const CallQueue::Call& b) const {
        return Earlier{}(b, a);
    }
};
constexpr Earlier earlier;
constexpr Later later;
} // namespace

CallQueue::CallQueue(double bucketSeconds, std::size_t buckets)
    : bucketSeconds_(bucketSeconds), wheel_(std::max<std::size_t>(buckets, 1)) {}

std::uint64_t CallQueue::tickOf(double t) const {
    // Far beyond any run (an endless delay, say): one last tick that the wheel never reaches.
    constexpr double kLastTick = 1.0e18;
    if (!(t > 0.0)) return 0;
    const double tick = std::floor(t / bucketSeconds_);
    return tick < kLastTick ? static_cast<std::uint64_t>(tick)
                            : static_cast<std::uint64_t>(kLastTick);
}

void CallQueue::place(Call&& c, std::uint64_t tick) {
    if (tick < cursor_) tick = cursor_;
    if (tick - cursor_ < wheel_.size()) {
        wheel_[tick % wheel_.size()].push_back(std::move(c));
    } else {
        far_.push_back(std::move(c));
        std::push_heap(far_.begin(), far_.end(), later);
    }
}

void CallQueue::push(double due, Id<Component> target, const OpInfo* op, Value arg) {
    place(Call{due, nextSeq_++, target, op, std::move(arg)}, tickOf(due));
    ++size_;
}

void CallQueue::pullFar() {
    while (!far_.empty() && tickOf(far_.front().due) < cursor_ + wheel_.size()) {
        std::pop_heap(far_.begin(), far_.end(), later);
        Call c = std::move(far_.back());
        far_.pop_back();
        const std::uint64_t tick = tickOf(c.due);
        place(std::move(c), tick);
    }
}

void CallQueue::takeDue(double now, std::vector<Call>& out) {
    if (size_ == 0) {
        cursor_ = std::max(cursor_, tickOf(now));
        return;
    }
    const std::uint64_t nowTick = tickOf(now);
    for (;;) {
        pullFar();
        std::vector<Call>& bucket = wheel_[cursor_ % wheel_.size()];
        const std::size_t first = out.size();
        if (cursor_ < nowTick) {
            // A bucket the clock has passed: all of it is due.
            if (out.empty()) {
                out.swap(bucket); // the bucket keeps the old storage of `out` for reuse
            } else {
                for (Call& c : bucket)
                    out.push_back(std::move(c));
            }
            bucket.clear();
        } else {
            // The bucket holding `now`: only part of it may be due.
            std::size_t keep = 0;
            for (Call& c : bucket) {
                if (c.due <= now)
                    out.push_back(std::move(c));
                else
                    bucket[keep++] = std::move(c);
            }
            bucket.resize(keep);
        }
        std::sort(out.begin() + static_cast<std::ptrdiff_t>(first), out.end(), earlier);
        size_ -= out.size() - first;
        if (cursor_ >= nowTick || size_ == 0) break;
        ++cursor_;
    }
    cursor_ = std::max(cursor_, nowTick);
}

void CallQueue::removeIf(const std::function<bool(const Call&)>& drop) {
    for (std::vector<Call>& bucket : wheel_) {
        const std::size_t before = bucket.size();
        std::erase_if(bucket, drop);
        size_ -= before - bucket.size();
    }
    const std::size_t before = far_.size();
    std::erase_if(far_, drop);
    if (far_.size() != before) {
        size_ -= before - far_.size();
        std::make_heap(far_.begin(), far_.end(), later);
    }
}

} // namespace engine
