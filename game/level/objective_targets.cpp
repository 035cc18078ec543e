#include "game/level/objective_targets.h"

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

TargetTally tallyTargets(const engine::Object& levelRoot) {
    TargetTally t;
    std::string_view kind;
    bool mixed = false;
    visit(levelRoot, [&](const engine::Object& o) {
        const auto* target = o.getComponent<barrelHit>();
        if (!target || !target->isTarget()) return;
        ++t.total;
        if (target->counted()) ++t.counted;
        const std::string_view k = target->kind();
        if (kind.empty())
            kind = k;
        else if (!k.empty() && k != kind)
            mixed = true;
    });
    t.noun = mixed || kind.empty() ? "Targets"
             : kind == "barrel"    ? "Barrels"
             : kind == "car"       ? "Cars"
                                   : "Containers";
    return t;
}

void readObjective(const engine::Object& levelRoot, int level, const GamePlayManager* gpm,
                   CurrentObjective& out) {
    out.clear();
    const MyParticleSystem* fire = nullptr;
    const CheckPoints* flag = nullptr;
    const DestinationPoint* zone = nullptr;
    visit(levelRoot, [&](const engine::Object& o) {
        if (!live(&o)) return;
        if (const auto* f = o.getComponent<MyParticleSystem>();
            !fire && f && f->isLive() && burning(*f))
            fire = f;
        if (const auto* c = o.getComponent<CheckPoints>();
            !flag && c && c->isLive() && (o.compareTag("checkPoint") || o.compareTag("Finish")))
            flag = c;
        if (const auto* z = o.getComponent<DestinationPoint>(); !zone && z && z->isLive()) zone = z;
    });
    if (fire) {
        out.kind = CurrentObjective::Kind::Fire;
        out.targets.push_back(&fire->object());
        // The fire goes out at the report that finds the count at kOutAt.
        const float reports = static_cast<float>(MyParticleSystem::kOutAt + 1);
        out.fraction =
            std::clamp(1.0f - static_cast<float>(GameConstants::hitCount) / reports, 0.01f, 1.0f);
        return;
    }
    if (flag) {
        out.kind = CurrentObjective::Kind::Race;
        out.targets.push_back(&flag->object());
        int chain = 0;
        if (const engine::Object* parent = flag->object().parent())
            for (const auto& sibling : parent->children())
                if (sibling->getComponent<CheckPoints>()) ++chain;
        out.needed = std::max(chain, flagsLeft(*flag));
        out.done = out.needed - flagsLeft(*flag);
        return;
    }
    if (zone) {
        out.kind = CurrentObjective::Kind::Zone;
        out.noun = zone->object().tag();
        const engine::Object* ring = gpm ? gpm->radialProgressBar : nullptr;
        const engine::Object* fill = gpm ? gpm->loadingBar : nullptr;
        const auto* image = fill ? fill->getComponent<engine::Image>() : nullptr;
        out.fraction = live(ring) && image ? std::clamp(image->fillAmount, 0.0f, 1.0f) : 0.0f;
        // Inside, the ring shows the way: the marker would only stand on it.
        if (!live(ring)) out.targets.push_back(&zone->object());
        return;
    }
    const int hits = GamePlayManager::completionHits(level);
    if (hits <= 0) return;
    out.kind = CurrentObjective::Kind::Targets;
    visit(levelRoot, [&](const engine::Object& o) {
        if (!live(&o)) return;
        const auto* target = o.getComponent<barrelHit>();
        if (target && target->isLive() && target->isTarget() && !target->counted())
            out.targets.push_back(&o);
    });
    const TargetTally tally = tallyTargets(levelRoot);
    out.done = tally.counted;
    out.needed = hits;
    out.noun = tally.noun;
}

} // namespace game
