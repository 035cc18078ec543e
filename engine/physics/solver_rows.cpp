#include "engine/physics/solver_rows.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace engine::physics_detail {

#if defined(__SSE2__)

namespace {

__m128 load(const btVector3& v) {
    return _mm_loadu_ps(v.m_floats);
}

/// Adds `x` to `v`'s three components; the fourth is left as the library leaves it (+0 added).
void addTo(btVector3& v, __m128 x) {
    const __m128 xyz = _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1));
    _mm_storeu_ps(v.m_floats, _mm_add_ps(_mm_loadu_ps(v.m_floats), _mm_and_ps(x, xyz)));
}

/// Lane i of the result: the dot product of a[i] and b[i] over x, y, z, summed as (x + y) + z.
__m128 dots(__m128 a0, __m128 b0, __m128 a1, __m128 b1, __m128 a2, __m128 b2, __m128 a3,
            __m128 b3) {
    __m128 p0 = _mm_mul_ps(a0, b0);
    __m128 p1 = _mm_mul_ps(a1, b1);
    __m128 p2 = _mm_mul_ps(a2, b2);
    __m128 p3 = _mm_mul_ps(a3, b3);
    // Turned so that each lane holds one product's x, y and z in three registers.
    const __m128 lo01 = _mm_unpacklo_ps(p0, p1); // x0 x1 y0 y1
    const __m128 lo23 = _mm_unpacklo_ps(p2, p3); // x2 x3 y2 y3
    const __m128 hi01 = _mm_unpackhi_ps(p0, p1); // z0 z1 w0 w1
    const __m128 hi23 = _mm_unpackhi_ps(p2, p3); // z2 z3 w2 w3
    const __m128 xs = _mm_movelh_ps(lo01, lo23);
    const __m128 ys = _mm_movehl_ps(lo23, lo01);
    const __m128 zs = _mm_movelh_ps(hi01, hi23);
    return _mm_add_ps(_mm_add_ps(xs, ys), zs);
}

/// How fast the two bodies close along the row, each body's part as the library sums it:
/// (normal . linear) + (lever . angular).
struct Closing {
    float a;
    float b;
};

[[gnu::always_inline]] inline Closing closing(const btVector3& la, const btVector3& wa,
                                              const btVector3& lb, const btVector3& wb,
                                              const btSolverConstraint& c) {
    const __m128 d =
        dots(load(c.m_contactNormal1), load(la), load(c.m_relpos1CrossNormal), load(wa),
             load(c.m_contactNormal2), load(lb), load(c.m_relpos2CrossNormal), load(wb));
    // Lanes 0 and 2 of the sum: the first body's two parts, the second body's two parts.
    const __m128 s = _mm_add_ps(d, _mm_shuffle_ps(d, d, _MM_SHUFFLE(2, 3, 0, 1)));
    return {_mm_cvtss_f32(s), _mm_cvtss_f32(_mm_movehl_ps(s, s))};
}

/// The library's impulse on one body: linear (normal * inverse mass) * impulse * linear factor,
/// angular component * (impulse * angular factor), into the two velocities given.
void apply(const btSolverBody& body, const btVector3& normal, const btVector3& angular,
           float impulse, btVector3& linearOut, btVector3& angularOut) {
    if (!body.m_originalBody) return;
    const __m128 m = _mm_set1_ps(impulse);
    addTo(linearOut, _mm_mul_ps(_mm_mul_ps(_mm_mul_ps(load(normal), load(body.m_invMass)), m),
                                load(body.m_linearFactor)));
    addTo(angularOut, _mm_mul_ps(load(angular), _mm_mul_ps(m, load(body.m_angularFactor))));
}

/// The row's share of the iteration's residual, as the library works it out (in double).
btScalar residual(float impulse, const btSolverConstraint& c) {
    return static_cast<btScalar>(static_cast<double>(impulse) *
                                 (1.0 / static_cast<double>(c.m_jacDiagABInv)));
}

