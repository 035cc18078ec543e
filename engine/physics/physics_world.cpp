#include "engine/physics/physics_world.h"

#include "engine/base/fmath.h"
#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/physics/bullet_memory.h"
#include "engine/physics/bullet_util.h"
#include "engine/physics/colliders.h"
#include "engine/physics/contacts.h"
#include "engine/physics/damping.h"
#include "engine/physics/joints.h"
#include "engine/physics/overlap.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/solver_rows.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <iterator>
#include <limits>
#include <optional>

namespace engine {

using namespace physics_detail;

namespace {

/// Bullet's dispatcher, with a list the near callback fills with a pair's manifolds.
struct Dispatcher : btCollisionDispatcher {
    using btCollisionDispatcher::btCollisionDispatcher;
    btManifoldArray manifolds;
    bool skipIdle = true;
    std::uint64_t skipped = 0;
};

/// Bullet's world, sparing a step the search for fast bodies' contacts ahead when none is
/// fast. Bullet works out every awake body's next pose for it; most steps no body moves far
/// enough for a sweep, and then nothing it does changes anything.
struct World : btDiscreteDynamicsWorld {
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;

    void createPredictiveContacts(btScalar dt) override {
        if (m_predictiveManifolds.size() == 0 && !anyNearSweep(dt)) {
            for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i)
                m_nonStaticRigidBodies[i]->setHitFraction(1.0f);
            return;
        }
        btDiscreteDynamicsWorld::createPredictiveContacts(dt);
    }

    /// Bullet looks through every object in the world for the kinematic bodies; they are all
    /// among its non-static bodies (a body becomes kinematic only by leaving the world and
    /// joining it again), and each is worked out on its own, so the order does not matter.
    void saveKinematicState(btScalar dt) override {
        for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
            btRigidBody* body = m_nonStaticRigidBodies[i];
            if (body->isKinematicObject() && body->getActivationState() != ISLAND_SLEEPING)
                body->saveKinematicState(dt);
        }
    }

    /// Bullet's damping and pose prediction, with each power of a drag worked out once.
    void predictUnconstraintMotion(btScalar dt) override {
        const int n = m_nonStaticRigidBodies.size();
        if (n > 0) dampAndPredict(&m_nonStaticRigidBodies[0], n, dt, powers);
    }
    PowerMemo powers;

    /// Whether some body's motion this step comes near the length that has Bullet sweep it.
    /// Near, not over: Bullet's own test decides every case within a tenth of the length, so a
    /// rounding difference here never changes the outcome.
    bool anyNearSweep(btScalar dt) const {
        if (!getDispatchInfo().m_useContinuous) return false;
        for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
            const btRigidBody* body = m_nonStaticRigidBodies[i];
            const float threshold2 = body->getCcdSquareMotionThreshold();
            if (threshold2 == 0.0f || !body->isActive() || body->isStaticOrKinematicObject())
                continue;
            if ((body->getLinearVelocity() * dt).length2() > 0.81f * threshold2) return true;
        }
        return false;
    }
};

} // namespace

struct PhysicsWorld::Bullet {
    btDefaultCollisionConfiguration config;
    /// Made before the dispatcher and gone after it: the pairs' algorithms come from it.
    std::unique_ptr<btCollisionAlgorithmCreateFunc> ownContacts = makeOwnContactCreator();
    Dispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    ContactSolver solver;
    World world{&dispatcher, &broadphase, &solver, &config};
};

