// Heap allocations in a steady frame of play. A frame that allocates pays for the allocator on
// every frame and, on a phone, for the fragmentation and the pauses it brings; once a level runs,
// a frame should find every buffer it needs already grown.
//
// operator new and delete are replaced in this executable only, counting while the measured
// frames run; Bullet's blocks (contacts, manifolds, tree nodes) come through them too, from the
// lists the physics world keeps them in.
//   SteadyPlayFrame/L/W level L played by the bot: W s of play to let the level settle (every
//                       buffer grown, the first contacts and explosions had), then the game's
//                       frames counted (the bot's inputs fed between them), the delayed calls,
//                       routines, events, contacts and trace lines (written through the game's
//                       trace sink into a buffer of fixed size) included. allocs_per_frame is
//                       the mean (target 0), worst_frame the most in one frame, and
//                       frames_allocating how many frames allocated at all.
//   SteadyDeviceEvents  the player's devices in a window, without the window: level 1's gameplay
//                       scene with its canvases laid out, the engine's device router taking
//                       what a window delivers each frame (a key pressed and let go, a pad's
//                       stick, a finger landing, dragging and lifting); after a second of it to
//                       settle, the deliveries' allocations are counted (allocs_per_event,
//                       target 0). The frames between them are not counted here.
// Set PONDRAGE_ALLOC_WHERE=N to print the call stacks of the first N counted allocations.

#include "app/bot.h"
#include "app/session.h"
#include "bench/bench_data_dir.h"
#include "engine/base/log.h"
#include "engine/controls/controls_feed.h"
#include "engine/controls/device_router.h"
#include "engine/input/bindings.h"
#include "engine/render/window_platform.h"
#include "engine/ui/canvas_frame.h"
#include "game/state/game_constants.h"

#include <atomic>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <execinfo.h>
#include <filesystem>
#include <memory>
#include <new>
#include <ostream>
#include <streambuf>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::atomic<bool> gCounting{false};
std::atomic<std::uint64_t> gAllocations{0};
int gWhereLeft = 0;
thread_local bool gInHook = false;

void counted() {
    if (!gCounting.load(std::memory_order_relaxed) || gInHook) return;
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (gWhereLeft > 0) {
        gInHook = true;
        --gWhereLeft;
        void* frames[24];
        const int n = ::backtrace(frames, 24);
        static const char kRule[] = "---- allocation in a counted frame\n";
        (void)!::write(2, kRule, sizeof kRule - 1);
        ::backtrace_symbols_fd(frames, n, 2);
        gInHook = false;
    }
}

void* allocate(std::size_t size) {
    counted();
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}

void* allocateAligned(std::size_t size, std::align_val_t align) {
    counted();
    const auto a = static_cast<std::size_t>(align);
    const std::size_t rounded = (size + a - 1) / a * a;
    if (void* p = std::aligned_alloc(a, rounded ? rounded : a)) return p;
    throw std::bad_alloc();
}

} // namespace

void* operator new(std::size_t size) {
    return allocate(size);
}
void* operator new[](std::size_t size) {
    return allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    counted();
    return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    counted();
    return std::malloc(size ? size : 1);
}
void* operator new(std::size_t size, std::align_val_t align) {
    return allocateAligned(size, align);
}
void* operator new[](std::size_t size, std::align_val_t align) {
    return allocateAligned(size, align);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}

