// The solver's rows for contacts, set up in a loop of ours. Every contact point of a step gets a
// push-apart row and one friction row; the library's general setup spends most of its time on
// what the town never uses (contact springs, rolling friction, cached or anisotropic friction
// directions) and on working velocities out twice. The rows must come out with the library's
// bits, or the desktop and the browser build would play different games from a save: every sum
// below is written out in the order the library's vector code adds (a dot product as
// (x + y) + z, a cross product's terms as it takes them). The desktop works the three axes in
// the lanes of one four-lane register, each lane doing what the browser build (no four-lane
// floats) does in plain floats.
#include "engine/physics/solver_rows.h"

#include <BulletCollision/NarrowPhaseCollision/btPersistentManifold.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace engine::physics_detail {

namespace {

#if defined(__SSE2__)

// Four lanes, the first three holding x, y and z (the fourth kept at zero where it is stored):
// each lane does the other build's scalar arithmetic, operation for operation.
struct V {
    __m128 m;
};

V of(const btVector3& v) {
    return {_mm_loadu_ps(v.m_floats)};
}

void put(btVector3& out, V v) {
    _mm_storeu_ps(out.m_floats, _mm_and_ps(v.m, _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1))));
}

V operator+(V a, V b) {
    return {_mm_add_ps(a.m, b.m)};
}

V operator-(V a, V b) {
    return {_mm_sub_ps(a.m, b.m)};
}

V operator-(V a) {
    return {_mm_xor_ps(a.m, _mm_set1_ps(-0.0f))};
}

/// Component by component.
V operator*(V a, V b) {
    return {_mm_mul_ps(a.m, b.m)};
}

V operator*(V a, float s) {
    return {_mm_mul_ps(a.m, _mm_set1_ps(s))};
}

float dot(V a, V b) {
    const __m128 p = _mm_mul_ps(a.m, b.m);
    const __m128 xy = _mm_add_ss(p, _mm_shuffle_ps(p, p, _MM_SHUFFLE(1, 1, 1, 1)));
    return _mm_cvtss_f32(_mm_add_ss(xy, _mm_movehl_ps(p, p)));
}

/// y z x of each lane's vector.
__m128 yzx(__m128 v) {
    return _mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 0, 2, 1));
}

V cross(V a, V b) {
    // (a * b.yzx - a.yzx * b) holds z, x, y: each the same two products as the scalar form.
    return {yzx(_mm_sub_ps(_mm_mul_ps(a.m, yzx(b.m)), _mm_mul_ps(yzx(a.m), b.m)))};
}

/// A matrix's rows each dotted with `v`.
V times(const btMatrix3x3& m, V v) {
    const __m128 p0 = _mm_mul_ps(_mm_loadu_ps(m[0].m_floats), v.m);
    const __m128 p1 = _mm_mul_ps(_mm_loadu_ps(m[1].m_floats), v.m);
    const __m128 p2 = _mm_mul_ps(_mm_loadu_ps(m[2].m_floats), v.m);
    const __m128 zero = _mm_setzero_ps();
    const __m128 lo01 = _mm_unpacklo_ps(p0, p1);  // x0 x1 y0 y1
    const __m128 hi01 = _mm_unpackhi_ps(p0, p1);  // z0 z1 . .
    const __m128 lo2 = _mm_unpacklo_ps(p2, zero); // x2 0 y2 0
    const __m128 hi2 = _mm_unpackhi_ps(p2, zero); // z2 0 . 0
    const __m128 xs = _mm_movelh_ps(lo01, lo2);
    const __m128 ys = _mm_movehl_ps(lo2, lo01);
    const __m128 zs = _mm_movelh_ps(hi01, hi2);
    return {_mm_add_ps(_mm_add_ps(xs, ys), zs)};
}

const V kZero{_mm_setzero_ps()};

#else

struct V {
    float x, y, z;
};

V of(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}

void put(btVector3& out, V v) {
    out.setValue(v.x, v.y, v.z);
}

