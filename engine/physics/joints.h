#pragma once
// Joints between the body on this object and a connected body (or the world when none).
//
// A joint breaks when holding it takes more than `breakForce` newtons: it lets go, and the
// components on its object get onJointBreak once, with the force that broke it. A broken joint
// stays broken.

#include "engine/base/math.h"
#include "engine/core/component.h"
#include "engine/physics/rigid_body.h"

#include <limits>
#include <memory>

class btTypedConstraint;
class btRigidBody;
struct btJointFeedback;

namespace engine {

class PhysicsWorld;

class Joint : public Component {
    ENGINE_COMPONENT(Joint)
public:
    Joint();
    ~Joint() override;

    /// The other body; null ties this body to the world where it stands.
    RigidBody* connectedBody = nullptr;
    /// Newtons; infinite never breaks. Read when the joint forms.
    float breakForce = std::numeric_limits<float>::infinity();

    bool isBroken() const { return broken_; }
    /// In the world and holding.
    bool isHolding() const { return constraint_ != nullptr && !broken_; }
    /// The force the joint applied in the last step, in newtons.
    float currentForce() const { return lastForce_; }

    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

    static void describe(TypeBuilder<Joint>& t) {
        t.field("connectedBody", &Joint::connectedBody)
            .onOtherObject()
            .field("breakForce", &Joint::breakForce)
            .atLeast(0);
    }

protected:
    /// The Bullet constraint between `a` (this body) and `b` (null: the world).
    virtual std::unique_ptr<btTypedConstraint> makeConstraint(btRigidBody& a, btRigidBody* b) = 0;

private:
    friend class PhysicsWorld;
    /// Forms the constraint once both bodies are in the world; false while waiting.
    bool form();
    void release();
    /// After a step: true when the joint broke in it.
    bool checkBreak(float dt);

    PhysicsWorld* world_ = nullptr;
    std::unique_ptr<btTypedConstraint> constraint_;
    std::unique_ptr<btJointFeedback> feedback_;
    RigidBody* formedWith_ = nullptr;
    RigidBody* formedOn_ = nullptr;
    bool broken_ = false;
    float lastForce_ = 0.0f;
};

/// Holds the two bodies in their relative pose.
class FixedJoint : public Joint {
    ENGINE_COMPONENT(FixedJoint)
public:
    static void describe(TypeBuilder<FixedJoint>& t) { t.base(Joint::staticType()); }

protected:
    std::unique_ptr<btTypedConstraint> makeConstraint(btRigidBody& a, btRigidBody* b) override;
};

/// Lets the bodies turn about one axis through a point, both in this object's frame.
class HingeJoint : public Joint {
    ENGINE_COMPONENT(HingeJoint)
public:
    Vec3 anchor{0.0f};
    Vec3 axis{1.0f, 0.0f, 0.0f};
    static void describe(TypeBuilder<HingeJoint>& t) {
        t.base(Joint::staticType())
            .field("anchor", &HingeJoint::anchor)
            .field("axis", &HingeJoint::axis);
    }

protected:
    std::unique_ptr<btTypedConstraint> makeConstraint(btRigidBody& a, btRigidBody* b) override;
};

} // namespace engine