namespace {

enum EventKind { kContactBegin, kTriggerExit, kTriggerEnter, kTriggerStay };

/// Calls `f` on every live component of `o`; handlers may add components meanwhile.
template <class F>
void deliver(Object& o, F&& f) {
    const auto& comps = o.components();
    for (std::size_t i = 0; i < comps.size(); ++i) {
        Component& c = *comps[i];
        if (c.isLive()) f(c);
    }
}

/// Whether Bullet's narrow phase would find nothing to do for a pair: its two shapes (spheres,
/// boxes or capsules) are too far apart for a contact point by more than any rounding, and it
/// already has its manifold, holding no point. Its test would then leave everything as it was;
/// a pair without a manifold yet goes through, so manifolds are made when Bullet would make them.
/// Most near pairs of a busy level are such: their broadphase boxes reach ahead of moving bodies.
bool plainShape(const btCollisionObject& o) {
    const int type = o.getCollisionShape()->getShapeType();
    return type == SPHERE_SHAPE_PROXYTYPE || type == BOX_SHAPE_PROXYTYPE ||
           type == CAPSULE_SHAPE_PROXYTYPE;
}

bool idlePair(const btBroadphasePair& pair, const btCollisionObject& o0,
              const btCollisionObject& o1, Dispatcher& dispatcher) {
    // Cheapest first: most pairs of a level are compounds, planes or meshes, and go through.
    if (!pair.m_algorithm || !plainShape(o0) || !plainShape(o1)) return false;
    // Each proxy keeps the box Bullet last gave it: the shape's own, grown by the contact
    // breaking distance on every side (and over the step's predicted motion), up to date for
    // every object that moved. Boxes apart mean shapes apart by more than that distance twice.
    constexpr float kClear = 1e-3f;
    const btBroadphaseProxy& p0 = *pair.m_pProxy0;
    const btBroadphaseProxy& p1 = *pair.m_pProxy1;
    bool apart = false;
    for (int i = 0; i < 3 && !apart; ++i)
        apart = p0.m_aabbMin[i] > p1.m_aabbMax[i] + kClear ||
                p1.m_aabbMin[i] > p0.m_aabbMax[i] + kClear;
    float gap = 0.0f;
    if (!apart) {
        // Else their bounding spheres may still be apart (turned boxes, capsules).
        gap = (o1.getWorldTransform().getOrigin() - o0.getWorldTransform().getOrigin()).length() -
              outerRadius(*o0.getCollisionShape()) - outerRadius(*o1.getCollisionShape());
        if (gap <= kClear) return false;
    }
    btManifoldArray& manifolds = dispatcher.manifolds;
    manifolds.resize(0);
    pair.m_algorithm->getAllContactManifolds(manifolds);
    if (manifolds.size() != 1 || manifolds[0]->getNumContacts() != 0) return false;
    const float breaking = manifolds[0]->getContactBreakingThreshold();
    return apart ? 2.0f * gContactBreakingThreshold > breaking : gap > breaking + kClear;
}

/// Trigger pairs skip Bullet's narrow phase: they need no contact points, only an overlap test,
/// which the world runs itself after the step. So do pairs plainly apart (idlePair).
void nearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher,
                  const btDispatcherInfo& info) {
    const auto* o0 = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    const auto* o1 = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    if (!o0->hasContactResponse() || !o1->hasContactResponse()) return;
    auto& ours = static_cast<Dispatcher&>(dispatcher);
    if (ours.skipIdle && idlePair(pair, *o0, *o1, ours)) {
        ++ours.skipped;
        return;
    }
    btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
}

Collider* colliderOf(const btCollisionObject* o, int childIndex) {
    if (o->getUserIndex() == kOwnerCollider) return static_cast<Collider*>(o->getUserPointer());
    if (o->getUserIndex() == kOwnerBody)
        return static_cast<RigidBody*>(o->getUserPointer())->colliderAtChild(childIndex);
    return nullptr;
}

} // namespace

// ---------------------------------------------------------------- set-up

PhysicsWorld::PhysicsWorld(const Vec3& gravity)
    : bullet_(std::make_unique<Bullet>()), world_(&bullet_->world), gravity_(gravity) {
    static_cast<void>(bulletMemoryKept());
    world_->setGravity(toBt(gravity));
    // Pairs are processed in a fixed order whatever the allocator does.
    bullet_->dispatcher.setNearCallback(&nearCallback);
    // Shapes on the ground, and spheres and capsules against boxes and capsules, get their points
    // worked out directly: far cheaper than Bullet's general search.
    useOwnContacts(bullet_->dispatcher, *bullet_->ownContacts);
    // A moving body's broadphase box reaches a quarter of its size ahead, so a body rolling at a
    // few metres a second is not taken out of the tree and put back (and its pairs searched
    // again) every step. The narrow phase is unchanged; only more near pairs reach it.
    bullet_->broadphase.m_prediction = 0.25f;
    // Sleeping bodies and static colliders keep their boxes: only what is awake, and what code
    // moved (RigidBody and Collider teleports update their own), is looked at again.
    world_->setForceUpdateAllAabbs(false);
    world_->getSolverInfo().m_numIterations = kSolverIterations;
    // A spinning body's turning term worked out where it is needed: not for balls and cubes.
    bullet_->solver.setOwnTurning(true);
}

PhysicsWorld::~PhysicsWorld() {
    // Components normally leave before the engine drops its subsystems; let go of any left.
    for (Joint* j : joints_)
        j->release(), j->world_ = nullptr;
    for (Collider* c : colliders_)
        c->leave(), c->world_ = nullptr;
    for (Collider* c : pending_)
        c->world_ = nullptr;
    for (RigidBody* b : bodies_)
        b->leave(), b->world_ = nullptr;
}

void PhysicsWorld::setGravity(const Vec3& g) {
    gravity_ = g;
    world_->setGravity(toBt(g));
    for (RigidBody* b : bodies_) {
        b->applyMass();
        b->wake();
    }
}

void PhysicsWorld::setSkipIdlePairs(bool on) {
    bullet_->dispatcher.skipIdle = on;
}

