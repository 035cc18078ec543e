#pragma once
// The inner loop of Bullet's contact solver, four lanes at a time. Each step the solver works
// every contact row (push apart, friction, and the separate push out of deep overlaps) four
// times over; the library's own row code goes one float at a time. These do each lane's
// arithmetic in the very order the library's does (a dot product as (x + y) + z, an impulse
// scaled by the inverse mass before the magnitude), so a row comes out with the same bits: the
// desktop and the browser build (which keeps the library's own rows) still play the same game.
// Private to engine/physics.

#include <BulletDynamics/ConstraintSolver/btSequentialImpulseConstraintSolver.h>
#include <cstdint>

namespace engine::physics_detail {

/// The three row solvers of the solver (its "generic" row within both limits, its row above a
/// lower limit only, and its push-out row), or nulls where the machine has no four-lane floats
/// and the library's own rows stay.
struct RowSolvers {
    btSingleConstraintRowSolver withinLimits = nullptr;
    btSingleConstraintRowSolver aboveLower = nullptr;
    btSingleConstraintRowSolver pushOut = nullptr;
};

RowSolvers ownRowSolvers();

/// Bullet's sequential-impulse solver with the rows above, and with its iterations' loops run
/// here where the rows inline into them: the same rows in the same order, each limit and each
/// residual worked out as the library does, so the same bits. A solver mode the loops below do
/// not follow (rows in random order, or friction between contact rows) takes the library's own
/// loops; a machine without the rows has only those.
class ContactSolver : public btSequentialImpulseConstraintSolver {
public:
    /// Each manifold's points become a push-apart row and a friction row here, in a loop of
    /// ours that works out only what the town's contacts use (no rolling friction, no contact
    /// springs, no anisotropic friction, one friction direction), with the library's arithmetic
    /// in the library's order: the same rows, bit for bit, on every build. A manifold that uses
    /// more, or a solver mode the loop does not follow, goes through the library's own setup.
    void convertContacts(btPersistentManifold** manifolds, int numManifolds,
                         const btContactSolverInfo& info) override;

    /// A body spinning about an axis that is not one of its own principal axes feels a turning
    /// term (the reason a flat crate settles flat instead of wobbling into the ground). When on,
    /// the solver adds it itself to every moving body that is not evenly shaped (a ball or a
    /// cube has none) and free to turn every way, with one implicit step of Euler's equations
    /// in the body's own axes. Bodies then keep the library's own term off (it tips a body held
    /// upright). Off, a world keeps whatever its bodies ask of the library.
    void setOwnTurning(bool on) { ownTurning_ = on; }
    void convertBodies(btCollisionObject** bodies, int numBodies,
                       const btContactSolverInfo& info) override;

    /// How many manifolds the loop above has set up (the rest went to the library's setup).
    std::uint64_t plainManifolds() const { return plainManifolds_; }

    btScalar solveGroupCacheFriendlySetup(btCollisionObject** bodies, int numBodies,
                                          btPersistentManifold** manifolds, int numManifolds,
                                          btTypedConstraint** constraints, int numConstraints,
                                          const btContactSolverInfo& info,
                                          btIDebugDraw* debugDraw) override;
#if defined(__SSE2__)
    btScalar solveSingleIteration(int iteration, btCollisionObject** bodies, int numBodies,
                                  btPersistentManifold** manifolds, int numManifolds,
                                  btTypedConstraint** constraints, int numConstraints,
                                  const btContactSolverInfo& info,
                                  btIDebugDraw* debugDraw) override;
    void solveGroupCacheFriendlySplitImpulseIterations(
        btCollisionObject** bodies, int numBodies, btPersistentManifold** manifolds,
        int numManifolds, btTypedConstraint** constraints, int numConstraints,
        const btContactSolverInfo& info, btIDebugDraw* debugDraw) override;

private:
    bool ownLoops(const btContactSolverInfo& info) const;
#endif
private:
    bool convertPlain(btPersistentManifold& manifold, const btContactSolverInfo& info);

    std::uint64_t plainManifolds_ = 0;
    bool ownTurning_ = false;
};

} // namespace engine::physics_detail
