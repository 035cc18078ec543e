#pragma once
// A fingerprint of where things are: objects' world positions and rotations, bit for bit, for
// tests that pin the simulation to a committed value.

#include "engine/base/math.h"
#include "engine/core/object.h"

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace test_support {

/// FNV-1a over the bit patterns of the floats given, in order.
class PoseHash {
public:
    void add(float f) {
        // memcpy rather than std::bit_cast, which the browser build's library lacks.
        std::uint32_t bits = 0;
        std::memcpy(&bits, &f, sizeof bits);
        for (int shift = 0; shift < 32; shift += 8) {
            hash_ ^= (bits >> shift) & 0xffu;
            hash_ *= 0x100000001b3ull;
        }
    }
    void add(const engine::Vec3& v) {
        add(v.x);
        add(v.y);
        add(v.z);
    }
    void add(const engine::Quat& q) {
        add(q.x);
        add(q.y);
        add(q.z);
        add(q.w);
    }
    /// The object's world position and rotation.
    void add(const engine::Object& o) {
        add(o.position());
        add(o.rotation());
    }
    std::uint64_t value() const { return hash_; }

private:
    std::uint64_t hash_ = 0xcbf29ce484222325ull;
};

/// A fingerprint as the pinned values are written in the tests ("0x" and 16 hex digits), so a
/// failure prints the value to paste.
inline std::string hexFingerprint(std::uint64_t v) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%016" PRIx64, v);
    return text;
}

} // namespace test_support
