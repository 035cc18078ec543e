#include "engine/physics/bullet_memory.h"

#include <LinearMath/btAlignedAllocator.h>
#include <array>
#include <cstdint>
#include <mutex>
#include <new>

namespace engine::physics_detail {

namespace {

// Every block starts with a header of one alignment unit: which list it goes back to, and for a
// block too large or too strictly aligned for the lists, how it was taken.
constexpr std::size_t kUnit = 16;

// Under AddressSanitizer every block goes back to the system at once, so a use of a block after
// Bullet gave it back is still caught.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kKeep = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kKeep = false;
#else
constexpr bool kKeep = true;
#endif
#else
constexpr bool kKeep = true;
#endif
constexpr std::uint32_t kDirect = 0xffffffffu;

struct alignas(kUnit) Header {
    std::uint32_t sizeClass;
    std::uint32_t alignment; ///< of a direct block
    void* start;             ///< of a direct block: what the system gave
};
static_assert(sizeof(Header) == kUnit);

// Sizes kept: 16-byte steps to 256 (nodes, proxies, shapes), then powers of two to 64 KiB (a
// collision object, a body, the arrays Bullet doubles as they fill).
constexpr std::size_t kSmallStep = 16;
constexpr std::size_t kSmallClasses = 256 / kSmallStep;
constexpr std::size_t kLargeClasses = 8; // 512 .. 65536
constexpr std::size_t kClasses = kSmallClasses + kLargeClasses;

std::size_t classOf(std::size_t size) {
    if (size <= 256) return size == 0 ? 0 : (size - 1) / kSmallStep;
    std::size_t c = kSmallClasses;
    for (std::size_t s = 512; s < size; s *= 2)
        ++c;
    return c;
}

std::size_t sizeOfClass(std::size_t c) {
    if (c < kSmallClasses) return (c + 1) * kSmallStep;
    return std::size_t{512} << (c - kSmallClasses);
}

struct Lists {
    std::mutex lock; // Bullet runs on the main thread; a test may run a world on another
    std::array<Header*, kClasses> free{}; ///< linked through their first word after the header
    std::size_t waiting = 0;
};

Lists& lists() {
    // Never destroyed: Bullet objects held by statics may give their blocks back after main.
    static Lists* l = new Lists;
    return *l;
}

void* take(size_t size, int alignment) {
    const std::size_t align =
        alignment > static_cast<int>(kUnit) ? static_cast<std::size_t>(alignment) : kUnit;
    if (!kKeep || align > kUnit || size > sizeOfClass(kClasses - 1)) {
        // The header sits in the alignment unit just before the block.
        auto* start =
            static_cast<std::byte*>(::operator new (size + align, std::align_val_t{align}));
        auto* block = start + align;
        auto* h = reinterpret_cast<Header*>(block) - 1;
        h->sizeClass = kDirect;
        h->alignment = static_cast<std::uint32_t>(align);
        h->start = start;
        return block;
    }
    const std::size_t c = classOf(size);
    Lists& l = lists();
    {
        const std::lock_guard<std::mutex> hold(l.lock);
        if (Header* h = l.free[c]) {
            l.free[c] = *reinterpret_cast<Header**>(h + 1);
            --l.waiting;
            return h + 1;
        }
    }
    auto* h =
        static_cast<Header*>(::operator new (kUnit + sizeOfClass(c), std::align_val_t{kUnit}));
    h->sizeClass = static_cast<std::uint32_t>(c);
    h->alignment = kUnit;
    h->start = h;
    return h + 1;
}

void giveBack(void* block) {
    if (!block) return;
    Header* h = static_cast<Header*>(block) - 1;
    if (h->sizeClass == kDirect) {
        ::operator delete (h->start, std::align_val_t{h->alignment});
        return;
    }
    // Linked by the start of what the system gave, so a leak checker still sees each kept block.
    Lists& l = lists();
    const std::lock_guard<std::mutex> hold(l.lock);
    *reinterpret_cast<Header**>(h + 1) = l.free[h->sizeClass];
    l.free[h->sizeClass] = h;
    ++l.waiting;
}

const bool kInstalled = [] {
    btAlignedAllocSetCustomAligned(&take, &giveBack);
    return true;
}();

} // namespace

bool bulletMemoryKept() {
    return kInstalled && kKeep;
}

std::size_t bulletBlocksWaiting() {
    Lists& l = lists();
    const std::lock_guard<std::mutex> hold(l.lock);
    return l.waiting;
}

} // namespace engine::physics_detail
