#pragma once
// A ramming target: a barrel, a car, a container or a loose prop, chosen by its own tag.
//
// The goose ("Player") running into it pushes it, counts it toward the shared objective count
// and, some seconds later, blows it up. Barrels count on the first contact; cars and containers
// on the third counted hit, with a 3 s latch after each counted hit so one ram counts once.
// "environment" props are only pushed.

#include "engine/base/math.h"
#include "engine/core/component.h"

namespace engine {
class Object;
class AudioSource;
class RigidBody;
} // namespace engine

namespace game {

class GamePlayManager;

/// Published when a blown-up target's wreck is cleared away (the moment it vanishes), with where
/// it stood, so what dresses the moment (a puff of dust) needs no hold on the target.
struct WreckCleared {
    engine::Vec3 position{0.0f};
};

class barrelHit : public engine::Component {
    ENGINE_COMPONENT(barrelHit)
public:
    GamePlayManager* gpm = nullptr; ///< wired by the scene; not read here
    /// Set once the barrel has been counted.
    bool oneTimeCheck = false;
    engine::Object* barrelBoom = nullptr; ///< barrel explosion effect, inactive until it blows
    engine::Object* carBoom = nullptr;    ///< car or container explosion effect
    engine::AudioSource* explode = nullptr;
    /// Counted hits on a car or container.
    int totalCount = 0;
    /// Set for 3 s after each counted hit on a car or container.
    bool attackCheck = false;

    static constexpr float kExplodeDelay = 3.0f;
    static constexpr float kBarrelVanishDelay = 4.0f;
    static constexpr float kCarVanishDelay = 3.0f;
    static constexpr float kAttackLatch = 3.0f;
    static constexpr int kHitsToBreak = 3;
    static constexpr float kExplodingMass = 30.0f;

    /// Counted toward the objective: a barrel at its first ram, a car or container at its third
    /// counted hit.
    bool counted() const { return oneTimeCheck || totalCount >= kHitsToBreak; }
    /// A barrel, car or container (also once counted and retagged), not a prop only pushed.
    bool isTarget() const;
    /// "barrel", "car" or "container" as the scene tagged it; "" for anything else.
    std::string_view kind() const;

    void awake() override;
    void onCollisionEnter(const engine::Collision& collision) override;

    // Reached as delayed calls by name.
    void barrelDestroying();
    void carDestroying();
    void destroyed();
    void resumeAttack();

    static void describe(engine::TypeBuilder<barrelHit>& t);

private:
    void vehicleBlock(std::string_view kind, const engine::Object& other);
    void startExploding(engine::Object* effect, float vanishDelay, const char* field);
    engine::RigidBody* body() const;

    std::string kind_;
};

} // namespace game
