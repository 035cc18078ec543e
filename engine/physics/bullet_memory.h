#pragma once
// Where Bullet's memory comes from. Private to engine/physics.
//
// Bullet takes and gives back small blocks all through play: a broadphase tree node each time a
// box moves between its trees or a pair is found, a proxy and a collision object each time a
// collider joins, a compound shape each time a body's colliders change. Every block it gives back
// is kept, by size, for the next request of that size, so once a level has had its busiest
// moment a step asks the system for nothing. Blocks are never handed back to the system: what is
// kept is at most what Bullet held at its peak.

#include <cstddef>

namespace engine::physics_detail {

/// Bullet's blocks come from here from the start of the program on (set up before main, so no
/// block Bullet made elsewhere is ever given back here). Returns whether given-back blocks are
/// kept for reuse (not under AddressSanitizer); calling it keeps this part of the engine in every
/// program that makes a physics world.
bool bulletMemoryKept();

/// How many blocks the kept lists hold, waiting to be used again (for tests).
std::size_t bulletBlocksWaiting();

} // namespace engine::physics_detail
