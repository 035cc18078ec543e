// The world damps awake bodies itself, remembering the powers of each drag instead of asking the C
// library every step. Every velocity and predicted pose must keep the bits Bullet's own damping
// gives: one bit apart and a replay, or the browser build, would play another game.
#include "engine/physics/damping.h"

#include <btBulletDynamicsCommon.h>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using engine::physics_detail::dampAndPredict;
using engine::physics_detail::PowerMemo;

namespace {

std::uint32_t bits(float f) {
    std::uint32_t u = 0;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

void expectSame(const btVector3& a, const btVector3& b, const char* what, int body, int step) {
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(bits(a.m_floats[i]), bits(b.m_floats[i]))
            << what << "[" << i << "] of body " << body << " at step " << step;
}

struct Pair {
    std::unique_ptr<btRigidBody> ours, library;
};

std::unique_ptr<btRigidBody> makeBody(btCollisionShape& shape, float mass, float linear,
                                      float angular) {
    btVector3 inertia(0, 0, 0);
    if (mass > 0.0f) shape.calculateLocalInertia(mass, inertia);
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, &shape, inertia);
    auto body = std::make_unique<btRigidBody>(info);
    body->setDamping(linear, angular);
    return body;
}

TEST(Damping, VelocitiesAndPredictedPosesKeepTheLibrarysBits) {
    btBoxShape box(btVector3(0.5f, 0.3f, 0.4f));
    // More drag settings than the memo holds, repeated, so its slots are taken over and asked
    // again; none, full and odd values among them.
    const float drags[] = {0.0f, 0.0487706f, 0.1f,  0.25f, 0.5f, 0.75f, 0.9f,  0.99f,
                           1.0f, 0.3333f,    1e-7f, 0.6f,  0.0f, 0.1f,  0.05f, 0.0487706f};
    std::vector<Pair> bodies;
    int n = 0;
    for (float linear : drags)
        for (float angular : {drags[(n * 7) % 16], drags[(n * 3 + 5) % 16]}) {
            Pair p{makeBody(box, 2.0f, linear, angular), makeBody(box, 2.0f, linear, angular)};
            const float k = static_cast<float>(++n);
            const btVector3 v(3.0f * std::sin(k), -2.0f + 0.1f * k, std::cos(k * 1.7f) * 5.0f);
            const btVector3 w(std::cos(k) * 4.0f, std::sin(k * 0.3f), -0.5f * k);
            btTransform start(btQuaternion(btVector3(0.3f, 1.0f, -0.2f).normalized(), 0.1f * k),
                              btVector3(k, 0.5f, -k));
            for (btRigidBody* b : {p.ours.get(), p.library.get()}) {
                b->setWorldTransform(start);
                b->setInterpolationWorldTransform(start);
                b->setLinearVelocity(v);
                b->setAngularVelocity(w);
            }
            bodies.push_back(std::move(p));
        }
    // A kinematic body and a static one are left as they are.
    btSphereShape ball(0.5f);
    Pair kinematic{makeBody(ball, 0.0f, 0.5f, 0.5f), makeBody(ball, 0.0f, 0.5f, 0.5f)};
    for (btRigidBody* b : {kinematic.ours.get(), kinematic.library.get()}) {
        b->setCollisionFlags(b->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        b->setLinearVelocity(btVector3(1.0f, 2.0f, 3.0f));
    }
    bodies.push_back(std::move(kinematic));

    std::vector<btRigidBody*> ours;
    for (const Pair& p : bodies)
        ours.push_back(p.ours.get());
    PowerMemo memo;
    // The step's length changes now and then (a slowed game, another fixed rate).
    const float steps[] = {0.02f, 0.02f, 0.01f, 0.02f, 1.0f / 60.0f, 0.02f, 0.0f, 0.02f};
    for (int s = 0; s < 40; ++s) {
        const float dt = steps[s % 8];
        dampAndPredict(ours.data(), static_cast<int>(ours.size()), dt, memo);
        for (std::size_t i = 0; i < bodies.size(); ++i) {
            btRigidBody& lib = *bodies[i].library;
            if (!lib.isStaticOrKinematicObject()) {
                lib.applyDamping(dt);
                lib.predictIntegratedTransform(dt, lib.getInterpolationWorldTransform());
            }
            const btRigidBody& mine = *bodies[i].ours;
            const int b = static_cast<int>(i);
            expectSame(mine.getLinearVelocity(), lib.getLinearVelocity(), "velocity", b, s);
            expectSame(mine.getAngularVelocity(), lib.getAngularVelocity(), "spin", b, s);
            const btTransform& tm = mine.getInterpolationWorldTransform();
            const btTransform& tl = lib.getInterpolationWorldTransform();
            expectSame(tm.getOrigin(), tl.getOrigin(), "predicted position", b, s);
            for (int r = 0; r < 3; ++r)
                expectSame(tm.getBasis()[r], tl.getBasis()[r], "predicted turn", b, s);
        }
    }
    // Damping did its work: full drag stopped its body, none left the velocity as it was.
    EXPECT_EQ(bodies[16].ours->getLinearVelocity().length(), 0.0f);
    EXPECT_EQ(bodies[0].ours->getLinearVelocity().y(), -2.0f + 0.1f);
}

TEST(Damping, ThePowerIsTheLibrarysForEveryPairOfInputs) {
    PowerMemo memo;
    const float bases[] = {1.0f, 0.95f, 0.5f, 0.0f, -0.0f, 1e-30f, 0.999999f};
    const float exponents[] = {0.02f, 0.0f, -0.0f, 1.0f / 60.0f, 3.0f};
    // Twice round, the second time from slots filled by others in between.
    for (int round = 0; round < 2; ++round)
        for (float e : exponents)
            for (float b : bases)
                EXPECT_EQ(bits(memo.pow(b, e)), bits(powf(b, e))) << b << "^" << e;
}

} // namespace
