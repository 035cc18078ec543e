#pragma once
// Collision shapes. A collider belongs to the nearest live RigidBody on its object or its
// ancestors and becomes part of that body's shape; with no body anywhere up it is static.
// A trigger reports overlaps instead of colliding; a trigger on a body rides along with it.
//
// Shapes take the object's scale when they join the world. Changing a shape setting, the
// trigger switch or enabling the component makes it rejoin at the next step; disabling it
// leaves at once (a trigger it was inside reports the exit then).

#include "engine/base/math.h"
#include "engine/core/component.h"

#include <cstdint>
#include <memory>

class btCollisionShape;
class btCollisionObject;

namespace engine {

class PhysicsWorld;
class RigidBody;

class Collider : public Component {
    ENGINE_COMPONENT(Collider)
public:
    Collider();
    ~Collider() override;

    bool isTrigger() const { return isTrigger_; }
    void setTrigger(bool trigger);
    /// Offset of the shape from the object's origin, in the object's axes (scaled).
    const Vec3& center() const { return center_; }
    void setCenter(const Vec3& c);

    /// The body this collider is part of, or null for a static collider.
    RigidBody* attachedBody() const { return body_; }
    /// The object contacts name for this collider: its body's object, else its own.
    Object& owner() const;
    bool inWorld() const { return serial_ != 0; }

    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

    static void describe(TypeBuilder<Collider>& t) {
        t.field("isTrigger", &Collider::isTrigger_).field("center", &Collider::center_);
    }

protected:
    /// The shape in its own frame, for an object of `scale`.
    virtual std::unique_ptr<btCollisionShape> makeShape(const Vec3& scale) const = 0;
    /// Planes never ride on a body.
    virtual bool staticOnly() const { return false; }
    /// A shape setting changed: rejoin with the new shape.
    void shapeChanged();

private:
    friend class PhysicsWorld;
    friend class RigidBody;

    void join(PhysicsWorld& world);
    void leave();
    /// Pose of the shape relative to its body's object.
    void computeLocalPose(const RigidBody& body);
    /// World pose of the shape from its own object (static) or its body (carried trigger).
    void placeOwn();
    /// Wakes the sleeping bodies its box meets.
    void wakeTouching();
    void syncFromObject();

    bool isTrigger_ = false;
    Vec3 center_{0.0f};

    PhysicsWorld* world_ = nullptr;
    std::uint64_t serial_ = 0;
    bool wantsWorld_ = false;
    RigidBody* body_ = nullptr;
    std::unique_ptr<btCollisionShape> shape_;
    std::unique_ptr<btCollisionObject> own_; ///< static colliders and all triggers
    Vec3 localPos_{0.0f};
    Quat localRot_{1.0f, 0.0f, 0.0f, 0.0f};
    Vec3 lastPos_{0.0f};
    Quat lastRot_{1.0f, 0.0f, 0.0f, 0.0f};
    /// A trigger riding a body: its pose on the body, and the body's pose it was last put at.
    struct Riding;
    std::unique_ptr<Riding> riding_;
};

/// A box of `size` (full edge lengths).
class BoxCollider : public Collider {
    ENGINE_COMPONENT(BoxCollider)
public:
    const Vec3& size() const { return size_; }
    void setSize(const Vec3& s);
    static void describe(TypeBuilder<BoxCollider>& t) {
        t.base(Collider::staticType()).field("size", &BoxCollider::size_).moreThan(0);
    }

protected:
    std::unique_ptr<btCollisionShape> makeShape(const Vec3& scale) const override;

private:
    Vec3 size_{1.0f};
};

class SphereCollider : public Collider {
    ENGINE_COMPONENT(SphereCollider)
public:
    float radius() const { return radius_; }
    void setRadius(float r);
    static void describe(TypeBuilder<SphereCollider>& t) {
        t.base(Collider::staticType()).field("radius", &SphereCollider::radius_).moreThan(0);
    }

protected:
    std::unique_ptr<btCollisionShape> makeShape(const Vec3& scale) const override;

private:
    float radius_ = 0.5f;
};

/// A capsule of total `height` (caps included) along `direction` (0 = x, 1 = y, 2 = z).
class CapsuleCollider : public Collider {
    ENGINE_COMPONENT(CapsuleCollider)
public:
    float radius() const { return radius_; }
    float height() const { return height_; }
    int direction() const { return direction_; }
    void setRadius(float r);
    void setHeight(float h);
    void setDirection(int axis);
    static void describe(TypeBuilder<CapsuleCollider>& t) {
        t.base(Collider::staticType())
            .field("radius", &CapsuleCollider::radius_)
            .moreThan(0)
            .field("height", &CapsuleCollider::height_)
            .atLeast(0)
            .field("direction", &CapsuleCollider::direction_);
    }

protected:
    std::unique_ptr<btCollisionShape> makeShape(const Vec3& scale) const override;

private:
    float radius_ = 0.5f;
    float height_ = 2.0f;
    int direction_ = 1;
};

/// An endless static ground plane through the object's origin (plus center), facing its up.
class PlaneCollider : public Collider {
    ENGINE_COMPONENT(PlaneCollider)
public:
    static void describe(TypeBuilder<PlaneCollider>& t) { t.base(Collider::staticType()); }

protected:
    std::unique_ptr<btCollisionShape> makeShape(const Vec3& scale) const override;
    bool staticOnly() const override { return true; }
};

} // namespace engine
