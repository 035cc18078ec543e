#include "engine/physics/joints.h"

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/physics/bullet_util.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"

#include <algorithm>
#include <cmath>

namespace engine {

using namespace physics_detail;

Joint::Joint() : feedback_(std::make_unique<btJointFeedback>()) {}

Joint::~Joint() {
    if (world_) world_->removeJoint(*this);
}

void Joint::onEnable() {
    world_ = engine().service<PhysicsWorld>();
    world_->addJoint(*this);
}

void Joint::onDisable() {
    if (world_) world_->removeJoint(*this);
}

void Joint::onDestroy() {
    onDisable();
}

bool Joint::form() {
    if (constraint_ || broken_ || !world_) return false;
    RigidBody* own = object().getComponent<RigidBody>();
    if (!own || !own->inWorld()) return false;
    RigidBody* other = connectedBody;
    if (other == own || (other && !other->inWorld())) return false;
    constraint_ = makeConstraint(*own->body_, other ? other->body_.get() : nullptr);
    // Bullet lets go of a joint whose impulse in one step passes the threshold.
    const float dt = world_->stepDuration();
    constraint_->setBreakingImpulseThreshold(std::isfinite(breakForce) ? breakForce * dt
                                                                       : SIMD_INFINITY);
    constraint_->setJointFeedback(feedback_.get());
    constraint_->enableFeedback(true);
    world_->world_->addConstraint(constraint_.get(), true);
    formedOn_ = own;
    formedWith_ = other;
    return true;
}

void Joint::release() {
    // What it held may fall or swing now.
    if (constraint_) {
        if (formedOn_) formedOn_->wake();
        if (formedWith_) formedWith_->wake();
    }
    if (constraint_ && world_) world_->world_->removeConstraint(constraint_.get());
    constraint_.reset();
    formedOn_ = nullptr;
    formedWith_ = nullptr;
}

bool Joint::checkBreak(float dt) {
    if (!constraint_) return false;
    // The force the joint held with: its feedback sums the rows; a lone row's impulse over the
    // step may say more when the joint pulled in several directions.
    const float fa = feedback_->m_appliedForceBodyA.length();
    const float fb = feedback_->m_appliedForceBodyB.length();
    const float row = std::abs(constraint_->getAppliedImpulse()) / dt;
    lastForce_ = std::max({fa, fb, row});
    if (constraint_->isEnabled()) return false;
    broken_ = true;
    release();
    return true;
}

namespace {
btRigidBody& otherOrWorld(btRigidBody* b) {
    return b ? *b : btTypedConstraint::getFixedBody();
}
} // namespace

std::unique_ptr<btTypedConstraint> FixedJoint::makeConstraint(btRigidBody& a, btRigidBody* b) {
    btRigidBody& other = otherOrWorld(b);
    btTransform inA;
    inA.setIdentity();
    const btTransform inB = other.getWorldTransform().inverse() * a.getWorldTransform();
    return std::make_unique<btFixedConstraint>(a, other, inA, inB);
}

std::unique_ptr<btTypedConstraint> HingeJoint::makeConstraint(btRigidBody& a, btRigidBody* b) {
    btRigidBody& other = otherOrWorld(b);
    // Bullet turns a hinge about its frame's z axis.
    const btTransform inA = toBt(anchor, lookRotation(axis));
    const btTransform inB = other.getWorldTransform().inverse() * a.getWorldTransform() * inA;
    return std::make_unique<btHingeConstraint>(a, other, inA, inB);
}

} // namespace engine
