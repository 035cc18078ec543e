// The narrow phase's own contact points (spheres, boxes and capsules on the ground and against
// each other) judged against a brute-force measure on random placements, both orders of each
// pair: the point lies on B, A's deepest point on A, the depth is the true gap when apart, and
// when they overlap, moving A out along the normal by the depth leaves them just touching.
#include "engine/physics/contacts.h"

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

using engine::physics_detail::ShapeContact;
using engine::physics_detail::shapeContact;

namespace {

/// Uniform in [lo, hi) from the engine's raw output alone: the standard distributions draw
/// differently in another standard library (the browser build's), the engine does not.
float uniform(std::mt19937& rng, float lo, float hi) {
    return lo + (hi - lo) * static_cast<float>(rng() >> 8) * (1.0f / 16777216.0f);
}

std::unique_ptr<btCollisionShape> makeShape(char kind, std::mt19937& rng) {
    switch (kind) {
    case 'b':
        return std::make_unique<btBoxShape>(btVector3(
            uniform(rng, 0.1f, 1.2f), uniform(rng, 0.1f, 1.2f), uniform(rng, 0.1f, 1.2f)));
    case 's':
        return std::make_unique<btSphereShape>(uniform(rng, 0.1f, 1.0f));
    case 'c':
        return std::make_unique<btCapsuleShape>(uniform(rng, 0.1f, 0.7f), uniform(rng, 0.0f, 2.0f));
    default: // the ground, tilted and moved by its pose
        return std::make_unique<btStaticPlaneShape>(btVector3(0, 1, 0), 0.0f);
    }
}

btTransform randomPose(std::mt19937& rng, float spread) {
    btQuaternion q(uniform(rng, -1, 1), uniform(rng, -1, 1), uniform(rng, -1, 1),
                   uniform(rng, -1, 1));
    if (q.length2() < 1e-4f) q = btQuaternion::getIdentity();
    q.normalize();
    return btTransform(q, btVector3(uniform(rng, -spread, spread), uniform(rng, -spread, spread),
                                    uniform(rng, -spread, spread)));
}

/// Exact signed distance from a point to a shape's surface (negative inside).
float signedDistance(const btCollisionShape& s, const btTransform& t, const btVector3& p) {
    const btVector3 local = t.invXform(p);
    switch (s.getShapeType()) {
    case SPHERE_SHAPE_PROXYTYPE:
        return local.length() - static_cast<const btSphereShape&>(s).getRadius();
    case CAPSULE_SHAPE_PROXYTYPE: {
        const auto& c = static_cast<const btCapsuleShape&>(s);
        btVector3 core = local;
        for (int i = 0; i < 3; ++i)
            if (i != c.getUpAxis()) core[i] = 0.0f;
        core[c.getUpAxis()] =
            std::clamp(core[c.getUpAxis()], -c.getHalfHeight(), c.getHalfHeight());
        return (local - core).length() - c.getRadius();
    }
    case BOX_SHAPE_PROXYTYPE: {
        const btVector3 half = static_cast<const btBoxShape&>(s).getHalfExtentsWithMargin();
        btVector3 out(0, 0, 0);
        float inside = -1e30f;
        for (int i = 0; i < 3; ++i) {
            const float d = std::abs(local[i]) - half[i];
            out[i] = std::max(d, 0.0f);
            inside = std::max(inside, d);
        }
        return out.length() + std::min(inside, 0.0f);
    }
    default:
        return local.y();
    }
}

/// The least of B's signed distance over A's surface, found on A's core: a sphere's centre, a
/// capsule's shaft (densely sampled, then refined about the best sample), a box's corners (the
/// pairs measured here only meet a box's corners through the ground plane). A's rounding is
/// taken off. While the shapes are apart this is their gap, exactly.
float bruteGap(const btCollisionShape& a, const btTransform& ta, const btCollisionShape& b,
               const btTransform& tb) {
    auto at = [&](const btVector3& p) { return signedDistance(b, tb, p); };
    switch (a.getShapeType()) {
    case SPHERE_SHAPE_PROXYTYPE:
        return at(ta.getOrigin()) - static_cast<const btSphereShape&>(a).getRadius();
    case CAPSULE_SHAPE_PROXYTYPE: {
        const auto& c = static_cast<const btCapsuleShape&>(a);
        const btVector3 axis = ta.getBasis().getColumn(c.getUpAxis());
        const float h = c.getHalfHeight();
        constexpr int kSamples = 2000;
        float best = 1e30f, bestU = 0.0f;
        for (int i = 0; i <= kSamples; ++i) {
            const float u = -h + 2.0f * h * static_cast<float>(i) / kSamples;
            const float d = at(ta.getOrigin() + axis * u);
            if (d < best) best = d, bestU = u;
        }
        const float step = 2.0f * h / kSamples;
        for (int i = -100; i <= 100; ++i) {
            const float u = std::clamp(bestU + step * static_cast<float>(i) / 100.0f, -h, h);
            best = std::min(best, at(ta.getOrigin() + axis * u));
        }
        return best - c.getRadius();
    }
    default: {
        const btVector3 half = static_cast<const btBoxShape&>(a).getHalfExtentsWithMargin();
        float best = 1e30f;
        for (int corner = 0; corner < 8; ++corner) {
            btVector3 p(corner & 1 ? half.x() : -half.x(), corner & 2 ? half.y() : -half.y(),
                        corner & 4 ? half.z() : -half.z());
            best = std::min(best, at(ta * p));
        }
        return best;
    }
    }
}

float capsuleRadius(const btCollisionShape& a, const btCollisionShape& b) {
    const btCollisionShape& c = a.getShapeType() == CAPSULE_SHAPE_PROXYTYPE ? a : b;
    return static_cast<const btCapsuleShape&>(c).getRadius();
}

struct Pairing {
    std::string kinds; ///< A then B: s sphere, b box, c capsule, p ground plane
};

class ShapeContacts : public ::testing::TestWithParam<Pairing> {};

TEST_P(ShapeContacts, PointsLieOnBothShapesAndTheDepthIsTheGap) {
    const std::string kinds = GetParam().kinds;
    // The brute force measures from the rounder shape of the two (sphere, capsule, box, plane).
    const std::string order = "scbp";
    const bool measureFromA = order.find(kinds[0]) <= order.find(kinds[1]);
    std::mt19937 rng(1234);
    constexpr float kReach = 0.05f;
    constexpr float kTol = 2e-3f;
    int touching = 0, overlapping = 0, apart = 0;
    for (int trial = 0; trial < 3000; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        const auto a = makeShape(kinds[0], rng);
        const auto b = makeShape(kinds[1], rng);
        btTransform ta = randomPose(rng, 1.5f);
        btTransform tb = randomPose(rng, 1.5f);
        if (kinds[1] == 'p') ta.getOrigin() *= 0.3f; // near the ground, often through it
        if (kinds[0] == 'p') tb.getOrigin() *= 0.3f;
        const float gap = measureFromA ? bruteGap(*a, ta, *b, tb) : bruteGap(*b, tb, *a, ta);
        ShapeContact c;
        const bool found = shapeContact(*a, ta, *b, tb, kReach, c);
        if (!found) {
            EXPECT_GT(gap, kReach - kTol);
            ++apart;
            continue;
        }
        ++touching;
        EXPECT_NEAR(c.normal.length(), 1.0f, 1e-4f);
        EXPECT_LE(c.depth, kReach);
        // A capsule's shaft right through a box is pushed out through a face, which frees it but
        // may be further than the least way out (across an edge); only the box's point is sure.
        const bool shaftThroughBox =
            (kinds == "cb" || kinds == "bc") && gap + capsuleRadius(*a, *b) < 1e-4f;
        const btVector3 onA = c.onB + c.normal * c.depth;
        if (!shaftThroughBox) {
            EXPECT_NEAR(signedDistance(*b, tb, c.onB), 0.0f, kTol);
            EXPECT_NEAR(signedDistance(*a, ta, onA), 0.0f, kTol);
        } else if (kinds == "cb") {
            EXPECT_NEAR(signedDistance(*b, tb, c.onB), 0.0f, kTol);
        } else {
            EXPECT_NEAR(signedDistance(*a, ta, onA), 0.0f, kTol);
        }
        // The depth is the gap, apart or overlapping: the brute force's least signed distance
        // over A's core is also how far A must move to come free, for every pair here but a
        // shaft right through a box.
        if (!shaftThroughBox) {
            EXPECT_NEAR(c.depth, gap, kTol);
        }
        if (gap <= 0.0f) {
            // Overlapping: A moved out along the normal by the depth just touches B.
            ++overlapping;
            btTransform moved = ta;
            moved.getOrigin() -= c.normal * c.depth;
            const float after =
                measureFromA ? bruteGap(*a, moved, *b, tb) : bruteGap(*b, tb, *a, moved);
            if (shaftThroughBox) {
                EXPECT_GT(after, -kTol);
            } else {
                EXPECT_NEAR(after, 0.0f, kTol);
            }
        }
    }
    // The placements reach every case.
    EXPECT_GT(apart, 100);
    EXPECT_GT(touching - overlapping, 30);
    EXPECT_GT(overlapping, 100);
}

INSTANTIATE_TEST_SUITE_P(Pairs, ShapeContacts,
                         ::testing::Values(Pairing{"sp"}, Pairing{"ps"}, Pairing{"bp"},
                                           Pairing{"pb"}, Pairing{"cp"}, Pairing{"pc"},
                                           Pairing{"sb"}, Pairing{"bs"}, Pairing{"sc"},
                                           Pairing{"cs"}, Pairing{"cc"}, Pairing{"cb"},
                                           Pairing{"bc"}),
                         [](const auto& info) { return info.param.kinds; });

TEST(ShapeContacts, PairsLeftToBulletGetNoPoint) {
    const btBoxShape box(btVector3(0.5f, 0.5f, 0.5f));
    const btSphereShape ball(0.5f);
    const btTransform same = btTransform::getIdentity();
    ShapeContact c;
    // Deep in each other, yet not measured here: Bullet's own algorithms keep these pairs.
    EXPECT_FALSE(shapeContact(box, same, box, same, 1.0f, c));
    EXPECT_FALSE(shapeContact(ball, same, ball, same, 1.0f, c));
}

} // namespace
