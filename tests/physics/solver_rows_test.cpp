// The contact solver's rows worked four lanes at a time must come out with the library's own
// bits: every velocity they change, the impulse they keep and the residual they report, on
// random rows of every kind (limits hit and not, a side with no body, a push-out with and
// without an overlap to push out of). One bit apart and the desktop would play another game
// than the browser build, which keeps the library's rows.
#include "bullet_bits.h"
#include "engine/physics/solver_rows.h"

#include <BulletCollision/CollisionShapes/btSphereShape.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>
#include <btBulletDynamicsCommon.h>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <vector>

using bullet_bits::bits;
using bullet_bits::expectSame;
using bullet_bits::uniform;
using bullet_bits::vec;
using engine::physics_detail::ContactSolver;
using engine::physics_detail::ownRowSolvers;
using engine::physics_detail::RowSolvers;

namespace {

/// The library's own rows, as its solver picks them before any change.
struct LibraryRows : btSequentialImpulseConstraintSolver {
    RowSolvers rows() const {
        return {m_resolveSingleConstraintRowGeneric, m_resolveSingleConstraintRowLowerLimit,
                m_resolveSplitPenetrationImpulse};
    }
};

btSolverBody randomBody(std::mt19937& rng, btRigidBody* original) {
    btSolverBody b;
    std::memset(static_cast<void*>(&b), 0, sizeof b);
    b.m_worldTransform.setIdentity();
    b.m_deltaLinearVelocity = vec(rng, 3.0f);
    b.m_deltaAngularVelocity = vec(rng, 5.0f);
    b.m_pushVelocity = vec(rng, 0.5f);
    b.m_turnVelocity = vec(rng, 0.5f);
    const float inverseMass = uniform(rng, 0.01f, 2.0f);
    b.m_invMass = btVector3(inverseMass, inverseMass, inverseMass);
    // Mostly free to move every way; now and then held on an axis.
    b.m_linearFactor = btVector3(1, 1, 1);
    b.m_angularFactor = btVector3(1, 1, 1);
    if (rng() % 4 == 0) b.m_linearFactor[rng() % 3] = 0.0f;
    if (rng() % 4 == 0) b.m_angularFactor[rng() % 3] = uniform(rng, 0.0f, 1.0f);
    b.m_originalBody = original;
    return b;
}

btSolverConstraint randomRow(std::mt19937& rng) {
    btSolverConstraint c;
    std::memset(static_cast<void*>(&c), 0, sizeof c);
    const btVector3 n = vec(rng, 1.0f).safeNormalize();
    c.m_contactNormal1 = n;
    // Usually the opposite of the first side's, not always (joints' rows).
    c.m_contactNormal2 = rng() % 5 == 0 ? vec(rng, 1.0f) : -n;
    c.m_relpos1CrossNormal = vec(rng, 1.0f);
    c.m_relpos2CrossNormal = vec(rng, 1.0f);
    c.m_angularComponentA = vec(rng, 2.0f);
    c.m_angularComponentB = vec(rng, 2.0f);
    c.m_jacDiagABInv = uniform(rng, 0.05f, 4.0f);
    c.m_rhs = uniform(rng, -3.0f, 3.0f);
    c.m_cfm = rng() % 2 ? 0.0f : uniform(rng, 0.0f, 0.1f);
    c.m_appliedImpulse = uniform(rng, -1.0f, 2.0f);
    c.m_appliedPushImpulse = uniform(rng, -0.2f, 0.5f);
    const float friction = uniform(rng, 0.0f, 2.0f);
    c.m_lowerLimit = rng() % 2 ? 0.0f : -friction;
    c.m_upperLimit = rng() % 2 ? 1e30f : friction;
    c.m_rhsPenetration = rng() % 3 == 0 ? 0.0f : uniform(rng, -0.1f, 0.4f);
    c.m_friction = friction;
    return c;
}

TEST(SolverRows, TheLibrarysBitsOnEveryKindOfRow) {
    const RowSolvers own = ownRowSolvers();
    if (!own.withinLimits) GTEST_SKIP() << "this machine keeps the library's rows";
    const RowSolvers library = LibraryRows().rows();
    btSphereShape ball(0.5f);
    btRigidBody original(1.0f, nullptr, &ball);

    struct Kind {
        const char* name;
        btSingleConstraintRowSolver ours;
        btSingleConstraintRowSolver theirs;
    };
    const Kind kinds[] = {
        {"within limits", own.withinLimits, library.withinLimits},
        {"above the lower limit", own.aboveLower, library.aboveLower},
        {"push out", own.pushOut, library.pushOut},
    };
    std::mt19937 rng(31);
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        int clamped = 0;
        for (int row = 0; row < 20000; ++row) {
            // Either side may be the world's fixed body, which takes no impulse.
            btRigidBody* onA = rng() % 6 == 0 ? nullptr : &original;
            btRigidBody* onB = rng() % 3 == 0 ? nullptr : &original;
            const btSolverBody a = randomBody(rng, onA);
            const btSolverBody b = randomBody(rng, onB);
            const btSolverConstraint c = randomRow(rng);

            btSolverBody oursA = a, oursB = b, theirsA = a, theirsB = b;
            btSolverConstraint oursC = c, theirsC = c;
            const btScalar oursResidual = kind.ours(oursA, oursB, oursC);
            const btScalar theirsResidual = kind.theirs(theirsA, theirsB, theirsC);

            ASSERT_EQ(bits(oursResidual), bits(theirsResidual)) << "residual, row " << row;
            ASSERT_EQ(bits(oursC.m_appliedImpulse), bits(theirsC.m_appliedImpulse)) << row;
            ASSERT_EQ(bits(oursC.m_appliedPushImpulse), bits(theirsC.m_appliedPushImpulse)) << row;
            for (const auto& [x, y] : {std::pair{&oursA, &theirsA}, std::pair{&oursB, &theirsB}}) {
                expectSame(x->m_deltaLinearVelocity, y->m_deltaLinearVelocity, "linear", row);
                expectSame(x->m_deltaAngularVelocity, y->m_deltaAngularVelocity, "angular", row);
                expectSame(x->m_pushVelocity, y->m_pushVelocity, "push", row);
                expectSame(x->m_turnVelocity, y->m_turnVelocity, "turn", row);
            }
            if (theirsC.m_appliedImpulse == c.m_lowerLimit ||
                theirsC.m_appliedImpulse == c.m_upperLimit ||
                theirsC.m_appliedPushImpulse == c.m_lowerLimit)
                ++clamped;
        }
        // The cases drawn reach the limits often enough to test them.
        EXPECT_GT(clamped, 1000);
    }
}

