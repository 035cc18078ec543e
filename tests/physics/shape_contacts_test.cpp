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
#include <cstdint>
#include <cstring>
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

namespace {

// ---- a capsule against a box, every edge measured ----
// The measure passes over box edges that plainly cannot be nearest. Passing over one that could
// would change a contact point's bits, and with them the game: so the points must come out bit
// for bit as when all twelve edges are measured, as below.

void nearestOnSegmentsAll(const btVector3& a, const btVector3& u, float ha, const btVector3& b,
                          const btVector3& v, float hb, float& s, float& t) {
    const btVector3 w = a - b;
    const float uv = u.dot(v), uw = u.dot(w), vw = v.dot(w);
    const float parallel = 1.0f - uv * uv;
    s = parallel > 1e-6f ? std::clamp((uv * vw - uw) / parallel, -ha, ha) : 0.0f;
    t = std::clamp(vw + uv * s, -hb, hb);
    s = std::clamp(uv * t - uw, -ha, ha);
    t = std::clamp(vw + uv * s, -hb, hb);
}

btVector3 nearestInBoxAll(const btVector3& p, const btVector3& half) {
    return btVector3(std::clamp(p.x(), -half.x(), half.x()), std::clamp(p.y(), -half.y(), half.y()),
                     std::clamp(p.z(), -half.z(), half.z()));
}

bool segmentThroughBoxAll(const btVector3& p, const btVector3& q, const btVector3& half) {
    float lo = 0.0f, hi = 1.0f;
    for (int i = 0; i < 3; ++i) {
        const float d = q[i] - p[i];
        if (std::abs(d) < 1e-9f) {
            if (std::abs(p[i]) > half[i]) return false;
            continue;
        }
        float t0 = (-half[i] - p[i]) / d, t1 = (half[i] - p[i]) / d;
        if (t0 > t1) std::swap(t0, t1);
        lo = std::max(lo, t0);
        hi = std::min(hi, t1);
        if (lo > hi) return false;
    }
    return true;
}

/// Whether the capsule, apart from the box, is within reach; its point as the full search gives
/// it. (Shafts through the box are measured the same way with or without passing over edges.)
bool capsuleApartFromBox(const btCapsuleShape& capsule, const btTransform& tc,
                         const btBoxShape& box, const btTransform& tb, float reach, bool& through,
                         ShapeContact& out) {
    const btVector3 half = box.getHalfExtentsWithMargin();
    const btMatrix3x3& basis = tb.getBasis();
    const btVector3 offset = tc.getOrigin() - tb.getOrigin();
    const btVector3 centre(basis.tdotx(offset), basis.tdoty(offset), basis.tdotz(offset));
    const btVector3 worldAxis = tc.getBasis().getColumn(capsule.getUpAxis());
    const btVector3 axis(basis.tdotx(worldAxis), basis.tdoty(worldAxis), basis.tdotz(worldAxis));
    const float h = capsule.getHalfHeight();
    const btVector3 ends[2] = {centre - axis * h, centre + axis * h};
    through = segmentThroughBoxAll(ends[0], ends[1], half);
    if (through) return false;
    btVector3 onShaft = ends[0], onBox = nearestInBoxAll(ends[0], half);
    float best = (onShaft - onBox).length2();
    auto consider = [&](const btVector3& p, const btVector3& q) {
        const float d = (p - q).length2();
        if (d < best) best = d, onShaft = p, onBox = q;
    };
    consider(ends[1], nearestInBoxAll(ends[1], half));
    for (int i = 0; i < 3; ++i) {
        const int j = (i + 1) % 3, k = (i + 2) % 3;
        btVector3 dir(0, 0, 0);
        dir[i] = 1.0f;
        for (int corner = 0; corner < 4; ++corner) {
            btVector3 mid(0, 0, 0);
            mid[j] = corner & 1 ? half[j] : -half[j];
            mid[k] = corner & 2 ? half[k] : -half[k];
            float s = 0.0f, t = 0.0f;
            nearestOnSegmentsAll(centre, axis, h, mid, dir, half[i], s, t);
            consider(centre + axis * s, mid + dir * t);
        }
    }
    const float far = capsule.getRadius() + reach;
    if (best > far * far) return false;
    const float gap = std::sqrt(best);
    if (gap <= 1e-6f) {
        through = true; // touching the skin: measured as through
        return false;
    }
    out.normal = basis * ((onShaft - onBox) / gap);
    out.onB = tb * onBox;
    out.depth = gap - capsule.getRadius();
    return true;
}

std::uint32_t bitsOf(float f) {
    std::uint32_t u = 0;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

} // namespace

TEST(ShapeContacts, ACapsuleBesideABoxGetsThePointOfTheFullSearch) {
    std::mt19937 rng(20261227);
    int apart = 0, missed = 0;
    for (int n = 0; n < 60000; ++n) {
        const btBoxShape box(btVector3(uniform(rng, 0.05f, 3.0f), uniform(rng, 0.05f, 3.0f),
                                       uniform(rng, 0.05f, 3.0f)));
        const btCapsuleShape capsule(uniform(rng, 0.05f, 0.8f), uniform(rng, 0.0f, 4.0f));
        // Near and far, small and large coordinates, turned every way; the box away from the
        // origin too, as in a town.
        const float spread = n % 3 == 0 ? 2.0f : 6.0f;
        btTransform tb = randomPose(rng, n % 5 == 0 ? 200.0f : 3.0f);
        btTransform tc = randomPose(rng, spread);
        tc.setOrigin(tb.getOrigin() + tc.getOrigin());
        const float reach = n % 2 ? 0.02f : uniform(rng, 0.0f, 3.0f);
        bool through = false;
        ShapeContact want;
        const bool near = capsuleApartFromBox(capsule, tc, box, tb, reach, through, want);
        if (through) continue;
        ++apart;
        ShapeContact got;
        ASSERT_EQ(shapeContact(capsule, tc, box, tb, reach, got), near) << "placement " << n;
        if (!near) {
            ++missed;
            continue;
        }
        for (int i = 0; i < 4; ++i) {
            ASSERT_EQ(bitsOf(got.normal.m_floats[i]), bitsOf(want.normal.m_floats[i]))
                << "normal[" << i << "], placement " << n;
            ASSERT_EQ(bitsOf(got.onB.m_floats[i]), bitsOf(want.onB.m_floats[i]))
                << "point[" << i << "], placement " << n;
        }
        ASSERT_EQ(bitsOf(got.depth), bitsOf(want.depth)) << "placement " << n;
    }
    // Both answers were met often: points near and beyond reach.
    EXPECT_GT(apart - missed, 10000);
    EXPECT_GT(missed, 5000);
}
