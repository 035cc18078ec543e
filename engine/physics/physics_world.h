#pragma once
// The physics world: Bullet stepped once per fixed step of game time, with the scene kept in
// step with it and its contacts, triggers and joint breaks reported to components.
//
// One fixed step (PhysicsWorld::step):
//   1. Bodies, colliders and joints enabled since the last step join the world.
//   2. Objects moved by code since the last step (their world pose differs from the pose the
//      world last wrote or read) teleport their body or collider; triggers carried by a body
//      follow it.
//   3. Bullet steps once by exactly `dt` (no sub-steps, no interpolation, one thread).
//   4. Dynamic bodies write their pose back to their objects.
//   5. Events, outside Bullet: contact begins (onCollisionEnter), trigger exits, enters and
//      stays (every step while inside, one call per collider inside), joint breaks
//      (onJointBreak, once). Each goes to every live component of the objects involved.
//
// A contact's `Collision::other` is the object carrying the other party's RigidBody, or the
// other collider's own object when it has no body. A trigger event's `other` is the other
// collider's own object. A collider that is disabled, deactivated or destroyed while inside a
// trigger produces its exit at once, while its object still exists.
//
// `Collision::relativeVelocity` is this party's velocity minus the other's, before the step.
//
// Same inputs give the same results: everything is kept in the order it joined the world.

#include "engine/base/math.h"
#include "engine/core/subsystem.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class btDiscreteDynamicsWorld;
class btCollisionObject;

namespace engine {

class Engine;
class Object;
class RigidBody;
class Collider;
class Joint;

/// How a force given to RigidBody::addForce / addTorque acts.
enum class ForceMode {
    Force,          ///< newtons, over the next step (mass matters)
    Acceleration,   ///< m/s², over the next step (mass ignored)
    Impulse,        ///< N·s, an instant change of momentum (mass matters)
    VelocityChange, ///< m/s, an instant change of velocity (mass ignored)
};

struct RaycastHit {
    Object* object = nullptr;     ///< the object carrying the body, else the collider's object
    Collider* collider = nullptr; ///< the collider that was hit
    Vec3 point{0.0f};
    Vec3 normal{0.0f};
    float distance = 0.0f;
};

class PhysicsWorld : public Subsystem {
public:
    explicit PhysicsWorld(const Vec3& gravity = {0.0f, -9.81f, 0.0f});
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    /// Contacts and trigger overlaps count from this separation (metres) down.
    static constexpr float kTouchDistance = 0.01f;
    /// A collider inside a trigger leaves once this much further apart.
    static constexpr float kTriggerRelease = 0.02f;

    void fixedStep(Engine& engine, float dt) override;
    void frameBegin(Engine& engine) override;
    /// A scene going away reports no trigger exits: nothing is left to hear them.
    void sceneUnloading(Engine& engine, Scene& scene) override;
    /// One step of `dt` game seconds (what fixedStep runs; tests and benchmarks call it directly).
    void step(float dt);

    Vec3 gravity() const { return gravity_; }
    void setGravity(const Vec3& g);
    /// The duration of the step running now, or of the last one (for stay handlers).
    float stepDuration() const { return stepDuration_; }
    std::uint64_t stepCount() const { return stepCount_; }
    bool inStep() const { return inStep_; }

    /// The nearest non-trigger collider along a ray, within `maxDistance`.
    std::optional<RaycastHit> raycast(const Vec3& origin, const Vec3& direction,
                                      float maxDistance) const;

    /// Many short segments inside one box against the solid colliders (triggers are ignored):
    /// the colliders whose world boxes meet the area are gathered once, then each segment is
    /// tested only against those its own box meets. For particles, which move a little a step.
    class SegmentQuery {
    public:
        SegmentQuery(const PhysicsWorld& world, const Vec3& areaMin, const Vec3& areaMax);
        ~SegmentQuery();
        SegmentQuery(const SegmentQuery&) = delete;
        SegmentQuery& operator=(const SegmentQuery&) = delete;
        /// The nearest solid collider the segment from `from` to `to` meets, if any.
        std::optional<RaycastHit> cast(const Vec3& from, const Vec3& to) const;
        std::size_t candidateCount() const { return candidates_.size(); }

    private:
        friend class PhysicsWorld;
        struct Candidate {
            const btCollisionObject* object;
            Vec3 lo, hi;
        };
        const PhysicsWorld& world_;
        /// Borrowed from the world for the query's life: a spray asks every frame.
        std::vector<Candidate> candidates_;
    };

    /// Wakes every sleeping body whose box meets this one (something changed where they lie).
    void wakeAround(const Vec3& lo, const Vec3& hi);

    /// Pairs of shapes plainly too far apart for a contact skip Bullet's narrow phase, whose test
    /// would change nothing (on unless switched off: tests and benchmarks compare both ways).
    void setSkipIdlePairs(bool on);
    /// How many times a pair has skipped the narrow phase so, since the world was made.
    std::uint64_t skippedPairCount() const;