std::uint64_t PhysicsWorld::skippedPairCount() const {
    return bullet_->dispatcher.skipped;
}

void PhysicsWorld::wakeAround(const Vec3& lo, const Vec3& hi) {
    struct Waker : btBroadphaseAabbCallback {
        bool process(const btBroadphaseProxy* proxy) override {
            const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            if (o->getUserIndex() == kOwnerBody)
                static_cast<RigidBody*>(o->getUserPointer())->wake();
            return true;
        }
    } waker;
    // A little wider than the box: a body resting on it touches it within the contact margin.
    const btVector3 pad(0.05f, 0.05f, 0.05f);
    world_->getBroadphase()->aabbTest(toBt(lo) - pad, toBt(hi) + pad, waker);
}

// ---------------------------------------------------------------- membership

void PhysicsWorld::addBody(RigidBody& body) {
    body.join(*this);
    bodies_.push_back(&body);
    // Colliders below that joined as static, or as part of a body further up, now belong here.
    // Listed on the kept stack of colliders to move (a handler of the exits that moving brings
    // may move others meanwhile, above this list's part).
    const std::size_t start = moving_.size();
    for (Collider* c : colliders_) {
        Object& o = c->object();
        if (&o != &body.object() && !o.isDescendantOf(body.object())) continue;
        if (c->body_ == &body) continue;
        moving_.push_back(c);
    }
    for (std::size_t i = start; i < moving_.size(); ++i)
        reattach(*moving_[i]);
    moving_.resize(start);
}

void PhysicsWorld::removeBody(RigidBody& body) {
    // What rested on it wakes and falls.
    if (body.inWorld_) {
        btVector3 lo, hi;
        body.body_->getAabb(lo, hi);
        wakeAround(toVec(lo), toVec(hi));
    }
    const std::size_t start = moving_.size();
    moving_.insert(moving_.end(), body.solids_.begin(), body.solids_.end());
    moving_.insert(moving_.end(), body.carried_.begin(), body.carried_.end());
    const auto first = moving_.begin() + static_cast<std::ptrdiff_t>(start);
    std::sort(first, moving_.end(),
              [](const Collider* a, const Collider* b) { return a->serial_ < b->serial_; });
    const std::size_t end = moving_.size();
    for (std::size_t i = start; i < end; ++i)
        reattach(*moving_[i]);
    moving_.resize(start);
    for (Joint* j : joints_)
        if (j->formedOn_ == &body || j->formedWith_ == &body) j->release();
    std::erase(bodies_, &body);
    body.leave();
}

void PhysicsWorld::forgetBody(RigidBody& body) {
    for (Joint* j : joints_)
        if (j->connectedBody == &body) {
            j->release();
            j->connectedBody = nullptr;
            j->broken_ = true; // quietly: it was not pulled apart
        }
}

void PhysicsWorld::addCollider(Collider& collider) {
    if (std::find(pending_.begin(), pending_.end(), &collider) == pending_.end())
        pending_.push_back(&collider);
}

void PhysicsWorld::removeCollider(Collider& collider) {
    std::erase(pending_, &collider);
    if (collider.serial_ == 0) return;
    endPairsOf(collider);
    collider.leave();
    std::erase(colliders_, &collider);
}

void PhysicsWorld::reattach(Collider& collider) {
    removeCollider(collider);
    if (collider.wantsWorld_) addCollider(collider);
}

void PhysicsWorld::addJoint(Joint& joint) {
    if (std::find(joints_.begin(), joints_.end(), &joint) == joints_.end())
        joints_.push_back(&joint);
}

void PhysicsWorld::removeJoint(Joint& joint) {
    joint.release();
    std::erase(joints_, &joint);
}

// ---------------------------------------------------------------- stepping

void PhysicsWorld::fixedStep(Engine&, float dt) {
    step(dt);
}

void PhysicsWorld::frameBegin(Engine&) {
    quiet_ = false;
}

void PhysicsWorld::sceneUnloading(Engine&, Scene&) {
    quiet_ = true;
}

void PhysicsWorld::joinPending() {
    if (!pending_.empty()) {
        // Joining may queue nothing new, but take the list first all the same; the queue and a
        // spare change places, so the next collider enabled finds room already there.
        std::vector<Collider*> queue;
        queue.swap(sparePending_);
        queue.swap(pending_);
        for (Collider* c : queue) {
            if (!c->wantsWorld_ || c->serial_ != 0) continue;
            c->serial_ = nextSerial_++;
            c->join(*this);
            colliders_.push_back(c);
        }
        queue.clear();
        if (queue.capacity() > sparePending_.capacity()) sparePending_.swap(queue);
        roomForPairs();
    }
    for (Joint* j : joints_)
        if (!j->constraint_ && !j->broken_) j->form();
}

