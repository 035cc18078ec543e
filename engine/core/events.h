#pragma once
// What the physics layer reports to components, and the hub that carries announcements from one
// part of the game to whoever listens (a level's outcome to the app's summary, say).

#include "engine/base/math.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace engine {

class Object;

/// A contact that began this physics step.
struct Collision {
    /// The other party: the object that carries its physics body, or the object of the collider
    /// that was hit when that collider has no body.
    Object* other = nullptr;
    /// The object of the other party's collider itself.
    Object* otherCollider = nullptr;
    Vec3 point{0.0f};
    Vec3 normal{0.0f}; ///< from the other party towards this one
    Vec3 relativeVelocity{0.0f};
    float impulse = 0.0f;
};

namespace detail {
/// One address per event type, the same in every translation unit.
template <class E>
const void* eventKey() {
    static const char key = 0;
    return &key;
}
} // namespace detail

/// Typed announcements. The event types belong to the parts that send them; the hub only carries
/// them. Listeners hear an event at once, in the order they subscribed; one that subscribes while
/// an event is being delivered hears the next one.
class EventHub {
    struct Listener {
        std::uint64_t id;
        const void* key;
        /// Shared, so it outlives a reallocation of the list by a listener that subscribes.
        std::shared_ptr<const std::function<void(const void*)>> call;
    };
    struct State {
        std::vector<Listener> listeners;
        std::uint64_t nextId = 1;
        int delivering = 0;
        bool cancelledWhileDelivering = false;
    };

public:
    /// Listening lasts as long as this does. It may outlive the hub (then it does nothing).
    class [[nodiscard]] Subscription {
    public:
        Subscription() = default;
        ~Subscription() { cancel(); }
        Subscription(Subscription&& other) noexcept
            : state_(std::move(other.state_)), id_(std::exchange(other.id_, 0)) {}
        Subscription& operator=(Subscription&& other) noexcept {
            if (this != &other) {
                cancel();
                state_ = std::move(other.state_);
                id_ = std::exchange(other.id_, 0);
            }
            return *this;
        }
        Subscription(const Subscription&) = delete;
        Subscription& operator=(const Subscription&) = delete;

        bool active() const { return id_ != 0 && !state_.expired(); }
        void cancel();

    private:
        friend class EventHub;
        Subscription(std::weak_ptr<State> state, std::uint64_t id)
            : state_(std::move(state)), id_(id) {}
        std::weak_ptr<State> state_;
        std::uint64_t id_ = 0;
    };

    template <class E>
    Subscription subscribe(std::function<void(const E&)> listener) {
        const std::uint64_t id = state_->nextId++;
        state_->listeners.push_back({id, detail::eventKey<E>(),
                                     std::make_shared<const std::function<void(const void*)>>(
                                         [listener = std::move(listener)](const void* event) {
                                             listener(*static_cast<const E*>(event));
                                         })});
        return Subscription(state_, id);
    }

    template <class E>
    void publish(const E& event) const {
        deliver(detail::eventKey<E>(), &event);
    }

private:
    void deliver(const void* key, const void* event) const;

    std::shared_ptr<State> state_ = std::make_shared<State>();
};

} // namespace engine