template <bool kUpper>
[[gnu::always_inline]] inline btScalar velocityRow(btSolverBody& a, btSolverBody& b,
                                                   const btSolverConstraint& c) {
    const float applied = c.m_appliedImpulse;
    float impulse = c.m_rhs - applied * c.m_cfm;
    const Closing v = closing(a.m_deltaLinearVelocity, a.m_deltaAngularVelocity,
                              b.m_deltaLinearVelocity, b.m_deltaAngularVelocity, c);
    impulse -= v.a * c.m_jacDiagABInv;
    impulse -= v.b * c.m_jacDiagABInv;
    const float sum = applied + impulse;
    if (sum < c.m_lowerLimit) {
        impulse = c.m_lowerLimit - applied;
        c.m_appliedImpulse = c.m_lowerLimit;
    } else if (kUpper && sum > c.m_upperLimit) {
        impulse = c.m_upperLimit - applied;
        c.m_appliedImpulse = c.m_upperLimit;
    } else {
        c.m_appliedImpulse = sum;
    }
    apply(a, c.m_contactNormal1, c.m_angularComponentA, impulse, a.m_deltaLinearVelocity,
          a.m_deltaAngularVelocity);
    apply(b, c.m_contactNormal2, c.m_angularComponentB, impulse, b.m_deltaLinearVelocity,
          b.m_deltaAngularVelocity);
    return residual(impulse, c);
}

[[gnu::always_inline]] inline btScalar withinLimits(btSolverBody& a, btSolverBody& b,
                                                    const btSolverConstraint& c) {
    return velocityRow<true>(a, b, c);
}

[[gnu::always_inline]] inline btScalar aboveLower(btSolverBody& a, btSolverBody& b,
                                                  const btSolverConstraint& c) {
    return velocityRow<false>(a, b, c);
}

/// The push out of a deep overlap, moving the bodies' positions only; most rows have none.
[[gnu::always_inline]] inline btScalar pushOut(btSolverBody& a, btSolverBody& b,
                                               const btSolverConstraint& c) {
    float impulse = 0.0f;
    if (c.m_rhsPenetration != 0.0f) {
        const float applied = c.m_appliedPushImpulse;
        impulse = c.m_rhsPenetration - applied * c.m_cfm;
        const Closing v =
            closing(a.m_pushVelocity, a.m_turnVelocity, b.m_pushVelocity, b.m_turnVelocity, c);
        impulse -= v.a * c.m_jacDiagABInv;
        impulse -= v.b * c.m_jacDiagABInv;
        const float sum = applied + impulse;
        if (sum < c.m_lowerLimit) {
            impulse = c.m_lowerLimit - applied;
            c.m_appliedPushImpulse = c.m_lowerLimit;
        } else {
            c.m_appliedPushImpulse = sum;
        }
        apply(a, c.m_contactNormal1, c.m_angularComponentA, impulse, a.m_pushVelocity,
              a.m_turnVelocity);
        apply(b, c.m_contactNormal2, c.m_angularComponentB, impulse, b.m_pushVelocity,
              b.m_turnVelocity);
    }
    return residual(impulse, c);
}

} // namespace

RowSolvers ownRowSolvers() {
    return {&withinLimits, &aboveLower, &pushOut};
}

#else

RowSolvers ownRowSolvers() {
    return {};
}

#endif

btScalar ContactSolver::solveGroupCacheFriendlySetup(
    btCollisionObject** bodies, int numBodies, btPersistentManifold** manifolds, int numManifolds,
    btTypedConstraint** constraints, int numConstraints, const btContactSolverInfo& info,
    btIDebugDraw* debugDraw) {
    const btScalar r = btSequentialImpulseConstraintSolver::solveGroupCacheFriendlySetup(
        bodies, numBodies, manifolds, numManifolds, constraints, numConstraints, info, debugDraw);
    // The setup picks the library's rows afresh whenever the solver's mode changes.
    const RowSolvers own = ownRowSolvers();
    if (own.withinLimits) {
        m_resolveSingleConstraintRowGeneric = own.withinLimits;
        m_resolveSingleConstraintRowLowerLimit = own.aboveLower;
        m_resolveSplitPenetrationImpulse = own.pushOut;
    }
    return r;
}

#if defined(__SSE2__)

bool ContactSolver::ownLoops(const btContactSolverInfo& info) const {
    return !(info.m_solverMode &
             (SOLVER_RANDMIZE_ORDER | SOLVER_INTERLEAVE_CONTACT_AND_FRICTION_CONSTRAINTS));
}

namespace {

/// The library's running residual: the largest squared row residual (a NaN one is passed over
/// as the library passes it over).
void keepLargest(btScalar& largest, btScalar row) {
    const btScalar squared = row * row;
    largest = largest > squared ? largest : squared;
}

} // namespace