void PhysicsWorld::roomForPairs() {
    // A level's colliders join at its first step: the step's lists get room for as many pairs as
    // there are colliders then (a collider rests on one thing, a few touch several), so contacts
    // begun in play find it there. More colliders later make more room, a level at a time.
    const std::size_t n = std::max<std::size_t>(colliders_.size(), 64);
    if (n <= pairRoom_) return;
    pairRoom_ = 2 * n;
    for (auto* list : {&pairs_, &now_, &merged_})
        list->reserve(pairRoom_);
    found_.reserve(pairRoom_);
    for (auto* list : {&begins_, &exits_, &enters_, &stays_})
        list->reserve(pairRoom_);
    inflight_.reserve(2 * pairRoom_);
    inside_.reserve(std::bit_ceil(2 * pairRoom_));
    exitsToSend_.reserve(64);
    moving_.reserve(64);
    pending_.reserve(std::max(pending_.capacity(), std::size_t{64}));
    sparePending_.reserve(std::max(sparePending_.capacity(), std::size_t{64}));
    broken_.reserve(std::max(joints_.size(), std::size_t{16}));
}

void PhysicsWorld::syncBeforeStep() {
    for (RigidBody* b : bodies_)
        b->syncFromObject();
    for (Collider* c : colliders_)
        c->syncFromObject();
}

void PhysicsWorld::writeBack() {
    for (RigidBody* b : bodies_)
        b->writeToObject();
}

void PhysicsWorld::step(float dt) {
    if (dt <= 0.0f) return;
    quiet_ = false;
    stepDuration_ = dt;
    joinPending();
    syncBeforeStep();
    inStep_ = true;
    // No sub-steps: exactly one Bullet step of dt.
    world_->stepSimulation(dt, 0, dt);
    inStep_ = false;
    ++stepCount_;
    writeBack();
    collectPairs();
    const auto contacts = static_cast<std::ptrdiff_t>(now_.size());
    collectTriggerPairs(now_);
    // Contacts come sorted and no trigger pair is among them: sorting the trigger pairs alone
    // and merging once gives the same order for less work (into a kept list: an in-place merge
    // takes a buffer of its own every step).
    std::sort(now_.begin() + contacts, now_.end());
    merged_.clear();
    std::merge(now_.begin(), now_.begin() + contacts, now_.begin() + contacts, now_.end(),
               std::back_inserter(merged_));
    now_.swap(merged_);
    broken_.clear();
    for (Joint* j : joints_)
        if (j->checkBreak(dt)) broken_.push_back(j);
    dispatch();
    for (std::size_t k = 0; k < broken_.size(); ++k) {
        Joint* j = broken_[k];
        // An earlier handler may have removed the joint.
        if (std::find(joints_.begin(), joints_.end(), j) == joints_.end()) continue;
        const float force = j->lastForce_;
        deliver(j->object(), [&](Component& c) { c.onJointBreak(force); });
    }
}

