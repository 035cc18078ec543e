#include "engine/physics/rigid_body.h"

#include "engine/base/fmath.h"
#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/physics/bullet_util.h"
#include "engine/physics/colliders.h"

#include <algorithm>
#include <cmath>

namespace engine {

using namespace physics_detail;

namespace {
constexpr float kMinimumMass = 0.001f;

/// Slower than this (m/s, rad/s) for two seconds, a body falls asleep. Low enough that a barrel
/// still rolling to a stop or a car coasting is never frozen on the way.
constexpr float kSleepLinear = 0.1f;
constexpr float kSleepAngular = 0.1f;

/// Whether Bullet's look at a kinematic body's box in the coming step is all the broadphase needs
/// after the body was put somewhere new: the step works the box out from the same pose, and while
/// the box stays inside the room the body's tree node keeps around it (the node in the moving
/// set), an update takes note of the box and changes nothing else. A box outside that room makes
/// the tree change and new pairs be found, which must happen now, in the order it always has.
bool stepTakesNoteOfBox(const btCollisionObject& body) {
    const auto* proxy = static_cast<const btDbvtProxy*>(body.getBroadphaseHandle());
    if (!proxy || !proxy->leaf || proxy->stage == btDbvtBroadphase::STAGECOUNT) return false;
    // The box as the step works it out (btCollisionWorld::updateSingleAabb).
    btVector3 lo, hi;
    body.getCollisionShape()->getAabb(body.getWorldTransform(), lo, hi);
    const btVector3 threshold(gContactBreakingThreshold, gContactBreakingThreshold,
                              gContactBreakingThreshold);
    lo -= threshold;
    hi += threshold;
    return proxy->leaf->volume.Contain(btDbvtVolume::FromMM(lo, hi));
}

/// Bullet damps as v *= (1 - d)^dt; drag k per second means v *= e^(-k dt).
float dampingFor(float drag) {
    return drag <= 0.0f ? 0.0f : 1.0f - fm::exp(-drag);
}
} // namespace

RigidBody::RigidBody() = default;

RigidBody::~RigidBody() {
    if (world_ && inWorld_) world_->removeBody(*this);
}

// ---------------------------------------------------------------- lifecycle

void RigidBody::onEnable() {
    world_ = engine().service<PhysicsWorld>();
    world_->addBody(*this);
}

void RigidBody::onDisable() {
    if (world_ && inWorld_) world_->removeBody(*this);
}

void RigidBody::onDestroy() {
    onDisable();
    if (world_) world_->forgetBody(*this);
}

void RigidBody::join(PhysicsWorld& world) {
    world_ = &world;
    mass_ = std::max(mass_, kMinimumMass);
    if (freezeAll_) freezeX_ = freezeY_ = freezeZ_ = true;
    if (!shape_) shape_ = std::make_unique<btCompoundShape>(true, 0);
    if (!body_) {
        btRigidBody::btRigidBodyConstructionInfo info(mass_, nullptr, shape_.get());
        body_ = std::make_unique<btRigidBody>(info);
        body_->setUserPointer(this);
        body_->setUserIndex(kOwnerBody);
    }
    lastPos_ = object().position();
    lastRot_ = object().rotation();
    const btTransform t = toBt(lastPos_, lastRot_);
    body_->setWorldTransform(t);
    body_->setInterpolationWorldTransform(t);
    body_->setLinearVelocity(btVector3(0, 0, 0));
    body_->setAngularVelocity(btVector3(0, 0, 0));
    body_->clearForces();
    preStepVelocity_ = Vec3{0.0f};
    inWorld_ = true;
    addToBullet();
}

void RigidBody::leave() {
    leaving_ = true;
    if (inWorld_ && world_) world_->world_->removeRigidBody(body_.get());
    inWorld_ = false;
    solids_.clear();
    carried_.clear();
    if (body_) {
        auto empty = std::make_unique<btCompoundShape>(true, 0);
        body_->setCollisionShape(empty.get());
        shape_ = std::move(empty);
    }
    leaving_ = false;
}

void RigidBody::addToBullet() {
    applyFlags();
    applyMass();
    const int group = isKinematic_ ? kGroupKinematic : kGroupDynamic;
    const int mask = isKinematic_ ? kMaskKinematic : kMaskDynamic;
    world_->world_->addRigidBody(body_.get(), group, mask);
}

void RigidBody::readd() {
    if (!inWorld_) return;
    world_->world_->removeRigidBody(body_.get());
    addToBullet();
}

void RigidBody::applyMass() {
    if (!body_ || !world_) return;
    if (isKinematic_) {
        body_->setMassProps(0.0f, btVector3(0, 0, 0));
    } else {
        btVector3 inertia(0, 0, 0);
        if (!solids_.empty())
            body_->getCollisionShape()->calculateLocalInertia(mass_, inertia);
        else
            inertia = btVector3(1, 1, 1) * (0.1f * mass_);
        body_->setMassProps(mass_, inertia);
    }
    // setMassProps marks a zero mass static; a kinematic body is kinematic, not static.
    body_->setCollisionFlags(body_->getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT);
    body_->updateInertiaTensor();
    const bool falls = useGravity_ && !isKinematic_;
    body_->setGravity(falls ? toBt(world_->gravity()) : btVector3(0, 0, 0));
}

void RigidBody::applyFlags() {
    int flags = body_->getCollisionFlags() &
                ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT);
    if (isKinematic_) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    body_->setCollisionFlags(flags);
    // The world's solver adds the turning term of a spinning body itself (ContactSolver).
    body_->setFlags((body_->getFlags() | BT_DISABLE_WORLD_GRAVITY) &
                    ~BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY);
    // Dynamic bodies may sleep (see rigid_body.h), starting awake. Kinematic ones never do: each
    // is moved by code and wakes what it pushes.
    if (isKinematic_) {
        body_->forceActivationState(DISABLE_DEACTIVATION);
    } else {
        body_->forceActivationState(ACTIVE_TAG);
        body_->setDeactivationTime(0.0f);
        body_->setSleepingThresholds(kSleepLinear, kSleepAngular);
    }
    body_->setDamping(dampingFor(drag_), dampingFor(angularDrag_));
    body_->setFriction(friction_);
    body_->setAngularFactor(
        btVector3(freezeX_ ? 0.0f : 1.0f, freezeY_ ? 0.0f : 1.0f, freezeZ_ ? 0.0f : 1.0f));
    // Continuous collision: a body that moves more than its own half thickness in one step is
    // swept, so a fast goose cannot pass through a thin target.
    btVector3 lo, hi;
    if (!solids_.empty()) {
        body_->getCollisionShape()->getAabb(btTransform::getIdentity(), lo, hi);
        const btVector3 half = (hi - lo) * 0.5f;
        const float r = std::max(0.01f, std::min({half.x(), half.y(), half.z()}));
        body_->setCcdMotionThreshold(r * 0.5f);
        body_->setCcdSweptSphereRadius(r * 0.5f);
    } else {
        body_->setCcdMotionThreshold(0.0f);
    }
}