btScalar ContactSolver::solveSingleIteration(int iteration, btCollisionObject** bodies,
                                             int numBodies, btPersistentManifold** manifolds,
                                             int numManifolds, btTypedConstraint** constraints,
                                             int numConstraints, const btContactSolverInfo& info,
                                             btIDebugDraw* debugDraw) {
    if (!ownLoops(info))
        return btSequentialImpulseConstraintSolver::solveSingleIteration(
            iteration, bodies, numBodies, manifolds, numManifolds, constraints, numConstraints,
            info, debugDraw);
    btAlignedObjectArray<btSolverBody>& pool = m_tmpSolverBodyPool;
    btScalar largest = 0.0f;
    // Joints' rows first, each for as many iterations as it asks.
    for (int j = 0; j < m_tmpSolverNonContactConstraintPool.size(); ++j) {
        btSolverConstraint& c =
            m_tmpSolverNonContactConstraintPool[m_orderNonContactConstraintPool[j]];
        if (iteration < c.m_overrideNumSolverIterations)
            keepLargest(largest, withinLimits(pool[c.m_solverBodyIdA], pool[c.m_solverBodyIdB], c));
    }
    if (iteration >= info.m_numIterations) return largest;
    for (int j = 0; j < numConstraints; ++j) {
        if (!constraints[j]->isEnabled()) continue;
        const int a = getOrInitSolverBody(constraints[j]->getRigidBodyA(), info.m_timeStep);
        const int b = getOrInitSolverBody(constraints[j]->getRigidBodyB(), info.m_timeStep);
        constraints[j]->solveConstraintObsolete(pool[a], pool[b], info.m_timeStep);
    }
    // Contacts push apart, then friction holds within what each contact pushes.
    const int contacts = m_tmpSolverContactConstraintPool.size();
    for (int j = 0; j < contacts; ++j) {
        const btSolverConstraint& c = m_tmpSolverContactConstraintPool[m_orderTmpConstraintPool[j]];
        keepLargest(largest, aboveLower(pool[c.m_solverBodyIdA], pool[c.m_solverBodyIdB], c));
    }
    const int frictions = m_tmpSolverContactFrictionConstraintPool.size();
    for (int j = 0; j < frictions; ++j) {
        btSolverConstraint& c =
            m_tmpSolverContactFrictionConstraintPool[m_orderFrictionConstraintPool[j]];
        const btScalar pushed =
            m_tmpSolverContactConstraintPool[c.m_frictionIndex].m_appliedImpulse;
        if (pushed > 0.0f) {
            c.m_lowerLimit = -(c.m_friction * pushed);
            c.m_upperLimit = c.m_friction * pushed;
            keepLargest(largest, withinLimits(pool[c.m_solverBodyIdA], pool[c.m_solverBodyIdB], c));
        }
    }
    const int rolling = m_tmpSolverContactRollingFrictionConstraintPool.size();
    for (int j = 0; j < rolling; ++j) {
        btSolverConstraint& c = m_tmpSolverContactRollingFrictionConstraintPool[j];
        const btScalar pushed =
            m_tmpSolverContactConstraintPool[c.m_frictionIndex].m_appliedImpulse;
        if (pushed > 0.0f) {
            btScalar most = c.m_friction * pushed;
            if (most > c.m_friction) most = c.m_friction;
            c.m_lowerLimit = -most;
            c.m_upperLimit = most;
            keepLargest(largest, withinLimits(pool[c.m_solverBodyIdA], pool[c.m_solverBodyIdB], c));
        }
    }
    return largest;
}

void ContactSolver::solveGroupCacheFriendlySplitImpulseIterations(
    btCollisionObject** bodies, int numBodies, btPersistentManifold** manifolds, int numManifolds,
    btTypedConstraint** constraints, int numConstraints, const btContactSolverInfo& info,
    btIDebugDraw* debugDraw) {
    if (!ownLoops(info)) {
        btSequentialImpulseConstraintSolver::solveGroupCacheFriendlySplitImpulseIterations(
            bodies, numBodies, manifolds, numManifolds, constraints, numConstraints, info,
            debugDraw);
        return;
    }
    if (!info.m_splitImpulse) return;
    const int contacts = m_tmpSolverContactConstraintPool.size();
    for (int iteration = 0; iteration < info.m_numIterations; ++iteration) {
        btAlignedObjectArray<btSolverBody>& pool = m_tmpSolverBodyPool;
        btScalar largest = 0.0f;
        for (int j = 0; j < contacts; ++j) {
            const btSolverConstraint& c =
                m_tmpSolverContactConstraintPool[m_orderTmpConstraintPool[j]];
            keepLargest(largest, pushOut(pool[c.m_solverBodyIdA], pool[c.m_solverBodyIdB], c));
        }
        // Done once nothing is left to push (or at the last iteration).
        if (largest <= info.m_leastSquaresResidualThreshold ||
            iteration >= info.m_numIterations - 1)
            break;
    }
}

#endif

} // namespace engine::physics_detail