void PhysicsWorld::collectPairs() {
    std::vector<Candidate>& found = found_;
    found.clear();
    btDispatcher& d = bullet_->dispatcher;
    const int manifolds = d.getNumManifolds();
    found.reserve(static_cast<std::size_t>(manifolds));
    for (int i = 0; i < manifolds; ++i) {
        const btPersistentManifold* m = d.getManifoldByIndexInternal(i);
        const btCollisionObject* o0 = m->getBody0();
        const btCollisionObject* o1 = m->getBody1();
        const std::size_t first = found.size();
        for (int k = 0; k < m->getNumContacts(); ++k) {
            const btManifoldPoint& pt = m->getContactPoint(k);
            Collider* c0 = colliderOf(o0, pt.m_index0);
            Collider* c1 = colliderOf(o1, pt.m_index1);
            if (!c0 || !c1 || c0 == c1 || c0->serial_ == 0 || c1->serial_ == 0) continue;
            // Normal from b towards a; Bullet's points from body 1 towards body 0.
            Vec3 normal = toVec(pt.m_normalWorldOnB);
            if (c0->serial_ > c1->serial_) {
                std::swap(c0, c1);
                normal = -normal;
            }
            // Points of one manifold between the same two colliders fold into one candidate.
            if (found.size() > first && found.back().pair.a == c0->serial_ &&
                found.back().pair.b == c1->serial_) {
                Candidate& last = found.back();
                last.minDistance = std::min(last.minDistance, pt.getDistance());
                last.point += toVec(pt.getPositionWorldOnB());
                last.normal += normal;
                last.impulse += pt.getAppliedImpulse();
                last.points += 1;
                continue;
            }
            Candidate cand;
            cand.pair.a = c0->serial_;
            cand.pair.b = c1->serial_;
            cand.pair.ca = c0;
            cand.pair.cb = c1;
            cand.pair.trigger = c0->isTrigger_ || c1->isTrigger_;
            cand.minDistance = pt.getDistance();
            cand.point = toVec(pt.getPositionWorldOnB());
            cand.normal = normal;
            cand.impulse = pt.getAppliedImpulse();
            cand.points = 1;
            cand.order = static_cast<std::uint32_t>(found.size());
            found.push_back(cand);
        }
    }
    // Equal pairs stay in the order found (their points are summed in it): sorted by pair, then
    // by the order found. The candidates are large; keys of both serials and the order sort
    // several times faster, and serials stay far below 2^32 (else the candidates are sorted).
    auto& keys = keys_;
    keys.clear();
    bool keyed = true;
    for (const Candidate& c : found) {
        keyed = keyed && c.pair.a <= 0xffffffffu && c.pair.b <= 0xffffffffu;
        keys.push_back({c.pair.a << 32 | c.pair.b, c.order});
    }
    if (keyed) {
        std::sort(keys.begin(), keys.end(), [](const PairKey& x, const PairKey& y) {
            return x.pair < y.pair || (x.pair == y.pair && x.order < y.order);
        });
    } else {
        std::sort(found.begin(), found.end(), [](const Candidate& x, const Candidate& y) {
            return x.pair < y.pair || (x.pair == y.pair && x.order < y.order);
        });
        for (std::size_t i = 0; i < found.size(); ++i)
            keys[i].order = static_cast<std::uint32_t>(i);
    }
    std::vector<Pair>& out = now_;
    out.clear();
    // Both lists are sorted, so the last step's pairs are walked once beside this step's.
    std::size_t last = 0;
    for (std::size_t i = 0; i < keys.size();) {
        Candidate merged = found[keys[i].order];
        std::size_t j = i + 1;
        for (; j < keys.size() && found[keys[j].order].pair == merged.pair; ++j) {
            const Candidate& more = found[keys[j].order];
            merged.minDistance = std::min(merged.minDistance, more.minDistance);
            merged.point += more.point;
            merged.normal += more.normal;
            merged.impulse += more.impulse;
            merged.points += more.points;
        }
        i = j;
        // A pair begins on real overlap and lasts while Bullet still keeps points for it, so a
        // resting contact does not flicker.
        while (last < pairs_.size() && pairs_[last] < merged.pair)
            ++last;
        const bool known = last < pairs_.size() && pairs_[last] == merged.pair;
        if (merged.minDistance > kTouchDistance && !known) continue;
        Pair p = merged.pair;
        p.point = merged.point / static_cast<float>(merged.points);
        const float len = glm::length(merged.normal);
        p.normal = len > 0.0f ? merged.normal / len : Vec3{0.0f};
        p.impulse = merged.impulse;
        out.push_back(p);
    }
}

namespace {
std::size_t insideSlot(std::uint64_t a, std::uint64_t b, std::size_t mask) {
    std::uint64_t h = a * 0x9e3779b97f4a7c15ull ^ b * 0xc2b2ae3d27d4eb4full;
    h ^= h >> 29;
    return static_cast<std::size_t>(h) & mask;
}
} // namespace

void PhysicsWorld::fillInside() const {
    std::size_t triggers = 0;
    for (const Pair& p : pairs_)
        triggers += p.trigger ? 1 : 0;
    // At most half full, and no larger: a level's streets hold a handful of trigger pairs, a
    // busy scene hundreds. The storage is kept from step to step.
    const std::size_t size = std::bit_ceil(std::max<std::size_t>(8, 2 * triggers));
    inside_.assign(size, InsideSlot{});
    const std::size_t mask = size - 1;
    for (const Pair& p : pairs_) {
        if (!p.trigger) continue;
        std::size_t i = insideSlot(p.a, p.b, mask);
        while (inside_[i].a != 0)
            i = (i + 1) & mask;
        inside_[i] = {p.a, p.b};
    }
}

bool PhysicsWorld::wasInside(std::uint64_t a, std::uint64_t b) const {
    const std::size_t mask = inside_.size() - 1;
    for (std::size_t i = insideSlot(a, b, mask);; i = (i + 1) & mask) {
        if (inside_[i].a == 0) return false;
        if (inside_[i].a == a && inside_[i].b == b) return true;
    }
}