namespace {

/// The trace's own buffer: a fixed block the lines wrap around in, so the counted frames write
/// their trace lines (through the game's own trace sink) without the buffer growing.
class TraceBuffer : public std::streambuf {
public:
    TraceBuffer() : text_(1 << 20) { setp(text_.data(), text_.data() + text_.size()); }

protected:
    int_type overflow(int_type ch) override {
        setp(text_.data(), text_.data() + text_.size());
        if (!traits_type::eq_int_type(ch, traits_type::eof())) sputc(traits_type::to_char_type(ch));
        return traits_type::not_eof(ch);
    }

private:
    std::vector<char> text_;
};

/// Starts the session and opens the gameplay scene on `level`; says why in `state` when it cannot.
bool openLevel(pondrage::Session& session, int level, benchmark::State& state) {
    std::string error;
    if (!session.init(error)) {
        state.SkipWithError(error.c_str());
        return false;
    }
    game::GameConstants::activeLevel = level;
    if (!session.open("GamePlay")) {
        state.SkipWithError("the gameplay scene could not be opened");
        return false;
    }
    return true;
}

void SteadyPlayFrame(benchmark::State& state) {
    if (const char* where = std::getenv("PONDRAGE_ALLOC_WHERE")) gWhereLeft = std::atoi(where);
    const int level = static_cast<int>(state.range(0));
    const double settle = static_cast<double>(state.range(1));
    bench_support::DataDir data("alloc");
    pondrage::Session session(data.session());
    if (!openLevel(session, level, state)) return;
    engine::Engine& e = session.engine();
    TraceBuffer buffer;
    std::ostream traceOut(&buffer);
    engine::StreamSink trace(e.log(), traceOut);
    engine::ControlsFeed feed(e);
    pondrage::BotSettings settings;
    settings.firstLevel = settings.lastLevel = level;
    pondrage::Bot bot(e, feed, settings, e.randomStream("bot"));
    while (e.time().time < settle && bot.step())
        session.frame();

    std::uint64_t frames = 0;
    std::uint64_t worst = 0;
    std::uint64_t allocating = 0;
    const std::uint64_t before = gAllocations.load();
    for (auto _ : state) {
        // The bot stands in for the player's thumbs: its own bookkeeping is not the game's.
        if (!bot.step()) {
            state.SkipWithError("the level ended before the counted frames did");
            break;
        }
        const std::uint64_t at = gAllocations.load();
        gCounting = true;
        session.frame();
        gCounting = false;
        const std::uint64_t made = gAllocations.load() - at;
        worst = std::max(worst, made);
        if (made > 0) ++allocating;
        ++frames;
    }
    const auto total = static_cast<double>(gAllocations.load() - before);
    state.counters["allocs_per_frame"] = frames ? total / static_cast<double>(frames) : 0.0;
    state.counters["worst_frame"] = static_cast<double>(worst);
    state.counters["frames_allocating"] = static_cast<double>(allocating);
    state.counters["frames"] = static_cast<double>(frames);
}
void SteadyDeviceEvents(benchmark::State& state) {
    if (const char* where = std::getenv("PONDRAGE_ALLOC_WHERE")) gWhereLeft = std::atoi(where);
    bench_support::DataDir data("alloc_devices");
    const pondrage::SessionOptions options = data.session();
    pondrage::Session session(options);
    if (!openLevel(session, 1, state)) return;
    engine::Engine& e = session.engine();
    TraceBuffer buffer;
    std::ostream traceOut(&buffer);
    engine::StreamSink trace(e.log(), traceOut);
    engine::ControlsFeed feed(e);
    engine::BindingTable bindings;
    std::vector<std::string> problems;
    engine::readBindings(bindings, options.contentDir / "bindings.txt", {}, engine::deviceInputName,
                         problems);
    engine::CanvasFrame canvases(e);
    canvases.setScreen({1280.0f, 720.0f});
    engine::DeviceRouter router(e, canvases, feed, bindings, true);

    // One frame's worth of what a player's hands do, over and over.
    std::vector<engine::DeviceEvent> script;
    auto add = [&script](engine::DeviceEvent::Kind kind, const char* input, bool down, float value,
                         float x, float y, int pointer) {
        engine::DeviceEvent ev;
        ev.kind = kind;
        ev.input = input;
        ev.down = down;
        ev.value = value;
        ev.x = x;
        ev.y = y;
        ev.pointer = pointer;
        script.push_back(ev);
    };
    using Kind = engine::DeviceEvent::Kind;
    add(Kind::Button, "key Up", true, 0.0f, 0.0f, 0.0f, 0);
    add(Kind::PadAxis, "pad leftx", false, 0.6f, 0.0f, 0.0f, 0);
    add(Kind::PointerDown, "", true, 0.0f, 640.0f, 500.0f, 1);
    add(Kind::PointerMove, "", true, 0.0f, 660.0f, 510.0f, 1);
    add(Kind::PointerUp, "", false, 0.0f, 660.0f, 510.0f, 1);
    add(Kind::PadAxis, "pad leftx", false, 0.0f, 0.0f, 0.0f, 0);
    add(Kind::Button, "key Up", false, 0.0f, 0.0f, 0.0f, 0);
    add(Kind::MouseMotion, "", false, 0.0f, 0.0f, 0.0f, 0);

    auto frame = [&] {
        session.frame();
        router.update(1.0f / 60.0f);
        canvases.nodes(); // laid out as the window's drawing lays it out after the tick
    };
    for (int f = 0; f < 60; ++f) {
        for (const engine::DeviceEvent& ev : script)
            e.input().deliver(ev);
        frame();
    }
    std::uint64_t events = 0;
    const std::uint64_t before = gAllocations.load();
    for (auto _ : state) {
        gCounting = true;
        for (const engine::DeviceEvent& ev : script)
            e.input().deliver(ev);
        gCounting = false;
        events += script.size();
        frame();
    }
    const auto total = static_cast<double>(gAllocations.load() - before);
    state.counters["allocs_per_event"] = events ? total / static_cast<double>(events) : 0.0;
    state.counters["events"] = static_cast<double>(events);
}

// A fixed number of frames, all before the bot completes the level: level 1 is done in about 15 s
// (300 frames are 5 s of play), level 2 (cars to ram, traffic) in about 30 s, level 6, the
// busiest, in about 60 s, level 7 (the fire, free mode) in about 85 s.
BENCHMARK(SteadyPlayFrame)->Args({1, 5})->Iterations(300)->Unit(benchmark::kMicrosecond);
BENCHMARK(SteadyPlayFrame)->Args({2, 5})->Iterations(1200)->Unit(benchmark::kMicrosecond);
BENCHMARK(SteadyPlayFrame)->Args({6, 20})->Iterations(1200)->Unit(benchmark::kMicrosecond);
BENCHMARK(SteadyPlayFrame)->Args({7, 20})->Iterations(3000)->Unit(benchmark::kMicrosecond);

BENCHMARK(SteadyDeviceEvents)->Iterations(300)->Unit(benchmark::kMicrosecond);

} // namespace