/// A small pile in a plain Bullet world (the library's own collision tests): crates of several
/// sizes, balls and capsules dropped overlapping each other (so the push-out rows have work),
/// some rolling with rolling friction, two crates hinged together and a ball hung on a point
/// joint (the joints' rows and their own iteration counts).
struct Pile {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    std::unique_ptr<btConstraintSolver> solver;
    std::unique_ptr<btDiscreteDynamicsWorld> world;
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    std::vector<std::unique_ptr<btTypedConstraint>> joints;

    explicit Pile(std::unique_ptr<btConstraintSolver> s) : solver(std::move(s)) {
        world = std::make_unique<btDiscreteDynamicsWorld>(&dispatcher, &broadphase, solver.get(),
                                                          &config);
        world->getSolverInfo().m_numIterations = 4;
        add(std::make_unique<btBoxShape>(btVector3(20, 1, 20)), 0.0f, btVector3(0, -1, 0));
        std::mt19937 rng(5);
        for (int i = 0; i < 36; ++i) {
            std::unique_ptr<btCollisionShape> shape;
            if (i % 3 == 0)
                shape = std::make_unique<btBoxShape>(btVector3(
                    uniform(rng, 0.2f, 0.6f), uniform(rng, 0.2f, 0.6f), uniform(rng, 0.2f, 0.6f)));
            else if (i % 3 == 1)
                shape = std::make_unique<btSphereShape>(uniform(rng, 0.2f, 0.5f));
            else
                shape = std::make_unique<btCapsuleShape>(uniform(rng, 0.15f, 0.3f),
                                                         uniform(rng, 0.2f, 0.8f));
            // Closer than their sizes: they start deep in each other.
            const btVector3 at(0.5f * static_cast<float>(i % 4),
                               0.4f + 0.45f * static_cast<float>(i / 4),
                               0.5f * static_cast<float>((i / 2) % 3));
            btRigidBody& b = add(std::move(shape), uniform(rng, 1.0f, 8.0f), at);
            b.setAngularVelocity(vec(rng, 2.0f));
            if (i % 5 == 0) b.setRollingFriction(0.05f);
            b.setActivationState(DISABLE_DEACTIVATION);
        }
        btRigidBody& left = add(std::make_unique<btBoxShape>(btVector3(0.5f, 0.2f, 0.3f)), 3.0f,
                                btVector3(-4, 2, 0));
        btRigidBody& right = add(std::make_unique<btBoxShape>(btVector3(0.5f, 0.2f, 0.3f)), 3.0f,
                                 btVector3(-2.9f, 2, 0));
        auto hinge = std::make_unique<btHingeConstraint>(left, right, btVector3(0.55f, 0, 0),
                                                         btVector3(-0.55f, 0, 0),
                                                         btVector3(0, 0, 1), btVector3(0, 0, 1));
        hinge->setOverrideNumSolverIterations(8);
        joints.push_back(std::move(hinge));
        btRigidBody& ball = add(std::make_unique<btSphereShape>(0.3f), 2.0f, btVector3(4, 3, 0));
        ball.setLinearVelocity(btVector3(0, 0, 3));
        joints.push_back(std::make_unique<btPoint2PointConstraint>(ball, btVector3(0, 1.0f, 0)));
        for (auto& j : joints)
            world->addConstraint(j.get());
    }