    /// A kinematic body moved by code has its broadphase box looked at by the step alone where
    /// looking at it at once as well would change nothing (on unless switched off: tests compare
    /// both ways).
    void setDeferKinematicBoxes(bool on) { deferKinematicBoxes_ = on; }
    /// How many times a moved kinematic body's box was left to the step so.
    std::uint64_t deferredBoxCount() const { return deferredBoxes_; }

    /// Constraint solver passes a step: enough for stacks of a few bodies and a ramming goose.
    static constexpr int kSolverIterations = 4;

    std::size_t bodyCount() const { return bodies_.size(); }
    std::size_t colliderCount() const { return colliders_.size(); }

    btDiscreteDynamicsWorld& bullet() { return *world_; }

private:
    friend class RigidBody;
    friend class Collider;
    friend class Joint;
    struct Bullet;
    struct Pair {
        std::uint64_t a = 0, b = 0; ///< collider serials, a < b
        Collider* ca = nullptr;     ///< valid while the pair is known (leaving ends it)
        Collider* cb = nullptr;
        bool trigger = false;
        // Contact details, for a contact that begins.
        Vec3 point{0.0f};
        Vec3 normal{0.0f}; ///< from b towards a
        float impulse = 0.0f;
        bool operator<(const Pair& o) const { return a != o.a ? a < o.a : b < o.b; }
        bool operator==(const Pair& o) const { return a == o.a && b == o.b; }
    };

    // Membership (called by the components).
    void addBody(RigidBody& body);
    void removeBody(RigidBody& body);
    /// A body is destroyed: joints tied to it have nothing left to hold.
    void forgetBody(RigidBody& body);
    void addCollider(Collider& collider);
    void removeCollider(Collider& collider);
    void addJoint(Joint& joint);
    void removeJoint(Joint& joint);
    /// A collider's attachment changes at the next step (its body came or went).
    void reattach(Collider& collider);

    void joinPending();
    /// Room in the step's lists for the pairs of the colliders now in the world.
    void roomForPairs();
    void syncBeforeStep();
    void writeBack();
    /// This step's contact pairs into `now_`, sorted.
    void collectPairs();
    void collectTriggerPairs(std::vector<Pair>& out) const;
    /// Turns `now_` against `pairs_` into the step's events and delivers them.
    void dispatch();
    void checkJoints(float dt);
    /// Ends every pair of a collider leaving the world: trigger exits are reported now.
    void endPairsOf(Collider& collider);
    void dispatchTrigger(const Pair& p, int kind);
    void dispatchContact(const Pair& p);

    std::unique_ptr<Bullet> bullet_;
    btDiscreteDynamicsWorld* world_ = nullptr;
    Vec3 gravity_;
    float stepDuration_ = 0.02f;
    std::uint64_t stepCount_ = 0;
    std::uint64_t nextSerial_ = 1;
    bool inStep_ = false;
    bool quiet_ = false; ///< a scene is unloading: pairs end without events
    bool deferKinematicBoxes_ = true;
    std::uint64_t deferredBoxes_ = 0;

    std::vector<RigidBody*> bodies_;      ///< in joining order
    std::vector<Collider*> colliders_;    ///< joined ones, by serial
    std::vector<Collider*> pending_;      ///< enabled, waiting to join
    std::vector<Collider*> sparePending_; ///< storage for the next queue while one joins
    std::vector<Joint*> joints_;          ///< in joining order
    std::vector<Pair> pairs_;             ///< touching now, sorted
    struct Event {
        Pair pair;
        int kind = 0;
        bool done = false;
    };
    std::vector<Event> inflight_; ///< this step's events while they are delivered

    /// A contact between two colliders as Bullet's manifolds give it, before points of one pair
    /// are folded together.
    struct Candidate {
        Pair pair;
        float minDistance;
        Vec3 point;
        Vec3 normal;
        float impulse;
        int points;
        std::uint32_t order; ///< as found, so equal pairs fold in the order Bullet gave them
    };
    // Each step's working lists, kept from step to step: once grown to the level's busiest
    // moment, a step allocates nothing.
    std::vector<Candidate> found_;
    struct PairKey {
        std::uint64_t pair; ///< the two serials, a in the high half
        std::uint32_t order;
    };
    std::vector<PairKey> keys_;
    std::vector<Pair> now_, merged_;
    std::vector<Event> begins_, exits_, enters_, stays_;
    std::vector<Joint*> broken_;
    std::size_t pairRoom_ = 0; ///< pairs the lists have room for
    /// Kept stacks for what leaving and joining bodies and colliders work through: colliders
    /// to move to another body, trigger exits to send (handlers may add above a part meanwhile).
    std::vector<Collider*> moving_;
    std::vector<Pair> exitsToSend_;
    /// The segment queries' list of candidates, lent to one query at a time.
    mutable std::vector<SegmentQuery::Candidate> queryScratch_;
    /// The trigger pairs of the last step, by their serials, for the trigger tests to ask which
    /// were inside already: open addressing, a power of two long, a = 0 an empty slot.
    struct InsideSlot {
        std::uint64_t a = 0, b = 0;
    };
    mutable std::vector<InsideSlot> inside_;
    void fillInside() const;
    bool wasInside(std::uint64_t a, std::uint64_t b) const;
};

} // namespace engine