void PhysicsWorld::collectTriggerPairs(std::vector<Pair>& out) const {
    // Triggers riding on bodies are tested where their bodies ended up.
    for (RigidBody* b : bodies_)
        for (Collider* c : b->carried_)
            c->placeOwn();
    auto triggerOf = [](const btCollisionObject* o) -> Collider* {
        if (o->getUserIndex() != kOwnerCollider) return nullptr;
        auto* c = static_cast<Collider*>(o->getUserPointer());
        return c->isTrigger_ ? c : nullptr;
    };
    auto test = [&](Collider& t, Collider& c, const btTransform& ct) {
        if (c.isTrigger_ || c.serial_ == 0) return;
        Pair p;
        p.a = std::min(t.serial_, c.serial_);
        p.b = std::max(t.serial_, c.serial_);
        p.ca = t.serial_ < c.serial_ ? &t : &c;
        p.cb = t.serial_ < c.serial_ ? &c : &t;
        p.trigger = true;
        // Inside from real overlap on; out once clearly apart, so a body on the edge does not
        // flicker in and out. (Serials make a pair; one with a trigger is a trigger pair.)
        const float limit = wasInside(p.a, p.b) ? kTouchDistance + kTriggerRelease : kTouchDistance;
        if (within(*t.shape_, t.own_->getWorldTransform(), *c.shape_, ct, limit)) out.push_back(p);
    };
    fillInside();
    btOverlappingPairCache* cache = world_->getPairCache();
    const int n = cache->getNumOverlappingPairs();
    const btBroadphasePair* pairs = cache->getOverlappingPairArrayPtr();
    for (int i = 0; i < n; ++i) {
        // Most pairs hold no trigger; their proxies' groups, at hand already, say so.
        const btBroadphaseProxy* p0 = pairs[i].m_pProxy0;
        const btBroadphaseProxy* p1 = pairs[i].m_pProxy1;
        if (((p0->m_collisionFilterGroup | p1->m_collisionFilterGroup) & kTriggerGroups) == 0)
            continue;
        const auto* o0 = static_cast<const btCollisionObject*>(p0->m_clientObject);
        const auto* o1 = static_cast<const btCollisionObject*>(p1->m_clientObject);
        Collider* t = triggerOf(o0);
        const btCollisionObject* other = o1;
        if (!t) {
            t = triggerOf(o1);
            other = o0;
        }
        if (!t || t->serial_ == 0) continue;
        if (other->getUserIndex() == kOwnerCollider) {
            auto* c = static_cast<Collider*>(other->getUserPointer());
            test(*t, *c, other->getWorldTransform());
        } else if (other->getUserIndex() == kOwnerBody) {
            const auto* b = static_cast<const RigidBody*>(other->getUserPointer());
            if (t->body_ == b) continue; // its own body
            const btTransform& bt = other->getWorldTransform();
            // A compound's children keep their poses on the body as the shape was built.
            const btCompoundShape* compound =
                other->getCollisionShape() == b->shape_.get() ? b->shape_.get() : nullptr;
            for (std::size_t k = 0; k < b->solids_.size(); ++k)
                test(*t, *b->solids_[k],
                     compound ? bt * compound->getChildTransform(static_cast<int>(k)) : bt);
        }
    }
}

void PhysicsWorld::dispatch() {
    // One merge of the last step's sorted pairs with this step's.
    const std::vector<Pair>& now = now_;
    std::vector<Event>& begins = begins_;
    std::vector<Event>& exits = exits_;
    std::vector<Event>& enters = enters_;
    std::vector<Event>& stays = stays_;
    for (auto* part : {&begins, &exits, &enters, &stays})
        part->clear();
    std::size_t i = 0, j = 0;
    while (i < pairs_.size() || j < now.size()) {
        if (j == now.size() || (i < pairs_.size() && pairs_[i] < now[j])) {
            if (pairs_[i].trigger) exits.push_back({pairs_[i], kTriggerExit, false});
            ++i;
        } else if (i == pairs_.size() || now[j] < pairs_[i]) {
            (now[j].trigger ? enters : begins)
                .push_back({now[j], now[j].trigger ? kTriggerEnter : kContactBegin, false});
            ++j;
        } else {
            if (now[j].trigger) stays.push_back({now[j], kTriggerStay, false});
            ++i;
            ++j;
        }
    }
    // The last step's list becomes the next step's working list, capacity and all.
    pairs_.swap(now_);
    inflight_.clear();
    for (auto* part : {&begins, &exits, &enters, &stays})
        inflight_.insert(inflight_.end(), part->begin(), part->end());

    // Handlers may switch colliders off; endPairsOf then settles that collider's events still in
    // flight, so every event left to deliver names two colliders still in the world.
    for (std::size_t k = 0; k < inflight_.size(); ++k) {
        if (inflight_[k].done) continue;
        inflight_[k].done = true;
        const Pair p = inflight_[k].pair;
        if (inflight_[k].kind == kContactBegin)
            dispatchContact(p);
        else
            dispatchTrigger(p, inflight_[k].kind);
    }
    inflight_.clear();
}

