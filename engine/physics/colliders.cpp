/*
 * Turns collider components into Bullet shapes and places them in the physics world. Enabling only
 * registers a collider; `join` builds the shape and either gives it to the nearest body or puts it
 * in a collision object of its own, and `leave` undoes that. Setters do not touch the live shape:
 * they store the value and ask the world to reattach the collider, so scale, centre and trigger
 * state are read afresh. Between joins, `syncFromObject` moves only colliders with an object of
 * their own.
 */
#include "engine/physics/colliders.h"

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/physics/bullet_util.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"

#include <algorithm>
#include <cstring>

namespace engine {

using namespace physics_detail;

namespace {
RigidBody* nearestBody(const Object& from) {
    // Starts at the object itself, so its own body wins over an ancestor's. Bodies not in the
    // world are passed over and the search goes on upward.
    for (const Object* o = &from; o; o = o->parent())
        for (const auto& c : o->components())
            if (auto* rb = dynamic_cast<RigidBody*>(c.get()); rb && rb->inWorld()) return rb;
    return nullptr;
}

float largest(float a, float b) {
    return std::max(std::abs(a), std::abs(b));
}
} // namespace

/// A riding trigger is put where its body is before each step and again after it: most of those
/// times the body has not moved since (a pushed car between steps, a carrier on rails during
/// one), and the same poses would give the same bits again.
struct Collider::Riding {
    btTransform local;
    btTransform from;
    // False until the first placement: a default btTransform is uninitialised, so `from` must not
    // be compared before then.
    bool placed = false;
};

Collider::Collider() = default;

Collider::~Collider() {
    // `onDisable` leaves `world_` set, so this can ask for a removal that was already made;
    // `removeCollider` has to accept that.
    if (world_) world_->removeCollider(*this);
}

Object& Collider::owner() const {
    return body_ ? body_->object() : object();
}

void Collider::setTrigger(bool trigger) {
    if (isTrigger_ == trigger) return;
    isTrigger_ = trigger;
    shapeChanged();
}

void Collider::setCenter(const Vec3& c) {
    center_ = c;
    shapeChanged();
}

void Collider::shapeChanged() {
    // Outside the world there is nothing to rebuild, as the next `join` reads the settings anyway.
    if (world_ && serial_ != 0) world_->reattach(*this);
}

void Collider::onEnable() {
    wantsWorld_ = true;
    world_ = engine().service<PhysicsWorld>();
    world_->addCollider(*this);
}

void Collider::onDisable() {
    wantsWorld_ = false;
    if (world_) world_->removeCollider(*this);
}

void Collider::onDestroy() {
    onDisable();
}

void Collider::join(PhysicsWorld& world) {
    world_ = &world;
    body_ = staticOnly() ? nullptr : nearestBody(object());
    // Shapes take sizes without sign; the centre offset uses the signed scale, so mirroring an
    // object still moves its centre across.
    const Vec3 scale = glm::abs(object().lossyScale());
    shape_ = makeShape(scale);
    // The baseline for `syncFromObject`, so a static collider that has not moved since joining is
    // left alone.
    lastPos_ = object().position();
    lastRot_ = object().rotation();
    if (body_) {
        computeLocalPose(*body_);
        body_->attach(*this);
        if (!isTrigger_) return; // part of the body's compound shape
    }
    own_ = std::make_unique<btCollisionObject>();
    if (body_) {
        riding_ = std::make_unique<Riding>();
        riding_->local = toBt(localPos_, localRot_);
    }
    own_->setCollisionShape(shape_.get());
    own_->setUserPointer(this);
    own_->setUserIndex(kOwnerCollider);
    int flags =
        body_ ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
    if (isTrigger_) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    own_->setCollisionFlags(flags);
    // A static collider never moves by itself: asleep, it costs nothing against sleeping bodies.
    // One riding a body stays awake with it.
    own_->forceActivationState(body_ ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
    int group = kGroupStatic, mask = kMaskStatic;
    if (isTrigger_ && body_) {
        group = kGroupMovingTrigger;
        mask = kMaskMovingTrigger;
        // The mask lets this trigger meet dynamic and kinematic bodies, which would include its
        // own carrier.
        own_->setIgnoreCollisionCheck(body_->body_.get(), true);
    } else if (isTrigger_) {
        group = kGroupStaticTrigger;
        mask = kMaskStaticTrigger;
    }
    // Must come before the add, since Bullet works out the broadphase box from the world transform
    // at that moment.
    placeOwn();
    world_->world_->addCollisionObject(own_.get(), group, mask);
    if (!body_ && !isTrigger_) wakeTouching(); // set down among sleepers
}

void Collider::wakeTouching() {
    if (!own_ || !world_) return;
    btVector3 lo, hi;
    own_->getCollisionShape()->getAabb(own_->getWorldTransform(), lo, hi);
    world_->wakeAround(toVec(lo), toVec(hi));
}

void Collider::leave() {
    if (own_ && world_ && !body_ && !isTrigger_) wakeTouching(); // what it held up falls
    // The object holds raw pointers to the shape and to this collider, so it leaves the world and
    // is freed before `shape_` is.
    if (own_ && world_) world_->world_->removeCollisionObject(own_.get());
    own_.reset();
    riding_.reset();
    if (body_) body_->detach(*this);
    body_ = nullptr;
    shape_.reset();
    serial_ = 0;
}

void Collider::computeLocalPose(const RigidBody& body) {
    const Quat inv = glm::inverse(body.object().rotation());
    const Quat q = object().rotation();
    // With centre (0, 1, 0) and scale 2 the shape sits 2 units along the object's own up axis.
    // `localPos_` is that point seen from the body, whose scale plays no part.
    const Vec3 shapeOrigin = object().position() + q * (center_ * object().lossyScale());
    localRot_ = glm::normalize(inv * q);
    localPos_ = inv * (shapeOrigin - body.object().position());
}

void Collider::placeOwn() {
    if (!own_) return;
    if (body_) {
        const btTransform& carrier = body_->body_->getWorldTransform();
        if (riding_->placed && std::memcmp(&riding_->from, &carrier, sizeof carrier) == 0) return;
        own_->setWorldTransform(carrier * riding_->local);
        riding_->from = carrier;
        riding_->placed = true;
        return;
    }
    const Quat q = object().rotation();
    const Vec3 p = object().position() + q * (center_ * object().lossyScale());
    own_->setWorldTransform(toBt(p, q));
}

void Collider::syncFromObject() {
    if (!own_) return;
    if (body_) {
        placeOwn(); // rides on the body
        return;
    }
    const Vec3 p = object().position();
    const Quat q = object().rotation();
    // Compared with the last accepted pose, not the last call's, so slow drift adds up until it
    // passes about 1e-5 units and is then applied.
    if (samePose(p, q, lastPos_, lastRot_)) return;
    lastPos_ = p;
    lastRot_ = q;
    // Moved by code: what lay against it where it was, and what it reaches now, wake.
    if (!isTrigger_) wakeTouching();
    placeOwn();
    // Pairs are found from the broadphase box, which has to follow the new pose.
    world_->world_->updateSingleAabb(own_.get());
    if (!isTrigger_) wakeTouching();
}

// ---------------------------------------------------------------- shapes

void BoxCollider::setSize(const Vec3& s) {
    size_ = s;
    shapeChanged();
}

std::unique_ptr<btCollisionShape> BoxCollider::makeShape(const Vec3& scale) const {
    // Bullet takes half extents: size 1 at scale 2 gives 1. The floor keeps a flat or zero size
    // from making an empty box.
    const Vec3 half = glm::max(glm::abs(size_ * scale) * 0.5f, Vec3{0.001f});
    return std::make_unique<btBoxShape>(toBt(half));
}

void SphereCollider::setRadius(float r) {
    radius_ = r;
    shapeChanged();
}

std::unique_ptr<btCollisionShape> SphereCollider::makeShape(const Vec3& scale) const {
    // A sphere cannot stretch, so the largest axis counts: radius 0.5 at scale (1, 2, 3) gives
    // 1.5.
    const float s = std::max({scale.x, scale.y, scale.z});
    return std::make_unique<btSphereShape>(std::max(0.001f, std::abs(radius_) * s));
}

void CapsuleCollider::setRadius(float r) {
    radius_ = r;
    shapeChanged();
}

void CapsuleCollider::setHeight(float h) {
    height_ = h;
    shapeChanged();
}

void CapsuleCollider::setDirection(int axis) {
    direction_ = axis;
    shapeChanged();
}

std::unique_ptr<btCollisionShape> CapsuleCollider::makeShape(const Vec3& scale) const {
    // Out-of-range directions fall to the nearest axis (-1 is x, 7 is z), which also keeps
    // `scale[axis]` in bounds.
    const int axis = std::clamp(direction_, 0, 2);
    const float across = axis == 0   ? largest(scale.y, scale.z)
                         : axis == 1 ? largest(scale.x, scale.z)
                                     : largest(scale.x, scale.y);
    const float r = std::max(0.001f, std::abs(radius_) * across);
    // Bullet's length leaves out the caps. Radius 0.5 and height 2 along y at scale (2, 3, 1) give
    // r = 1 and length 6 - 2 = 4. A height below two radii gives 0, a plain ball.
    const float length = std::max(0.0f, std::abs(height_ * scale[axis]) - 2.0f * r);
    if (axis == 0) return std::make_unique<btCapsuleShapeX>(r, length);
    if (axis == 2) return std::make_unique<btCapsuleShapeZ>(r, length);
    return std::make_unique<btCapsuleShape>(r, length);
}

std::unique_ptr<btCollisionShape> PlaneCollider::makeShape(const Vec3&) const {
    // The plane is local, through the origin with y up; `placeOwn` supplies position, tilt and
    // centre. Scale cannot change an endless plane.
    return std::make_unique<btStaticPlaneShape>(btVector3(0, 1, 0), 0.0f);
}

} // namespace engine