void RigidBody::rebuildShape() {
    if (!body_ || leaving_) return;
    auto shape = std::make_unique<btCompoundShape>(true, static_cast<int>(solids_.size()));
    for (const Collider* c : solids_)
        shape->addChildShape(toBt(c->localPos_, c->localRot_), c->shape_.get());
    // Out of the world first: Bullet's cached pair data refers to the old shape.
    if (inWorld_) world_->world_->removeRigidBody(body_.get());
    // A lone collider centred on the body's origin is the body's shape itself: no compound to
    // walk through in every test.
    const Collider* lone = solids_.size() == 1 ? solids_.front() : nullptr;
    const bool plain = lone && glm::dot(lone->localPos_, lone->localPos_) < 1e-12f &&
                       std::abs(lone->localRot_.w) > 1.0f - 1e-7f;
    body_->setCollisionShape(plain ? lone->shape_.get() : shape.get());
    shape_ = std::move(shape);
    if (inWorld_) addToBullet();
}

void RigidBody::attach(Collider& c) {
    if (c.isTrigger()) {
        carried_.push_back(&c);
        return;
    }
    solids_.push_back(&c);
    rebuildShape();
}

void RigidBody::detach(Collider& c) {
    std::erase(carried_, &c);
    const auto it = std::find(solids_.begin(), solids_.end(), &c);
    if (it == solids_.end()) return;
    solids_.erase(it);
    rebuildShape();
}

