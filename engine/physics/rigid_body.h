#pragma once
// A physics body: the object moves with it. Its shape is made of the colliders on its object
// and on descendants that carry no body of their own.
//
// Dynamic bodies are moved by the world and write their pose back to the object after each
// step. Kinematic bodies stay where code puts them, push dynamic bodies and feel nothing. Moving
// the object from code teleports the body at the next step, keeping its velocity.
//
// A dynamic body that has hardly moved for two seconds falls asleep: the world leaves it out of
// the step (no motion, no contact search between sleepers) until something wakes it. Every change
// made to it from code wakes it (a velocity, force, torque or impulse, a teleport, its mass,
// gravity, friction or freezing, becoming dynamic again), and so does a touch by a body that is
// awake or kinematic, a static collider moved, added or taken away where it lies, a body it
// rests on leaving the world, and a joint on it letting go. A sleeping body inside a trigger
// still reports its stays.
//
// The centre of mass is the object's origin.

#include "engine/base/math.h"
#include "engine/core/component.h"
#include "engine/physics/physics_world.h"

#include <memory>
#include <vector>

class btRigidBody;
class btCompoundShape;

namespace engine {

class Collider;

class RigidBody : public Component {
    ENGINE_COMPONENT(RigidBody)
public:
    RigidBody();
    ~RigidBody() override;

    // ---- Settings (take effect at once) ----
    float mass() const { return mass_; }
    /// Kilograms; values below 0.001 are raised to it.
    void setMass(float mass);
    bool useGravity() const { return useGravity_; }
    void setUseGravity(bool on);
    bool isKinematic() const { return isKinematic_; }
    /// Kinematic: the body stops and stays put. Back to dynamic: it starts from rest.
    void setKinematic(bool kinematic);
    /// Linear and angular drag, per second (0 = none).
    float drag() const { return drag_; }
    void setDrag(float drag);
    float angularDrag() const { return angularDrag_; }
    void setAngularDrag(float drag);
    /// Rotation about each world axis can be frozen (a car that never tips over: x and z).
    void setFreezeRotation(bool x, bool y, bool z);
    void setFreezeRotation(bool all) { setFreezeRotation(all, all, all); }
    /// Sliding friction of the body's shape against others (Bullet multiplies both sides').
    float friction() const { return friction_; }
    void setFriction(float friction);
    bool freezeRotationX() const { return freezeX_; }
    bool freezeRotationY() const { return freezeY_; }
    bool freezeRotationZ() const { return freezeZ_; }

    // ---- Motion ----
    /// World-axis velocity in m/s (zero for a body outside the world).
    Vec3 velocity() const;
    void setVelocity(const Vec3& v);
    /// World-axis angular velocity in radians per second.
    Vec3 angularVelocity() const;
    void setAngularVelocity(const Vec3& w);
    /// A force in world axes at the centre of mass. Ignored by kinematic bodies.
    void addForce(const Vec3& force, ForceMode mode = ForceMode::Force);
    void addImpulse(const Vec3& impulse) { addForce(impulse, ForceMode::Impulse); }
    /// A torque in world axes. Ignored by kinematic bodies.
    void addTorque(const Vec3& torque, ForceMode mode = ForceMode::Force);
    /// A force in world axes acting at a world point (adds the torque it makes).
    void addForceAtPosition(const Vec3& force, const Vec3& point,
                            ForceMode mode = ForceMode::Force);
    /// The body's pose in the world (the object's pose between steps).
    Vec3 position() const;
    Quat rotation() const;

    /// In the world now (live and joined).
    bool inWorld() const { return inWorld_; }
    /// In the world and asleep (see above); kinematic bodies never sleep.
    bool sleeping() const;
    /// Wakes a sleeping body (nothing for one awake, kinematic or outside the world).
    void wake();
    const std::vector<Collider*>& colliders() const { return solids_; }
    /// The solid collider making up part `index` of the body's shape.
    Collider* colliderAtChild(int index) const;

    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

    static void describe(TypeBuilder<RigidBody>& t) {
        t.field("mass", &RigidBody::mass_)
            .moreThan(0)
            .field("useGravity", &RigidBody::useGravity_)
            .field("isKinematic", &RigidBody::isKinematic_)
            .field("drag", &RigidBody::drag_)
            .atLeast(0)
            .field("angularDrag", &RigidBody::angularDrag_)
            .atLeast(0)
            .field("freezeRotationX", &RigidBody::freezeX_)
            .field("freezeRotationY", &RigidBody::freezeY_)
            .field("freezeRotationZ", &RigidBody::freezeZ_)
            .field("freezeRotation", &RigidBody::freezeAll_)
            .field("friction", &RigidBody::friction_);
    }

private:
    friend class PhysicsWorld;
    friend class Collider;
    friend class Joint;

    void join(PhysicsWorld& world);
    void leave();
    /// Takes the body out of the world and puts it back with its current flags.
    void readd();
    void addToBullet();
    void applyMass();
    void applyFlags();
    /// Rebuilds the compound shape from the attached solid colliders.
    void rebuildShape();
    void attach(Collider& c);
    void detach(Collider& c);
    /// Before a step: teleports the body when code moved the object.
    void syncFromObject();
    /// After a step: writes a dynamic body's pose to the object.
    void writeToObject();

    float mass_ = 1.0f;
    bool useGravity_ = true;
    bool isKinematic_ = false;
    float drag_ = 0.0f;
    float angularDrag_ = 0.05f;
    bool freezeX_ = false, freezeY_ = false, freezeZ_ = false;
    bool freezeAll_ = false;
    float friction_ = 0.5f;

    PhysicsWorld* world_ = nullptr;
    bool inWorld_ = false;
    bool leaving_ = false;
    std::unique_ptr<btCompoundShape> shape_;
    std::unique_ptr<btRigidBody> body_;
    std::vector<Collider*> solids_;  ///< in the compound, child i = solids_[i]
    std::vector<Collider*> carried_; ///< triggers riding on the body
    Vec3 lastPos_{0.0f};
    Quat lastRot_{1.0f, 0.0f, 0.0f, 0.0f};
    Vec3 preStepVelocity_{0.0f};
    bool awakeBeforeStep_ = true;
};

} // namespace engine
