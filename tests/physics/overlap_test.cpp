// The trigger tests' measure of how near two shapes are, against a full measure on random
// placements: the quick answers (bounding spheres, centres, ends of a segment, separating axes)
// must never say what the full measure would not.
#include "engine/physics/overlap.h"

#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btCapsuleShape.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>
#include <BulletCollision/CollisionShapes/btStaticPlaneShape.h>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <string>

using engine::physics_detail::outerRadius;
using engine::physics_detail::separation;
using engine::physics_detail::within;

namespace {

/// A shape as the colliders make them, a little different in size each time.
std::unique_ptr<btConvexShape> makeShape(char kind, std::mt19937& rng) {
    std::uniform_real_distribution<float> size(0.15f, 1.2f);
    if (kind == 'b')
        return std::make_unique<btBoxShape>(btVector3(size(rng), size(rng), size(rng)));
    if (kind == 's') return std::make_unique<btSphereShape>(size(rng));
    return std::make_unique<btCapsuleShape>(size(rng) * 0.6f, size(rng) * 2.0f);
}

btTransform randomPose(std::mt19937& rng, const btVector3& at) {
    std::normal_distribution<float> n(0.0f, 1.0f);
    btQuaternion q(n(rng), n(rng), n(rng), n(rng));
    q.normalize();
    return btTransform(q, at);
}

/// How far apart two shapes are, to judge by. A box against a sphere or a capsule is measured
/// all but exactly: the sphere's centre, or points a millimetre apart along the capsule's
/// segment (at most half a millimetre out), against the box's core; GJK, the measure for the
/// other pairings, can be centimetres out there in one of the two orders.
float separationToJudgeBy(const btConvexShape& a, const btTransform& ta, const btConvexShape& b,
                          const btTransform& tb) {
    const bool boxA = a.getShapeType() == BOX_SHAPE_PROXYTYPE;
    const bool boxB = b.getShapeType() == BOX_SHAPE_PROXYTYPE;
    if (boxA == boxB) return separation(a, ta, b, tb);
    const auto& box = static_cast<const btBoxShape&>(boxA ? a : b);
    const btTransform& boxAt = boxA ? ta : tb;
    const btConvexShape& round = boxA ? b : a;
    const btTransform& roundAt = boxA ? tb : ta;
    float half = 0.0f, radius = 0.0f;
    if (round.getShapeType() == CAPSULE_SHAPE_PROXYTYPE) {
        half = static_cast<const btCapsuleShape&>(round).getHalfHeight();
        radius = static_cast<const btCapsuleShape&>(round).getRadius();
    } else {
        radius = static_cast<const btSphereShape&>(round).getRadius();
    }
    const btVector3 core = box.getHalfExtentsWithoutMargin();
    const int samples = std::max(1, static_cast<int>(half * 2.0f / 1e-3f));
    float nearest = 1e9f;
    for (int i = 0; i <= samples; ++i) {
        const float u = half > 0.0f ? -half + 2.0f * half * static_cast<float>(i) / samples : 0.0f;
        const btVector3 local = boxAt.invXform(roundAt(btVector3(0, u, 0)));
        float sq = 0.0f;
        for (int k = 0; k < 3; ++k) {
            const float out = std::abs(local[k]) - core[k];
            if (out > 0.0f) sq += out * out;
        }
        nearest = std::min(nearest, std::sqrt(sq));
    }
    return nearest - box.getMargin() - radius;
}

struct Pairing {
    const char* name;
    char a, b; ///< 'b'ox, 's'phere or 'c'apsule
};

class Overlap : public ::testing::TestWithParam<Pairing> {};

TEST_P(Overlap, AgreesWithTheFullMeasureOnRandomPlacements) {
    const Pairing& p = GetParam();
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> spread(0.2f, 1.3f);
    std::normal_distribution<float> n(0.0f, 1.0f);
    int inside = 0, outside = 0, compared = 0;
    for (int i = 0; i < 3000; ++i) {
        const auto a = makeShape(p.a, rng);
        const auto b = makeShape(p.b, rng);
        // Placed about as far apart as their sizes, so many pairs are near touching.
        btVector3 dir(n(rng), n(rng), n(rng));
        dir.normalize();
        const float reach = outerRadius(*a) + outerRadius(*b);
        const btTransform ta = randomPose(rng, btVector3(0.3f, -0.2f, 0.1f));
        const btTransform tb = randomPose(rng, ta.getOrigin() + dir * reach * spread(rng));
        // Each order on its own: GJK's rounding differs between the two.
        for (const bool swapped : {false, true}) {
            const btConvexShape& s0 = swapped ? *b : *a;
            const btConvexShape& s1 = swapped ? *a : *b;
            const btTransform& t0 = swapped ? tb : ta;
            const btTransform& t1 = swapped ? ta : tb;
            const float sep = separationToJudgeBy(s0, t0, s1, t1);
            for (const float limit : {0.01f, 0.03f}) {
                // On the very boundary either answer is fair: the measures round differently.
                if (std::abs(sep - limit) < 2e-3f) continue;
                const bool near = sep <= limit;
                ++compared;
                (near ? inside : outside) += 1;
                ASSERT_EQ(within(s0, t0, s1, t1, limit), near)
                    << "placement " << i << (swapped ? " (swapped)" : "") << ", limit " << limit
                    << ": measured " << sep << " m apart";
            }
        }
    }
    // The placements reached both answers often, so both kinds of quick answer were tried.
    EXPECT_GT(inside, compared / 5);
    EXPECT_GT(outside, compared / 5);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, Overlap,
    ::testing::Values(Pairing{"BoxBox", 'b', 'b'}, Pairing{"BoxSphere", 'b', 's'},
                      Pairing{"BoxCapsule", 'b', 'c'}, Pairing{"SphereSphere", 's', 's'},
                      Pairing{"SphereCapsule", 's', 'c'}, Pairing{"CapsuleCapsule", 'c', 'c'}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OuterRadius, HoldsTheWholeShapeAndLittleMore) {
    std::mt19937 rng(3);
    std::normal_distribution<float> n(0.0f, 1.0f);
    for (const char kind : {'b', 's', 'c'}) {
        const auto shape = makeShape(kind, rng);
        const float r = outerRadius(*shape);
        float farthest = 0.0f;
        for (int i = 0; i < 500; ++i) {
            btVector3 dir(n(rng), n(rng), n(rng));
            dir.normalize();
            farthest = std::max(farthest, shape->localGetSupportingVertex(dir).length());
        }
        EXPECT_LE(farthest, r + 1e-5f) << kind;
        EXPECT_GT(farthest, r * 0.97f) << kind; // tight: a loose radius would skip little
    }
    btStaticPlaneShape plane(btVector3(0, 1, 0), 0.0f);
    EXPECT_LT(outerRadius(plane), 0.0f);
}

} // namespace