void PhysicsWorld::dispatchContact(const Pair& p) {
    Collider* a = p.ca;
    Collider* b = p.cb;
    if (!a || !b) return;
    auto velocityOf = [](const Collider& c) {
        const RigidBody* body = c.body_;
        return body && !body->isKinematic_ ? body->preStepVelocity_ : Vec3{0.0f};
    };
    auto side = [&](Collider& self, Collider& other, const Vec3& normal) {
        Collision c;
        c.other = &other.owner();
        c.otherCollider = &other.object();
        c.point = p.point;
        c.normal = normal;
        c.relativeVelocity = velocityOf(self) - velocityOf(other);
        c.impulse = p.impulse;
        return c;
    };
    const Collision forA = side(*a, *b, p.normal);
    const Collision forB = side(*b, *a, -p.normal);
    Object* aObj = &a->object();
    Object* aOwner = &a->owner();
    Object* bObj = &b->object();
    Object* bOwner = &b->owner();
    auto send = [](Object* o, const Collision& c) {
        deliver(*o, [&](Component& comp) { comp.onCollisionEnter(c); });
    };
    send(aObj, forA);
    if (aOwner != aObj) send(aOwner, forA);
    send(bObj, forB);
    if (bOwner != bObj) send(bOwner, forB);
}

void PhysicsWorld::dispatchTrigger(const Pair& p, int kind) {
    Collider* a = p.ca;
    Collider* b = p.cb;
    if (!a || !b) return;
    auto send = [kind](Object& target, Object& other) {
        deliver(target, [&](Component& c) {
            if (kind == kTriggerEnter)
                c.onTriggerEnter(other);
            else if (kind == kTriggerStay)
                c.onTriggerStay(other);
            else
                c.onTriggerExit(other);
        });
    };
    // Each side hears about the other collider's own object.
    Object& aObj = a->object();
    Object& bObj = b->object();
    Object& aOwner = a->owner();
    Object& bOwner = b->owner();
    send(aObj, bObj);
    if (&aOwner != &aObj) send(aOwner, bObj);
    send(bObj, aObj);
    if (&bOwner != &bObj) send(bOwner, aObj);
}

void PhysicsWorld::endPairsOf(Collider& collider) {
    const std::uint64_t s = collider.serial_;
    // The exits to send go on a kept stack: a handler of one may switch off another collider,
    // whose own exits go above this call's part and are gone again when that call returns.
    // This call's part: its trigger pairs ending, then the exits of this step still in flight.
    const std::size_t start = exitsToSend_.size();
    for (const Pair& p : pairs_)
        if ((p.a == s || p.b == s) && p.trigger) exitsToSend_.push_back(p);
    std::erase_if(pairs_, [s](const Pair& p) { return p.a == s || p.b == s; });
    const std::size_t ending = exitsToSend_.size();
    // Events of this step not yet delivered: an exit goes out now, anything else is dropped.
    // A pair whose enter never went out ends without an exit.
    for (auto& e : inflight_) {
        if (e.done || (e.pair.a != s && e.pair.b != s)) continue;
        e.done = true;
        if (e.kind == kTriggerExit) exitsToSend_.push_back(e.pair);
        if (e.kind == kTriggerEnter)
            for (std::size_t i = start; i < ending; ++i)
                if (exitsToSend_[i] == e.pair) exitsToSend_[i].ca = nullptr; // not sent
    }
    const std::size_t end = exitsToSend_.size();
    if (!quiet_) {
        // The exits in flight first, then the pairs ending, each copied out before it is sent.
        for (std::size_t i = ending; i < end; ++i) {
            const Pair p = exitsToSend_[i];
            dispatchTrigger(p, kTriggerExit);
        }
        for (std::size_t i = start; i < ending; ++i) {
            const Pair p = exitsToSend_[i];
            if (p.ca) dispatchTrigger(p, kTriggerExit);
        }
    }
    exitsToSend_.resize(start);
}

// ---------------------------------------------------------------- queries

namespace {

/// The nearest hit of a ray, and which child of a compound shape it hit (-1 for a plain shape).
struct NearestChild : btCollisionWorld::ClosestRayResultCallback {
    using ClosestRayResultCallback::ClosestRayResultCallback;
    int child = -1;
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
        // Compound children report their index as the "triangle" index.
        child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        return ClosestRayResultCallback::addSingleResult(r, normalInWorld);
    }
};

} // namespace

std::optional<RaycastHit> PhysicsWorld::raycast(const Vec3& origin, const Vec3& direction,
                                                float maxDistance) const {
    const float len = glm::length(direction);
    if (len <= 0.0f || maxDistance <= 0.0f) return std::nullopt;
    const btVector3 from = toBt(origin);
    const btVector3 to = toBt(origin + direction / len * maxDistance);

    NearestChild cb(from, to);
    cb.m_collisionFilterGroup = kGroupDynamic;
    cb.m_collisionFilterMask = kGroupDynamic | kGroupKinematic | kGroupStatic;
    world_->rayTest(from, to, cb);
    if (!cb.hasHit()) return std::nullopt;
    Collider* c = colliderOf(cb.m_collisionObject, cb.child);
    if (!c) return std::nullopt;
    RaycastHit hit;
    hit.collider = c;
    hit.object = &c->owner();
    hit.point = toVec(cb.m_hitPointWorld);
    hit.normal = toVec(cb.m_hitNormalWorld);
    hit.distance = cb.m_closestHitFraction * maxDistance;
    return hit;
}