    ~Pile() {
        for (auto& j : joints)
            world->removeConstraint(j.get());
        for (auto& b : bodies)
            world->removeRigidBody(b.get());
    }

    btRigidBody& add(std::unique_ptr<btCollisionShape> shape, float mass, const btVector3& at) {
        btVector3 inertia(0, 0, 0);
        if (mass > 0.0f) shape->calculateLocalInertia(mass, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape.get(), inertia);
        info.m_startWorldTransform.setOrigin(at);
        bodies.push_back(std::make_unique<btRigidBody>(info));
        shapes.push_back(std::move(shape));
        world->addRigidBody(bodies.back().get());
        return *bodies.back();
    }
};

TEST(SolverRows, APileStepsBitForBitAsWithTheLibrarysSolver) {
    if (!ownRowSolvers().withinLimits) GTEST_SKIP() << "this machine keeps the library's rows";
    Pile theirs(std::make_unique<btSequentialImpulseConstraintSolver>());
    Pile ours(std::make_unique<ContactSolver>());
    const btVector3 start = ours.bodies[1]->getWorldTransform().getOrigin();
    for (int step = 0; step < 400; ++step) {
        theirs.world->stepSimulation(0.02f, 0, 0.02f);
        ours.world->stepSimulation(0.02f, 0, 0.02f);
        for (std::size_t i = 0; i < ours.bodies.size(); ++i) {
            const btRigidBody& x = *ours.bodies[i];
            const btRigidBody& y = *theirs.bodies[i];
            const int row = static_cast<int>(1000 * step + i);
            expectSame(x.getWorldTransform().getOrigin(), y.getWorldTransform().getOrigin(),
                       "position", row);
            for (int r = 0; r < 3; ++r)
                expectSame(x.getWorldTransform().getBasis()[r], y.getWorldTransform().getBasis()[r],
                           "basis", row);
            expectSame(x.getLinearVelocity(), y.getLinearVelocity(), "velocity", row);
            expectSame(x.getAngularVelocity(), y.getAngularVelocity(), "spin", row);
        }
    }
    // The pile did fall apart and move: the comparison was of something.
    EXPECT_GT((ours.bodies[1]->getWorldTransform().getOrigin() - start).length(), 0.05f);
}

} // namespace
