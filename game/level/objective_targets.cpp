/*
 * Turns a level's object tree into one answer to what the player has to do next. gather walks the
 * tree and keeps four lists of references, which read and tally reuse until the root or the
 * engine's object count differs from what was recorded. read tries fire, race flag, zone and
 * counted targets in that order, and the first stage found fills the caller's CurrentObjective.
 * tally supplies the counts for the last stage and can also be called alone.
 */
#include "game/level/objective_targets.h"

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/ui/widgets.h"
#include "game/level/game_play_manager.h"
#include "game/level/level_manager.h"
#include "game/objectives/barrel_hit.h"
#include "game/objectives/check_points.h"
#include "game/objectives/destination_point.h"
#include "game/objectives/my_particle_system.h"
#include "game/state/game_constants.h"

#include <algorithm>

namespace game {

namespace {

bool live(const engine::Object* o) {
    return o && o->activeInHierarchy() && !o->pendingDestroy();
}

template <class F>
void visit(const engine::Object& o, const F& f) {
    f(o);
    for (const auto& child : o.children())
        visit(*child, f);
}

bool burning(const MyParticleSystem& fire) {
    return live(fire.fireHigh) || live(fire.fireMedium) || live(fire.fireLow);
}

/// Flags of the player's chain that `marker` still has to pass, itself and the finish included.
int flagsLeft(const CheckPoints& marker) {
    // With a marker followed by one more flag and then the finish, left goes 1, 2, 3. The walk
    // also ends at a next object that is missing or has no CheckPoints, and the guard of 64 steps
    // stops a loop that never returns to `marker`.
    int left = 1;
    const CheckPoints* at = &marker;
    // A chain that loops without a finish counts once around.
    for (int guard = 0; guard < 64 && !at->object().compareTag("Finish"); ++guard) {
        const engine::Object* next = at->nextCheckPoint;
        const CheckPoints* step = next ? next->getComponent<CheckPoints>() : nullptr;
        if (!step || step == &marker) break;
        at = step;
        ++left;
    }
    return left;
}

} // namespace

void CurrentObjective::clear() {
    kind = Kind::None;
    targets.clear();
    done = needed = 0;
    fraction = 0.0f;
    noun.clear();
}

engine::Object* playedLevelRoot(const LevelManager& lm) {
    for (engine::Object* root : lm.levels)
        if (root && root->activeSelf()) return root;
    return nullptr;
}

void ObjectiveReader::gather(const engine::Object& levelRoot) {
    root_ = levelRoot.handle();
    objects_ = levelRoot.engine().objectCount();
    fires_.clear();
    flags_.clear();
    zones_.clear();
    targets_.clear();
    visit(levelRoot, [&](const engine::Object& o) {
        if (auto* f = o.getComponent<MyParticleSystem>()) fires_.emplace_back(f);
        if (auto* c = o.getComponent<CheckPoints>()) flags_.emplace_back(c);
        if (auto* z = o.getComponent<DestinationPoint>()) zones_.emplace_back(z);
        if (auto* t = o.getComponent<barrelHit>()) targets_.emplace_back(t);
    });
}

TargetTally ObjectiveReader::tally(const engine::Object& levelRoot) {
    if (levelRoot.handle() != root_ || levelRoot.engine().objectCount() != objects_)
        gather(levelRoot);
    TargetTally t;
    std::string_view kind;
    bool mixed = false;
    for (const auto& ref : targets_) {
        const barrelHit* target = ref.get();
        if (!target || !target->isTarget()) continue;
        ++t.total;
        if (target->counted()) ++t.counted;
        const std::string_view k = target->kind();
        // A counted target may have no kind; it adds to the totals but does not make the noun
        // mixed. Barrel, barrel, car ends as "Targets", three containers as "Containers".
        if (kind.empty())
            kind = k;
        else if (!k.empty() && k != kind)
            mixed = true;
    }
    t.noun = mixed || kind.empty() ? "Targets"
             : kind == "barrel"    ? "Barrels"
             : kind == "car"       ? "Cars"
                                   : "Containers";
    return t;
}

void ObjectiveReader::read(const engine::Object& levelRoot, int level, const GamePlayManager* gpm,
                           CurrentObjective& out) {
    if (levelRoot.handle() != root_ || levelRoot.engine().objectCount() != objects_)
        gather(levelRoot);
    // Cleared first because each stage fills only the fields it uses; the others would keep the
    // last frame's values, and a level with no stage has to end as None.
    out.clear();
    const MyParticleSystem* fire = nullptr;
    for (const auto& ref : fires_) {
        const MyParticleSystem* f = ref.get();
        if (f && live(&f->object()) && f->isLive() && burning(*f)) {
            fire = f;
            break;
        }
    }
    if (fire) {
        out.kind = CurrentObjective::Kind::Fire;
        out.targets.push_back(&fire->object());
        // The fire goes out at the report that finds the count at kOutAt.
        const float reports = static_cast<float>(MyParticleSystem::kOutAt + 1);
        // Each hit lowers the strength: if kOutAt were 9 there would be ten reports, and a
        // hitCount of 5 gives 1 - 5 / 10 = 0.5. The floor of 0.01 keeps a fire that still burns
        // from reading as out.
        out.fraction =
            std::clamp(1.0f - static_cast<float>(GameConstants::hitCount) / reports, 0.01f, 1.0f);
        return;
    }
    const CheckPoints* flag = nullptr;
    for (const auto& ref : flags_) {
        const CheckPoints* c = ref.get();
        if (c && live(&c->object()) && c->isLive() &&
            (c->object().compareTag("checkPoint") || c->object().compareTag("Finish"))) {
            flag = c;
            break;
        }
    }
    if (flag) {
        out.kind = CurrentObjective::Kind::Race;
        out.targets.push_back(&flag->object());
        // Flags under the same parent give the chain's length: with four of them and three still
        // to pass, needed is 4 and done is 1. The max covers a chain spread over several parents
        // and keeps done from going below zero.
        int chain = 0;
        if (const engine::Object* parent = flag->object().parent())
            for (const auto& sibling : parent->children())
                if (sibling->getComponent<CheckPoints>()) ++chain;
        out.needed = std::max(chain, flagsLeft(*flag));
        out.done = out.needed - flagsLeft(*flag);
        return;
    }
    const DestinationPoint* zone = nullptr;
    for (const auto& ref : zones_) {
        const DestinationPoint* z = ref.get();
        if (z && live(&z->object()) && z->isLive()) {
            zone = z;
            break;
        }
    }
    if (zone) {
        out.kind = CurrentObjective::Kind::Zone;
        out.noun = zone->object().tag();
        const engine::Object* ring = gpm ? gpm->radialProgressBar : nullptr;
        const engine::Object* fill = gpm ? gpm->loadingBar : nullptr;
        const auto* image = fill ? fill->getComponent<engine::Image>() : nullptr;
        // A missing manager, ring or image reads as an empty zone, and so does a ring that is not
        // showing, whatever fill its image still holds.
        out.fraction = live(ring) && image ? std::clamp(image->fillAmount, 0.0f, 1.0f) : 0.0f;
        // Inside, the ring shows the way: the marker would only stand on it.
        if (!live(ring)) out.targets.push_back(&zone->object());
        return;
    }
    const int hits = GamePlayManager::completionHits(level);
    if (hits <= 0) return;
    out.kind = CurrentObjective::Kind::Targets;
    for (const auto& ref : targets_) {
        const barrelHit* target = ref.get();
        if (target && live(&target->object()) && target->isLive() && target->isTarget() &&
            !target->counted())
            out.targets.push_back(&target->object());
    }
    const TargetTally tally = this->tally(levelRoot);
    // needed comes from the level's hit count and not from the tally's total, so a level can hold
    // more targets than it asks for.
    out.done = tally.counted;
    out.needed = hits;
    out.noun = tally.noun;
}

} // namespace game