// ---------------------------------------------------------------- segment queries

PhysicsWorld::SegmentQuery::SegmentQuery(const PhysicsWorld& world, const Vec3& areaMin,
                                         const Vec3& areaMax)
    : world_(world) {
    candidates_.swap(world.queryScratch_);
    candidates_.clear();
    struct Gather : btBroadphaseAabbCallback {
        std::vector<Candidate>* out = nullptr;
        bool process(const btBroadphaseProxy* proxy) override {
            const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            // Triggers take no part; they have no contact response.
            if (!o->hasContactResponse()) return true;
            out->push_back(Candidate{o, toVec(proxy->m_aabbMin), toVec(proxy->m_aabbMax)});
            return true;
        }
    } gather;
    gather.out = &candidates_;
    world.world_->getBroadphase()->aabbTest(toBt(areaMin), toBt(areaMax), gather);
}

PhysicsWorld::SegmentQuery::~SegmentQuery() {
    // Handed back, capacity and all (a query made while another lives simply has its own).
    if (world_.queryScratch_.capacity() < candidates_.capacity())
        world_.queryScratch_.swap(candidates_);
}

std::optional<RaycastHit> PhysicsWorld::SegmentQuery::cast(const Vec3& from, const Vec3& to) const {
    const Vec3 lo = glm::min(from, to);
    const Vec3 hi = glm::max(from, to);
    const float length = glm::length(to - from);
    if (length <= 0.0f) return std::nullopt;
    const btVector3 bFrom = toBt(from);
    const btVector3 bTo = toBt(to);
    btTransform rayFrom, rayTo;
    rayFrom.setIdentity();
    rayFrom.setOrigin(bFrom);
    rayTo.setIdentity();
    rayTo.setOrigin(bTo);
    std::optional<RaycastHit> best;
    float bestFraction = 2.0f;
    for (const Candidate& c : candidates_) {
        // Box against box first: most segments miss most candidates.
        if (hi.x < c.lo.x || lo.x > c.hi.x || hi.y < c.lo.y || lo.y > c.hi.y || hi.z < c.lo.z ||
            lo.z > c.hi.z)
            continue;
        NearestChild cb(bFrom, bTo);
        btCollisionWorld::rayTestSingle(rayFrom, rayTo, const_cast<btCollisionObject*>(c.object),
                                        c.object->getCollisionShape(),
                                        c.object->getWorldTransform(), cb);
        if (!cb.hasHit() || cb.m_closestHitFraction >= bestFraction) continue;
        Collider* collider = colliderOf(cb.m_collisionObject, cb.child);
        if (!collider) continue;
        bestFraction = cb.m_closestHitFraction;
        RaycastHit hit;
        hit.collider = collider;
        hit.object = &collider->owner();
        hit.point = toVec(cb.m_hitPointWorld);
        hit.normal = toVec(cb.m_hitNormalWorld);
        hit.distance = cb.m_closestHitFraction * length;
        best = hit;
    }
    return best;
}

} // namespace engine

// ---------------------------------------------------------------- Bullet's trigonometry

// Bullet's own sines and cosines (a turning body's pose each step, a quaternion from an axis and
// an angle) go through the game's deterministic ones. The C libraries round sinf and cosf
// differently in the last bit for some inputs (glibc's and the browser build's do), and one bit
// of a tumbling crate's orientation is enough for the desktop and the browser to play different
// games from there on. Defined here, beside the world every program that steps Bullet links,
// these take the C library's place for Bullet in every build: the desktop's Bullet is a shared
// library whose calls bind to the program's definitions, and the browser's is linked whole with
// the program before the C library.

// glibc's declarations say noexcept in C++; the browser build's C library says nothing.
#ifdef __EMSCRIPTEN__
#define PONDRAGE_LIBM_NOEXCEPT
#else
#define PONDRAGE_LIBM_NOEXCEPT noexcept
#endif

extern "C" float sinf(float x) PONDRAGE_LIBM_NOEXCEPT {
    return engine::fm::sin(x);
}

extern "C" float cosf(float x) PONDRAGE_LIBM_NOEXCEPT {
    return engine::fm::cos(x);
}

extern "C" void sincosf(float x, float* s, float* c) PONDRAGE_LIBM_NOEXCEPT {
    *s = engine::fm::sin(x);
    *c = engine::fm::cos(x);
}
