// The event hub: typed announcements reach the listeners of their type, in subscription order,
// for as long as each subscription lives.
#include "engine/core/events.h"

#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

struct Won {
    int level;
};
struct Lost {
    int level;
};

using engine::EventHub;

TEST(EventHub, EachTypeReachesOnlyItsListenersInTheOrderTheySubscribed) {
    EventHub hub;
    std::vector<std::string> heard;
    auto a = hub.subscribe<Won>(
        [&](const Won& e) { heard.push_back("a won " + std::to_string(e.level)); });
    auto b = hub.subscribe<Lost>(
        [&](const Lost& e) { heard.push_back("b lost " + std::to_string(e.level)); });
    auto c = hub.subscribe<Won>(
        [&](const Won& e) { heard.push_back("c won " + std::to_string(e.level)); });
    hub.publish(Won{1});
    hub.publish(Lost{2});
    EXPECT_EQ(heard, (std::vector<std::string>{"a won 1", "c won 1", "b lost 2"}));
}

TEST(EventHub, ListeningEndsWithTheSubscription) {
    EventHub hub;
    int heard = 0;
    {
        auto s = hub.subscribe<Won>([&](const Won&) { ++heard; });
        hub.publish(Won{1});
        EventHub::Subscription moved = std::move(s);
        EXPECT_FALSE(s.active());
        EXPECT_TRUE(moved.active());
        hub.publish(Won{2});
    }
    hub.publish(Won{3});
    EXPECT_EQ(heard, 2);

    auto s = hub.subscribe<Won>([&](const Won&) { ++heard; });
    s.cancel();
    hub.publish(Won{4});
    EXPECT_EQ(heard, 2);
}

TEST(EventHub, ListenersMayCancelAndSubscribeWhileAnEventIsDelivered) {
    EventHub hub;
    std::vector<std::string> heard;
    std::optional<EventHub::Subscription> self, later, added;
    // The first cancels itself and the one after it, and adds a new one: the new one hears only
    // the next event, the cancelled ones nothing more.
    self = hub.subscribe<Won>([&](const Won& e) {
        heard.push_back("self " + std::to_string(e.level));
        self.reset();
        later.reset();
        added = hub.subscribe<Won>(
            [&](const Won& w) { heard.push_back("added " + std::to_string(w.level)); });
    });
    later = hub.subscribe<Won>(
        [&](const Won& e) { heard.push_back("later " + std::to_string(e.level)); });
    auto last = hub.subscribe<Won>(
        [&](const Won& e) { heard.push_back("last " + std::to_string(e.level)); });
    hub.publish(Won{1});
    hub.publish(Won{2});
    EXPECT_EQ(heard, (std::vector<std::string>{"self 1", "last 1", "last 2", "added 2"}));
}

TEST(EventHub, SubscriptionMayOutliveItsHub) {
    EventHub::Subscription s;
    {
        auto hub = std::make_unique<EventHub>();
        s = hub->subscribe<Won>([](const Won&) {});
        EXPECT_TRUE(s.active());
    }
    EXPECT_FALSE(s.active());
    s.cancel(); // nothing left to cancel; must not touch the gone hub
}

} // namespace
