// The contact rows our solver sets up itself must be the library's, bit for bit, on every build:
// a yard of shapes in a plain Bullet world is stepped with the library's solver and with ours,
// and every body's pose and velocities compared after every step. The yard has what the rows
// must get right: the static world on one side, a kinematic pusher, bounce, frozen axes, deep
// overlaps for the push-out, slow and fast sliding, and bodies whose contacts ask for more than
// our loop works out (rolling friction, anisotropic friction), which the library sets up.
#include "bullet_bits.h"
#include "engine/physics/solver_rows.h"

#include <BulletCollision/CollisionShapes/btSphereShape.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>
#include <LinearMath/btDefaultMotionState.h>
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

namespace {

struct Mode {
    const char* name;
    int solverMode;
    bool splitImpulse;
    /// Whether our loop sets up any manifold in this mode.
    bool ours;
};

struct Yard {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    std::unique_ptr<btConstraintSolver> solver;
    std::unique_ptr<btDiscreteDynamicsWorld> world;
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btMotionState>> states;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    std::vector<std::unique_ptr<btCollisionObject>> statics;
    btRigidBody* pusher = nullptr;
    btMotionState* pusherState = nullptr;

    Yard(std::unique_ptr<btConstraintSolver> s, const Mode& mode) : solver(std::move(s)) {
        world = std::make_unique<btDiscreteDynamicsWorld>(&dispatcher, &broadphase, solver.get(),
                                                          &config);
        world->getSolverInfo().m_numIterations = 4;
        world->getSolverInfo().m_solverMode = mode.solverMode;
        world->getSolverInfo().m_splitImpulse = mode.splitImpulse ? 1 : 0;
        // The static world: a floor (a body of no mass) and a plain object for a ramp.
        add(std::make_unique<btBoxShape>(btVector3(20, 1, 20)), 0.0f, btVector3(0, -1, 0))
            .setFriction(0.8f);
        auto ramp = std::make_unique<btCollisionObject>();
        shapes.push_back(std::make_unique<btBoxShape>(btVector3(2, 0.2f, 2)));
        ramp->setCollisionShape(shapes.back().get());
        btTransform at(btQuaternion(btVector3(0, 0, 1), 0.35f), btVector3(-6, 0.6f, 0));
        ramp->setWorldTransform(at);
        ramp->setFriction(0.3f);
        world->addCollisionObject(ramp.get());
        statics.push_back(std::move(ramp));

        std::mt19937 rng(11);
        for (int i = 0; i < 40; ++i) {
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
            const btVector3 where(0.5f * static_cast<float>(i % 4) - 1.0f,
                                  0.4f + 0.45f * static_cast<float>(i / 4),
                                  0.5f * static_cast<float>((i / 2) % 3));
            btRigidBody& b = add(std::move(shape), uniform(rng, 1.0f, 8.0f), where);
            b.setAngularVelocity(vec(rng, 2.0f));
            b.setLinearVelocity(vec(rng, 1.5f));
            b.setFriction(uniform(rng, 0.2f, 1.0f));
            b.setActivationState(DISABLE_DEACTIVATION);
            if (i % 7 == 1) b.setRestitution(0.6f);
            if (i % 9 == 2) b.setAngularFactor(btVector3(0, 1, 0));
            if (i % 11 == 3) b.setLinearFactor(btVector3(1, 1, 0));
            if (i == 5) b.setRollingFriction(0.05f);
            if (i == 8) b.setAnisotropicFriction(btVector3(1, 0.2f, 1));
        }
        // Balls thrown down the ramp and along the floor: bounce and fast sliding.
        for (int i = 0; i < 4; ++i) {
            btRigidBody& b = add(std::make_unique<btSphereShape>(0.3f), 2.0f,
                                 btVector3(-7.0f + 0.7f * static_cast<float>(i), 3.0f, -1.0f));
            b.setRestitution(0.8f);
            b.setLinearVelocity(btVector3(4, -2, 0.5f * static_cast<float>(i)));
            b.setActivationState(DISABLE_DEACTIVATION);
        }
        // A kinematic crate moved by code, sweeping through the pile.
        auto shape = std::make_unique<btBoxShape>(btVector3(0.5f, 0.5f, 1.5f));
        auto state = std::make_unique<btDefaultMotionState>(
            btTransform(btQuaternion::getIdentity(), btVector3(-4, 0.5f, 0.5f)));
        btRigidBody::btRigidBodyConstructionInfo info(0.0f, state.get(), shape.get());
        bodies.push_back(std::make_unique<btRigidBody>(info));
        pusher = bodies.back().get();
        pusher->setCollisionFlags(pusher->getCollisionFlags() |
                                  btCollisionObject::CF_KINEMATIC_OBJECT);
        pusher->setActivationState(DISABLE_DEACTIVATION);
        pusherState = state.get();
        shapes.push_back(std::move(shape));
        states.push_back(std::move(state));
        world->addRigidBody(pusher);
    }

    ~Yard() {
        for (auto& b : bodies)
            world->removeRigidBody(b.get());
        for (auto& o : statics)
            world->removeCollisionObject(o.get());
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

    void step(int n) {
        const float x = -4.0f + 0.03f * static_cast<float>(n);
        pusherState->setWorldTransform(
            btTransform(btQuaternion(btVector3(0, 1, 0), 0.01f * n), btVector3(x, 0.5f, 0.5f)));
        world->stepSimulation(0.02f, 0, 0.02f);
    }
};

class ContactRows : public ::testing::TestWithParam<Mode> {};

TEST_P(ContactRows, AYardStepsBitForBitAsWithTheLibrarysSetup) {
    const Mode& mode = GetParam();
    Yard theirs(std::make_unique<btSequentialImpulseConstraintSolver>(), mode);
    auto solver = std::make_unique<ContactSolver>();
    const ContactSolver& own = *solver;
    Yard ours(std::move(solver), mode);
    const btVector3 start = ours.bodies[1]->getWorldTransform().getOrigin();
    for (int step = 0; step < 300; ++step) {
        theirs.step(step);
        ours.step(step);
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
    // The yard did move, and the contacts compared were (or, in a mode our loop does not
    // follow, were not) set up by our loop.
    EXPECT_GT((ours.bodies[1]->getWorldTransform().getOrigin() - start).length(), 0.05f);
    if (mode.ours)
        EXPECT_GT(own.plainManifolds(), 3000u);
    else
        EXPECT_EQ(own.plainManifolds(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, ContactRows,
    ::testing::Values(Mode{"WarmStarted", SOLVER_USE_WARMSTARTING | SOLVER_SIMD, true, true},
                      Mode{"Cold", SOLVER_SIMD, true, true},
                      Mode{"NoSplitImpulse", SOLVER_USE_WARMSTARTING | SOLVER_SIMD, false, true},
                      Mode{"TwoFrictionDirections",
                           SOLVER_USE_WARMSTARTING | SOLVER_SIMD | SOLVER_USE_2_FRICTION_DIRECTIONS,
                           true, false}),
    [](const ::testing::TestParamInfo<Mode>& info) { return std::string(info.param.name); });

} // namespace