Collider* RigidBody::colliderAtChild(int index) const {
    if (index >= 0 && static_cast<std::size_t>(index) < solids_.size()) return solids_[index];
    return solids_.size() == 1 ? solids_.front() : nullptr;
}

// ---------------------------------------------------------------- sync

void RigidBody::syncFromObject() {
    const Vec3 p = object().position();
    const Quat q = object().rotation();
    if (!samePose(p, q, lastPos_, lastRot_)) {
        // Moved by code: a teleport, velocity kept (kinematic bodies have none).
        const btTransform t = toBt(p, q);
        body_->setWorldTransform(t);
        body_->setInterpolationWorldTransform(t);
        lastPos_ = p;
        lastRot_ = q;
        wake();
        // Asleep, the world would not look at its box again: a body put somewhere new finds its
        // new neighbours in this step. A kinematic body is never asleep, and most moves of one
        // (a car along its road) keep its box where the step's own look finds it.
        if (isKinematic_ && world_->deferKinematicBoxes_ && stepTakesNoteOfBox(*body_))
            ++world_->deferredBoxes_;
        else
            world_->world_->updateSingleAabb(body_.get());
    }
    awakeBeforeStep_ = body_->isActive();
    preStepVelocity_ = isKinematic_ ? Vec3{0.0f} : toVec(body_->getLinearVelocity());
}

void RigidBody::writeToObject() {
    // A body asleep through the step stands where it was written last.
    if (isKinematic_ || (!awakeBeforeStep_ && !body_->isActive())) return;
    const btTransform& t = body_->getWorldTransform();
    object().setPosition(toVec(t.getOrigin()));
    object().setRotation(toQuat(t.getRotation()));
    lastPos_ = object().position();
    lastRot_ = object().rotation();
}

bool RigidBody::sleeping() const {
    return inWorld_ && !isKinematic_ && !body_->isActive();
}

void RigidBody::wake() {
    if (inWorld_ && !isKinematic_) body_->activate(true);
}

// ---------------------------------------------------------------- settings

void RigidBody::setMass(float mass) {
    mass_ = std::max(mass, kMinimumMass);
    if (inWorld_) applyMass();
    wake();
}

void RigidBody::setUseGravity(bool on) {
    if (on != useGravity_) wake();
    useGravity_ = on;
    if (inWorld_) applyMass();
}

void RigidBody::setKinematic(bool kinematic) {
    if (isKinematic_ == kinematic) return;
    isKinematic_ = kinematic;
    if (!inWorld_) return;
    body_->setLinearVelocity(btVector3(0, 0, 0));
    body_->setAngularVelocity(btVector3(0, 0, 0));
    body_->clearForces();
    body_->setInterpolationWorldTransform(body_->getWorldTransform());
    readd();
}

void RigidBody::setDrag(float drag) {
    drag_ = std::max(0.0f, drag);
    if (inWorld_) body_->setDamping(dampingFor(drag_), dampingFor(angularDrag_));
}

void RigidBody::setAngularDrag(float drag) {
    angularDrag_ = std::max(0.0f, drag);
    if (inWorld_) body_->setDamping(dampingFor(drag_), dampingFor(angularDrag_));
}

void RigidBody::setFriction(float friction) {
    friction_ = std::max(0.0f, friction);
    if (body_) body_->setFriction(friction_);
    wake(); // less grip on a slope: it may slide now
}