V operator+(V a, V b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

V operator-(V a, V b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

V operator-(V a) {
    return {-a.x, -a.y, -a.z};
}

/// Component by component.
V operator*(V a, V b) {
    return {a.x * b.x, a.y * b.y, a.z * b.z};
}

V operator*(V a, float s) {
    return {a.x * s, a.y * s, a.z * s};
}

float dot(V a, V b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

V cross(V a, V b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

/// A matrix's rows each dotted with `v`.
V times(const btMatrix3x3& m, V v) {
    return {dot(of(m[0]), v), dot(of(m[1]), v), dot(of(m[2]), v)};
}

constexpr V kZero{0.0f, 0.0f, 0.0f};

#endif

/// What a row needs of one side of a contact: the body (none for the static world), and its
/// velocity with this step's forces in.
struct Side {
    btSolverBody* solver;
    const btRigidBody* body;

    V linear() const { return of(solver->m_linearVelocity); }
    V angular() const { return of(solver->m_angularVelocity); }
    V forced() const { return of(solver->m_externalForceImpulse); }
    V torqued() const { return of(solver->m_externalTorqueImpulse); }

    /// The velocity of the point `r` from the centre, this step's forces in (none for the
    /// world).
    V pointVelocity(V r) const {
        if (!body) return kZero;
        return linear() + forced() + cross(angular() + torqued(), r);
    }

    /// The turn a unit impulse along a row about `arm` gives: the inverse inertia times the
    /// arm, in the axes the body may turn about.
    V turn(V arm) const {
        return times(body->getInvInertiaTensorWorld(), arm) * of(body->getAngularFactor());
    }

    /// How easily the row's impulse moves this side: inverse mass plus the turn's share.
    float give(V axis, V turned, V r) const {
        return body->getInvMass() + dot(axis, cross(turned, r));
    }

    /// A warm start's impulse, as the solver body takes one.
    void push(V linear, V angularPart, float impulse) const {
        btVector3& dv = solver->internalGetDeltaLinearVelocity();
        btVector3& dw = solver->internalGetDeltaAngularVelocity();
        put(dv, of(dv) + linear * impulse * of(solver->m_linearFactor));
        put(dw, of(dw) + angularPart * (of(solver->m_angularFactor) * impulse));
    }
};

/// Whether a point asks for more than the loop below works out.
bool plainPoint(const btManifoldPoint& cp) {
    constexpr int kMore = BT_CONTACT_FLAG_HAS_CONTACT_CFM | BT_CONTACT_FLAG_HAS_CONTACT_ERP |
                          BT_CONTACT_FLAG_CONTACT_STIFFNESS_DAMPING |
                          BT_CONTACT_FLAG_FRICTION_ANCHOR;
    return (cp.m_contactPointFlags & kMore) == 0 && !(cp.m_combinedRollingFriction > 0.0f);
}

bool plainObject(const btCollisionObject& o) {
    return !o.hasAnisotropicFriction(btCollisionObject::CF_ANISOTROPIC_FRICTION);
}

} // namespace

void ContactSolver::convertContacts(btPersistentManifold** manifolds, int numManifolds,
                                    const btContactSolverInfo& info) {
    constexpr int kOtherFriction = SOLVER_ENABLE_FRICTION_DIRECTION_CACHING |
                                   SOLVER_USE_2_FRICTION_DIRECTIONS |
                                   SOLVER_DISABLE_VELOCITY_DEPENDENT_FRICTION_DIRECTION;
    const bool plainMode = (info.m_solverMode & kOtherFriction) == 0;
    for (int i = 0; i < numManifolds; ++i) {
        if (plainMode && convertPlain(*manifolds[i], info))
            ++plainManifolds_;
        else
            convertContact(manifolds[i], info);
    }
}

bool ContactSolver::convertPlain(btPersistentManifold& manifold, const btContactSolverInfo& info) {
    auto* o0 = const_cast<btCollisionObject*>(manifold.getBody0());
    auto* o1 = const_cast<btCollisionObject*>(manifold.getBody1());
    if (!plainObject(*o0) || !plainObject(*o1)) return false;
    const int points = manifold.getNumContacts();
    for (int j = 0; j < points; ++j)
        if (!plainPoint(manifold.getContactPoint(j))) return false;

    const int idA = getOrInitSolverBody(*o0, info.m_timeStep);
    const int idB = getOrInitSolverBody(*o1, info.m_timeStep);
    // Both looked up before either is held: a new solver body may move the pool.
    const Side a{&m_tmpSolverBodyPool[idA], m_tmpSolverBodyPool[idA].m_originalBody};
    const Side b{&m_tmpSolverBodyPool[idB], m_tmpSolverBodyPool[idB].m_originalBody};
    // Two things that cannot move have nothing to solve between them.
    if (a.solver->m_invMass.fuzzyZero() && b.solver->m_invMass.fuzzyZero()) return true;

    const float relaxation = info.m_sor;
    const float invStep = 1.0f / info.m_timeStep;
    const float cfm = info.m_globalCfm * invStep;
    const bool warm = (info.m_solverMode & SOLVER_USE_WARMSTARTING) != 0;
    const V originA = of(o0->getWorldTransform().getOrigin());
    const V originB = of(o1->getWorldTransform().getOrigin());

    for (int j = 0; j < points; ++j) {
        btManifoldPoint& cp = manifold.getContactPoint(j);
        if (!(cp.getDistance() <= manifold.getContactProcessingThreshold())) continue;

        const int contactIndex = m_tmpSolverContactConstraintPool.size();
        btSolverConstraint& c = m_tmpSolverContactConstraintPool.expandNonInitializing();
        c.m_solverBodyIdA = idA;
        c.m_solverBodyIdB = idB;
        c.m_originalContactPoint = &cp;

        const V n = of(cp.m_normalWorldOnB);
        const V r1 = of(cp.getPositionWorldOnA()) - originA;
        const V r2 = of(cp.getPositionWorldOnB()) - originB;
        // The points' closing velocity with this step's forces in: the friction's direction.
        const V closing = a.pointVelocity(r1) - b.pointVelocity(r2);
        const float closingAlong = dot(n, closing);

        // Push apart along the normal.
        const V arm1 = cross(r1, n);
        const V arm2 = cross(r2, n);
        const V turnA = a.body ? a.turn(arm1) : kZero;
        const V turnB = b.body ? b.turn(-arm2) : kZero;
        put(c.m_angularComponentA, turnA);
        put(c.m_angularComponentB, turnB);
        const float giveA = a.body ? a.give(n, turnA, r1) : 0.0f;
        const float giveB = b.body ? b.give(n, -turnB, r2) : 0.0f;
        c.m_jacDiagABInv = relaxation / (giveA + giveB + cfm);
        const V normal1 = a.body ? n : kZero;
        const V normal2 = b.body ? -n : kZero;
        const V cross1 = a.body ? arm1 : kZero;
        const V cross2 = b.body ? -arm2 : kZero;
        put(c.m_contactNormal1, normal1);
        put(c.m_relpos1CrossNormal, cross1);
        put(c.m_contactNormal2, normal2);
        put(c.m_relpos2CrossNormal, cross2);

        const float penetration = cp.getDistance() + info.m_linearSlop;
        c.m_friction = cp.m_combinedFriction;
        float restitution = 0.0f;
        if (cp.m_combinedRestitution != 0.0f) {
            // The bounce is judged on the velocities before this step's forces.
            const V v1 = a.body ? of(a.body->getLinearVelocity()) +
                                      cross(of(a.body->getAngularVelocity()), r1)
                                : kZero;
            const V v2 = b.body ? of(b.body->getLinearVelocity()) +
                                      cross(of(b.body->getAngularVelocity()), r2)
                                : kZero;
            const float along = dot(n, v1 - v2);
            if (!(std::fabs(along) < info.m_restitutionVelocityThreshold))
                restitution = cp.m_combinedRestitution * -along;
            if (restitution <= 0.0f) restitution = 0.0f;
        }

        if (warm) {
            c.m_appliedImpulse = cp.m_appliedImpulse * info.m_warmstartingFactor;
            if (a.body)
                a.push(normal1 * of(a.solver->internalGetInvMass()), turnA, c.m_appliedImpulse);
            if (b.body)
                b.push(-normal2 * of(b.solver->internalGetInvMass()), -turnB, -c.m_appliedImpulse);
        } else {
            c.m_appliedImpulse = 0.0f;
        }
        c.m_appliedPushImpulse = 0.0f;

        {
            const V linA = a.body ? a.linear() + a.forced() : a.linear() + kZero;
            const V angA = a.body ? a.angular() + a.torqued() : a.angular() + kZero;
            const V linB = b.body ? b.linear() + b.forced() : b.linear() + kZero;
            const V angB = b.body ? b.angular() + b.torqued() : b.angular() + kZero;
            const float along =
                (dot(normal1, linA) + dot(cross1, angA)) + (dot(normal2, linB) + dot(cross2, angB));
            float positional = 0.0f;
            float velocityError = restitution - along;
            if (penetration > 0.0f)
                velocityError -= penetration * invStep;
            else
                positional = -penetration * info.m_erp2 * invStep;
            const float positionalImpulse = positional * c.m_jacDiagABInv;
            const float velocityImpulse = velocityError * c.m_jacDiagABInv;
            if (!info.m_splitImpulse || penetration > info.m_splitImpulsePenetrationThreshold) {
                c.m_rhs = positionalImpulse + velocityImpulse;
                c.m_rhsPenetration = 0.0f;
            } else {
                c.m_rhs = velocityImpulse;
                c.m_rhsPenetration = positionalImpulse;
            }
            c.m_cfm = cfm * c.m_jacDiagABInv;
            c.m_lowerLimit = 0.0f;
            c.m_upperLimit = 1e10f;
        }

        // Friction across the normal, against the points' sliding (or any direction across
        // when they do not slide).
        c.m_frictionIndex = m_tmpSolverContactFrictionConstraintPool.size();
        V lateral = closing - n * closingAlong;
        const float sliding = dot(lateral, lateral);
        if (sliding > SIMD_EPSILON) {
            lateral = lateral * (1.0f / std::sqrt(sliding));
            put(cp.m_lateralFrictionDir1, lateral);
        } else {
            put(cp.m_lateralFrictionDir1, lateral);
            btPlaneSpace1(cp.m_normalWorldOnB, cp.m_lateralFrictionDir1, cp.m_lateralFrictionDir2);
            lateral = of(cp.m_lateralFrictionDir1);
        }
        btSolverConstraint& f = m_tmpSolverContactFrictionConstraintPool.expandNonInitializing();
        f.m_frictionIndex = contactIndex;
        f.m_solverBodyIdA = idA;
        f.m_solverBodyIdB = idB;
        f.m_friction = cp.m_combinedFriction;
        f.m_originalContactPoint = nullptr;
        f.m_appliedImpulse = 0.0f;
        f.m_appliedPushImpulse = 0.0f;
        V fNormal1 = kZero, fCross1 = kZero, fTurnA = kZero;
        V fNormal2 = kZero, fCross2 = kZero, fTurnB = kZero;
        if (a.body) {
            fNormal1 = lateral;
            fCross1 = cross(r1, fNormal1);
            fTurnA = a.turn(fCross1);
        }
        if (b.body) {
            fNormal2 = -lateral;
            fCross2 = cross(r2, fNormal2);
            fTurnB = b.turn(fCross2);
        }
        put(f.m_contactNormal1, fNormal1);
        put(f.m_relpos1CrossNormal, fCross1);
        put(f.m_angularComponentA, fTurnA);
        put(f.m_contactNormal2, fNormal2);
        put(f.m_relpos2CrossNormal, fCross2);
        put(f.m_angularComponentB, fTurnB);
        const float fGiveA = a.body ? a.give(lateral, fTurnA, r1) : 0.0f;
        const float fGiveB = b.body ? b.give(lateral, -fTurnB, r2) : 0.0f;
        f.m_jacDiagABInv = relaxation / (fGiveA + fGiveB);
        const float fAlong = (dot(fNormal1, a.body ? a.linear() + a.forced() : kZero) +
                              dot(fCross1, a.body ? a.angular() : kZero)) +
                             (dot(fNormal2, b.body ? b.linear() + b.forced() : kZero) +
                              dot(fCross2, b.body ? b.angular() : kZero));
        f.m_rhs = 0.0f + (0.0f - fAlong) * f.m_jacDiagABInv;
        f.m_rhsPenetration = 0.0f;
        f.m_cfm = 0.0f;
        f.m_lowerLimit = -f.m_friction;
        f.m_upperLimit = f.m_friction;
    }
    return true;
}

namespace {

/// Plain floats for the turning term, worked once a body a step (the same on every build).
struct F3 {
    float x, y, z;
};

F3 f3(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}

float dot(F3 a, F3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

/// The change of a body's spin over a step of `h` from the turning term, in world axes: one
/// Newton step of the implicit form of Euler's equations, I dw/dt = -w x I w, in the body's own
/// axes, where its inertia is the diagonal `inertia`. Nothing for an evenly shaped body (the
/// term is zero there), nor where the step cannot be solved.
btVector3 turningChange(const btMatrix3x3& basis, F3 inertia, F3 w, float h) {
    const float a = inertia.z - inertia.y;
    const float b = inertia.x - inertia.z;
    const float c = inertia.y - inertia.x;
    if (a == 0.0f && b == 0.0f && c == 0.0f) return btVector3(0, 0, 0);
    // The spin in body axes: the basis turns body axes into the world's.
    const F3 col0{basis[0].x(), basis[1].x(), basis[2].x()};
    const F3 col1{basis[0].y(), basis[1].y(), basis[2].y()};
    const F3 col2{basis[0].z(), basis[1].z(), basis[2].z()};
    const F3 s{dot(col0, w), dot(col1, w), dot(col2, w)};
    // The residual h (s x I s) and its Jacobian I + h (skew(s) I - skew(I s)), written out.
    const F3 f{h * a * s.y * s.z, h * b * s.z * s.x, h * c * s.x * s.y};
    const float j01 = h * a * s.z, j02 = h * a * s.y;
    const float j10 = h * b * s.z, j12 = h * b * s.x;
    const float j20 = h * c * s.y, j21 = h * c * s.x;
    const float m00 = inertia.y * inertia.z - j12 * j21;
    const float m01 = j10 * inertia.z - j12 * j20;
    const float m02 = j10 * j21 - inertia.y * j20;
    const float det = inertia.x * m00 - j01 * m01 + j02 * m02;
    if (!(det > 0.0f) || !std::isfinite(det)) return btVector3(0, 0, 0);
    const float inv = 1.0f / det;
    // Cramer's rule for J d = f.
    const F3 d{
        (f.x * m00 - j01 * (f.y * inertia.z - j12 * f.z) + j02 * (f.y * j21 - inertia.y * f.z)) *
            inv,
        (inertia.x * (f.y * inertia.z - j12 * f.z) - f.x * m01 + j02 * (j10 * f.z - f.y * j20)) *
            inv,
        (inertia.x * (inertia.y * f.z - f.y * j21) - j01 * (j10 * f.z - f.y * j20) + f.x * m02) *
            inv};
    // The new spin is s - d in body axes; its change, back in the world's.
    return btVector3(-dot(f3(basis[0]), d), -dot(f3(basis[1]), d), -dot(f3(basis[2]), d));
}

} // namespace

void ContactSolver::convertBodies(btCollisionObject** bodies, int numBodies,
                                  const btContactSolverInfo& info) {
    btSequentialImpulseConstraintSolver::convertBodies(bodies, numBodies, info);
    if (!ownTurning_) return;
    for (int i = 0; i < numBodies; ++i) {
        const btRigidBody* body = btRigidBody::upcast(bodies[i]);
        if (!body || body->getInvMass() == 0.0f || body->getCompanionId() < 0) continue;
        // The term couples turning about all three axes: a body held from turning about some (a
        // goose kept upright) takes none, or it would be tipped about an axis it may not turn.
        const btVector3& free = body->getAngularFactor();
        if (free.x() != 1.0f || free.y() != 1.0f || free.z() != 1.0f) continue;
        const btVector3 change =
            turningChange(body->getWorldTransform().getBasis(), f3(body->getLocalInertia()),
                          f3(body->getAngularVelocity()), info.m_timeStep);
        btSolverBody& solver = m_tmpSolverBodyPool[body->getCompanionId()];
        put(solver.m_externalTorqueImpulse, of(solver.m_externalTorqueImpulse) + of(change));
    }
}

} // namespace engine::physics_detail
