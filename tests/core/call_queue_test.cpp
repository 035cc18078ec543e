// The pending-call queue against a plain sorted list: same calls, same order, same frames.
#include "engine/core/call_queue.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace {

using Target = engine::Id<engine::Component>;

struct Expected {
    double due;
    std::uint64_t id;
};

struct QueueCase {
    const char* name;
    double maxDelay; ///< delays drawn in [0, maxDelay)
    double frame;    ///< game seconds per frame
    int perFrame;    ///< calls scheduled each frame
    int frames;
    double bucket; ///< bucket width of the wheel
    std::size_t buckets;
};

class CallQueueOrder : public ::testing::TestWithParam<QueueCase> {};

} // namespace

TEST_P(CallQueueOrder, ReleasesEveryCallOnceWhenDueInDueThenSchedulingOrder) {
    const QueueCase& c = GetParam();
    engine::CallQueue q(c.bucket, c.buckets);
    std::mt19937 rng(17);
    std::uniform_real_distribution<double> delay(0.0, c.maxDelay);
    std::vector<Expected> waiting;
    std::uint64_t nextId = 0;
    double now = 0.0;
    std::vector<engine::CallQueue::Call> out;
    for (int f = 0; f < c.frames; ++f) {
        for (int i = 0; i < c.perFrame; ++i) {
            // Some share a due time exactly, as calls scheduled with one delay in one frame do.
            const double due = now + (i % 3 == 0 ? 0.5 : delay(rng));
            q.push(due, Target{nextId}, nullptr, static_cast<int>(nextId));
            waiting.push_back({due, nextId++});
        }
        now += c.frame;
        out.clear();
        q.takeDue(now, out);
        // Reference: what is due now, by due time then by scheduling order.
        std::vector<Expected> due;
        std::erase_if(waiting, [&](const Expected& e) {
            if (e.due > now) return false;
            due.push_back(e);
            return true;
        });
        std::sort(due.begin(), due.end(), [](const Expected& a, const Expected& b) {
            return a.due != b.due ? a.due < b.due : a.id < b.id;
        });
        ASSERT_EQ(out.size(), due.size()) << "frame " << f;
        for (std::size_t i = 0; i < due.size(); ++i) {
            ASSERT_EQ(out[i].target.value, due[i].id) << "frame " << f << " call " << i;
            ASSERT_EQ(std::get<int>(out[i].arg), static_cast<int>(due[i].id));
        }
        ASSERT_EQ(q.size(), waiting.size());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Core, CallQueueOrder,
    ::testing::Values(QueueCase{"WithinTheWheel", 5.0, 1.0 / 60.0, 40, 400, 1.0 / 64.0, 2048},
                      QueueCase{"MostlyBeyondTheWheel", 300.0, 1.0 / 60.0, 40, 400, 1.0 / 64.0, 64},
                      QueueCase{"LongFramesSkipBuckets", 10.0, 1.0 / 3.0, 30, 200, 1.0 / 64.0, 128},
                      QueueCase{"FrozenFrames", 1.0, 0.0, 5, 50, 1.0 / 64.0, 2048},
                      QueueCase{"TinyWheel", 2.0, 0.05, 20, 300, 0.01, 3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CoreCallQueue, ZeroDelayIsDueAtOnceEvenWhileFrozen) {
    engine::CallQueue q;
    std::vector<engine::CallQueue::Call> out;
    q.takeDue(2.0, out);
    q.push(2.0, Target{1}, nullptr, {});
    q.push(2.0 + 1e-9, Target{2}, nullptr, {});
    q.takeDue(2.0, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].target.value, 1u);
    EXPECT_EQ(q.size(), 1u);
}

TEST(CoreCallQueue, RemoveIfDropsFromTheWheelAndBeyond) {
    engine::CallQueue q(0.1, 4);
    for (std::uint64_t i = 0; i < 20; ++i)
        q.push(0.05 * static_cast<double>(i), Target{i % 2}, nullptr, {});
    q.removeIf([](const engine::CallQueue::Call& c) { return c.target == Target{1}; });
    EXPECT_EQ(q.size(), 10u);
    std::vector<engine::CallQueue::Call> out;
    q.takeDue(100.0, out);
    ASSERT_EQ(out.size(), 10u);
    for (std::size_t i = 0; i < out.size(); ++i) {
        EXPECT_EQ(out[i].target, Target{0});
        EXPECT_DOUBLE_EQ(out[i].due, 0.1 * static_cast<double>(i));
    }
    EXPECT_TRUE(q.empty());
}

TEST(CoreCallQueue, CallsReuseTheRoomOfCallsGoneOnceTheQueueHasBeenAtItsBusiest) {
    // Busier than the room the queue starts with, then a long run that never waits on more
    // calls at once than that, through every bucket of the wheel and beyond it, with calls
    // dropped along the way: the room the busiest moment made is all it ever needs.
    engine::CallQueue q(1.0 / 64.0, 256);
    std::vector<engine::CallQueue::Call> out;
    const std::size_t busiest = q.capacity() + 100;
    for (std::uint64_t i = 0; i < busiest; ++i)
        q.push(0.5 + 0.001 * static_cast<double>(i), Target{i}, nullptr, {});
    q.takeDue(10.0, out);
    ASSERT_EQ(out.size(), busiest);
    const std::size_t room = q.capacity();
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> delay(0.0, 12.0); // the wheel covers 4 s
    double now = 10.0;
    std::size_t ran = 0;
    for (int f = 0; f < 3000; ++f) {
        while (q.size() < busiest - 10)
            q.push(now + delay(rng), Target{static_cast<std::uint64_t>(f % 7)}, nullptr,
                   std::string("a text argument too long to sit inside the string"));
        if (f % 500 == 0)
            q.removeIf([](const engine::CallQueue::Call& c) { return c.target == Target{3}; });
        now += 1.0 / 60.0;
        out.clear();
        q.takeDue(now, out);
        ran += out.size();
    }
    EXPECT_GT(ran, 3000u);
    EXPECT_EQ(q.capacity(), room);
}
