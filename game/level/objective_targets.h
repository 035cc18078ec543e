#pragma once
// What the running level asks of the player right now, read from its live content: the fire to
// put out, the race flag to reach, the zone to stay in, or the barrels, cars and containers still
// to destroy, and how far along that stage is. The markers and the progress widget read it each
// frame; it only looks, it changes nothing in the level.

#include "engine/core/ref.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace engine {
class Object;
}

namespace game {

class barrelHit;
class CheckPoints;
class DestinationPoint;
class GamePlayManager;
class LevelManager;
class MyParticleSystem;

struct CurrentObjective {
    enum class Kind { None, Targets, Fire, Race, Zone };
    Kind kind = Kind::None;
    /// The live targets of this stage: each gets a marker (not the zone the goose stands in).
    std::vector<const engine::Object*> targets;
    /// Targets destroyed or flags passed, of those the stage needs.
    int done = 0;
    int needed = 0;
    /// A fire's strength left, or a zone's fill, 0 to 1.
    float fraction = 0.0f;
    /// "Barrels", "Cars", "Containers" or "Targets"; "basket" or "box" for a zone.
    std::string noun;

    void clear();
};

/// Ramming targets under a level's root, hidden (blown up) ones included: those counted toward the
/// objective and all of them.
struct TargetTally {
    int counted = 0;
    int total = 0;
    /// "Barrels", "Cars" or "Containers" when all are of one kind, else "Targets".
    std::string noun;
};

/// The content root of the level being played: the first of the loader's levels that is active
/// (null when none is).
engine::Object* playedLevelRoot(const LevelManager& lm);

/// Reads a level's objectives from its content. Which fires, flags, zones and ramming targets a
/// level has is fixed when its content is built, so they are gathered once per level root (in tree
/// order, held by reference so a destroyed one reads as gone); what is live, burning or counted
/// changes every frame and is read afresh on every call. The markers read it every frame and the
/// results panel once, through the same reader, so both tell the same story.
class ObjectiveReader {
public:
    /// The stage the level is in, in this order: a fire still burning, the player's race flag
    /// that is up, a zone that is open, then (on levels that complete through the count) the
    /// targets not yet counted. `level` is the level played; `gpm` gives the zone's ring (may be
    /// null).
    void read(const engine::Object& levelRoot, int level, const GamePlayManager* gpm,
              CurrentObjective& out);
    TargetTally tally(const engine::Object& levelRoot);

private:
    void gather(const engine::Object& levelRoot);

    engine::Id<engine::Object> root_;
    /// Objects alive in the engine when gathered: one made or destroyed since gathers again.
    std::size_t objects_ = 0;
    std::vector<engine::Ref<MyParticleSystem>> fires_;
    std::vector<engine::Ref<CheckPoints>> flags_;
    std::vector<engine::Ref<DestinationPoint>> zones_;
    std::vector<engine::Ref<barrelHit>> targets_;
};

} // namespace game
