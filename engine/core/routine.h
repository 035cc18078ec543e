#pragma once
// Stepwise routines as C++20 coroutines.
//
//   engine::Routine Timer::redraw() {
//       while (!stop) {
//           drawText();
//           co_await engine::WaitSeconds{0.2f};
//       }
//   }
//   ...
//   startRoutine(redraw());
//
// A routine runs at once up to its first wait, then resumes in the routine step of a later frame.
// Waits on game time hold while the game is frozen; frame and scene-load waits do not. A routine
// ends with its component.

#include "engine/core/coroutine.h"

#include <cstdint>
#include <exception>
#include <memory>

namespace engine {

class Engine;
class AsyncLoad;

class Routine {
public:
    struct promise_type {
        enum class Wait { None, Seconds, Frame, Load };
        Engine* engine = nullptr;
        Wait wait = Wait::None;
        double until = 0.0;
        std::uint64_t frame = 0;
        std::shared_ptr<const AsyncLoad> load;

        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { std::terminate(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : h_(h) {}
    Routine(Routine&& o) noexcept : h_(o.h_) { o.h_ = {}; }
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            reset();
            h_ = o.h_;
            o.h_ = {};
        }
        return *this;
    }
    ~Routine() { reset(); }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;

    Handle release() {
        Handle h = h_;
        h_ = {};
        return h;
    }
    bool valid() const { return static_cast<bool>(h_); }

private:
    void reset() {
        if (h_) h_.destroy();
        h_ = {};
    }
    Handle h_;
};

/// Waits this many seconds of game time.
struct WaitSeconds {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

/// Waits until the next frame.
struct WaitFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

/// Waits until an asynchronous scene load has finished. Keep the load in a variable of the routine
/// (`auto load = engine().loadSceneAsync(...); co_await WaitLoad{load};`): the compiler we build
/// with (GCC 12) destroys temporaries of a co_await expression twice, so this awaiter holds only a
/// plain pointer and the routine takes its own share of the load while it waits.
struct WaitLoad {
    WaitLoad(const std::shared_ptr<AsyncLoad>& l) : load(l.get()) {}
    WaitLoad(const std::shared_ptr<const AsyncLoad>& l) : load(l.get()) {}
    const AsyncLoad* load = nullptr;
    bool await_ready() const noexcept;
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

} // namespace engine