void RigidBody::setFreezeRotation(bool x, bool y, bool z) {
    freezeX_ = x;
    freezeY_ = y;
    freezeZ_ = z;
    freezeAll_ = x && y && z;
    if (inWorld_)
        body_->setAngularFactor(btVector3(x ? 0.0f : 1.0f, y ? 0.0f : 1.0f, z ? 0.0f : 1.0f));
    wake();
}

// ---------------------------------------------------------------- motion

Vec3 RigidBody::velocity() const {
    return inWorld_ ? toVec(body_->getLinearVelocity()) : Vec3{0.0f};
}

void RigidBody::setVelocity(const Vec3& v) {
    if (!inWorld_ || isKinematic_) return;
    // Only a change wakes: a controller that holds a sleeping body still lets it sleep.
    const btVector3 nv = toBt(v);
    if (nv == body_->getLinearVelocity()) return;
    body_->setLinearVelocity(nv);
    wake();
}

Vec3 RigidBody::angularVelocity() const {
    return inWorld_ ? toVec(body_->getAngularVelocity()) : Vec3{0.0f};
}

void RigidBody::setAngularVelocity(const Vec3& w) {
    if (!inWorld_ || isKinematic_) return;
    const btVector3 nw = toBt(w) * body_->getAngularFactor();
    if (nw == body_->getAngularVelocity()) return;
    body_->setAngularVelocity(nw);
    wake();
}

void RigidBody::addForce(const Vec3& force, ForceMode mode) {
    if (!inWorld_ || isKinematic_) return;
    const btVector3 f = toBt(force);
    if (f.isZero()) return; // no push, nothing to wake for
    wake();
    switch (mode) {
    case ForceMode::Force:
        body_->applyCentralForce(f);
        break;
    case ForceMode::Acceleration:
        body_->applyCentralForce(f * mass_);
        break;
    case ForceMode::Impulse:
        body_->applyCentralImpulse(f);
        break;
    case ForceMode::VelocityChange:
        body_->setLinearVelocity(body_->getLinearVelocity() + f * body_->getLinearFactor());
        break;
    }
}

void RigidBody::addTorque(const Vec3& torque, ForceMode mode) {
    if (!inWorld_ || isKinematic_) return;
    const btVector3 t = toBt(torque);
    if (t.isZero()) return;
    wake();
    const btMatrix3x3 inertia = body_->getInvInertiaTensorWorld().inverse();
    switch (mode) {
    case ForceMode::Force:
        body_->applyTorque(t);
        break;
    case ForceMode::Acceleration:
        body_->applyTorque(inertia * t);
        break;
    case ForceMode::Impulse:
        body_->applyTorqueImpulse(t);
        break;
    case ForceMode::VelocityChange:
        body_->setAngularVelocity(body_->getAngularVelocity() + t * body_->getAngularFactor());
        break;
    }
}

void RigidBody::addForceAtPosition(const Vec3& force, const Vec3& point, ForceMode mode) {
    if (!inWorld_ || isKinematic_) return;
    const btVector3 rel = toBt(point) - body_->getCenterOfMassPosition();
    const btVector3 f = toBt(force);
    if (f.isZero()) return;
    wake();
    switch (mode) {
    case ForceMode::Force:
        body_->applyForce(f, rel);
        break;
    case ForceMode::Acceleration:
        body_->applyForce(f * mass_, rel);
        break;
    case ForceMode::Impulse:
        body_->applyImpulse(f, rel);
        break;
    case ForceMode::VelocityChange:
        body_->applyImpulse(f * mass_, rel);
        break;
    }
}

Vec3 RigidBody::position() const {
    return inWorld_ ? toVec(body_->getWorldTransform().getOrigin()) : object().position();
}

Quat RigidBody::rotation() const {
    return inWorld_ ? toQuat(body_->getWorldTransform().getRotation()) : object().rotation();
}

} // namespace engine
