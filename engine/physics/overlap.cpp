#include "engine/physics/overlap.h"

#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace engine::physics_detail {

float separation(const btCollisionShape& a, const btTransform& ta, const btCollisionShape& b,
                 const btTransform& tb) {
    if (b.getShapeType() == STATIC_PLANE_PROXYTYPE && a.isConvex()) {
        const auto& plane = static_cast<const btStaticPlaneShape&>(b);
        const btVector3 n = tb.getBasis() * plane.getPlaneNormal();
        const btVector3 onPlane = tb * (plane.getPlaneNormal() * plane.getPlaneConstant());
        const btVector3 deepest =
            ta * static_cast<const btConvexShape&>(a).localGetSupportingVertex(
                     ta.getBasis().transpose() * -n);
        return n.dot(deepest - onPlane);
    }
    if (!a.isConvex() || !b.isConvex()) return std::numeric_limits<float>::infinity();
    const auto& ca = static_cast<const btConvexShape&>(a);
    const auto& cb = static_cast<const btConvexShape&>(b);
    btGjkEpaSolver2::sResults r;
    // The cores are compared without their margins (a sphere's core is its centre).
    if (!btGjkEpaSolver2::Distance(&ca, ta, &cb, tb, tb.getOrigin() - ta.getOrigin(), r))
        return -1.0f;
    return r.distance - ca.getMargin() - cb.getMargin();
}

namespace {

/// The measures below round far under this (metres). A quick answer is taken only when it is
/// at least this clear, so it is always the answer the full measure would give.
constexpr float kClear = 1e-3f;

/// A box, sphere or capsule as Bullet sees it in a distance test: a core (a box, a segment or a
/// point) with `margin` rounded around it. `axis` are the core's unit directions, `half` its
/// half lengths along them.
struct Core {
    btVector3 centre;
    btVector3 axis[3];
    float half[3] = {0.0f, 0.0f, 0.0f};
    int axes = 0;
    float margin = 0.0f;
};

[[gnu::always_inline]] inline std::optional<Core> coreOf(const btCollisionShape& s,
                                                         const btTransform& t) {
    const int type = s.getShapeType();
    if (type != BOX_SHAPE_PROXYTYPE && type != CAPSULE_SHAPE_PROXYTYPE &&
        type != SPHERE_SHAPE_PROXYTYPE)
        return std::nullopt;
    Core c;
    c.centre = t.getOrigin();
    c.margin = s.getMargin();
    const btMatrix3x3& basis = t.getBasis();
    switch (type) {
    case BOX_SHAPE_PROXYTYPE: {
        const btVector3 h = static_cast<const btBoxShape&>(s).getHalfExtentsWithoutMargin();
        c.axes = 3;
        for (int i = 0; i < 3; ++i) {
            c.axis[i] = basis.getColumn(i);
            c.half[i] = h[i];
        }
        return c;
    }
    case CAPSULE_SHAPE_PROXYTYPE: {
        const auto& capsule = static_cast<const btCapsuleShape&>(s);
        c.axes = 1;
        c.axis[0] = basis.getColumn(capsule.getUpAxis());
        c.half[0] = capsule.getHalfHeight();
        return c;
    }
    case SPHERE_SHAPE_PROXYTYPE:
        return c;
    default:
        return std::nullopt;
    }
}

/// Distance from a point to a box core.
[[gnu::always_inline]] inline float pointToBox(const btVector3& p, const Core& box) {
    const btVector3 d = p - box.centre;
    float sq = 0.0f;
    for (int i = 0; i < 3; ++i) {
        const float out = std::abs(d.dot(box.axis[i])) - box.half[i];
        if (out > 0.0f) sq += out * out;
    }
    return std::sqrt(sq);
}

/// Whether a segment or point core comes within `reach` of a box core. The distance along the
/// segment is convex, so a golden-section search finds its least value; it stops as soon as a
/// point is near enough, or the interval is under ten micrometres. Most segments are answered
/// before the search, by the centre and the ends: one of them near enough, or all three so far
/// that no point between can be.
bool segmentNearBox(const Core& seg, const Core& box, float reach) {
    const float half = seg.axes == 0 ? 0.0f : seg.half[0];
    const btVector3 d = seg.centre - box.centre;
    for (int i = 0; i < 3; ++i) {
        const float spread = half > 0.0f ? std::abs(seg.axis[0].dot(box.axis[i])) * half : 0.0f;
        if (std::abs(d.dot(box.axis[i])) - spread - box.half[i] > reach) return false;
    }
    auto at = [&](float u) {
        return pointToBox(half > 0.0f ? seg.centre + seg.axis[0] * u : seg.centre, box);
    };
    const float mid = at(0.0f);
    if (mid <= reach) return true;
    if (half <= 0.0f) return false;
    const float low = at(-half), high = at(half);
    if (low <= reach || high <= reach) return true;
    // Convexity: the lines through the centre and either end bound the distance from below on
    // the other half, so no point comes nearer than the least of these.
    if (std::min({mid, 2.0f * mid - low, 2.0f * mid - high}) > reach + kClear) return false;
    constexpr float kGolden = 0.618034f;
    float lo = -half, hi = half;
    float u1 = hi - kGolden * (hi - lo), u2 = lo + kGolden * (hi - lo);
    float f1 = at(u1), f2 = at(u2);
    while (f1 > reach && f2 > reach && hi - lo > 1e-5f) {
        if (f1 <= f2) {
            hi = u2, u2 = u1, f2 = f1;
            u1 = hi - kGolden * (hi - lo), f1 = at(u1);
        } else {
            lo = u1, u1 = u2, f1 = f2;
            u2 = lo + kGolden * (hi - lo), f2 = at(u2);
        }
    }
    return std::min({f1, f2, low, high}) <= reach;
}

enum class Verdict { Apart, Overlap, Unsure };

/// Separating axes of two box cores: apart when some axis shows a gap above `gap`, overlapping
/// when none shows any (face normals and edge crosses are every axis two boxes can have).
Verdict boxes(const Core& a, const Core& b, float gap) {
    const btVector3 d = b.centre - a.centre;
    bool separated = false;
    auto test = [&](const btVector3& n) {
        const float len2 = n.length2();
        if (len2 < 1e-10f) return false; // parallel edges: their faces are tested already
        float reach = 0.0f;
        for (int i = 0; i < 3; ++i)
            reach +=
                std::abs(n.dot(a.axis[i])) * a.half[i] + std::abs(n.dot(b.axis[i])) * b.half[i];
        const float g = (std::abs(n.dot(d)) - reach) / std::sqrt(len2);
        if (g > 0.0f) separated = true;
        return g > gap;
    };
    for (int i = 0; i < 3; ++i)
        if (test(a.axis[i]) || test(b.axis[i])) return Verdict::Apart;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (test(a.axis[i].cross(b.axis[j]))) return Verdict::Apart;
    return separated ? Verdict::Unsure : Verdict::Overlap;
}

/// The radius of the least sphere about a core's centre that holds the whole core.
float boundingRadius(const Core& c) {
    return std::sqrt(c.half[0] * c.half[0] + c.half[1] * c.half[1] + c.half[2] * c.half[2]);
}

} // namespace

bool within(const btCollisionShape& a, const btTransform& ta, const btCollisionShape& b,
            const btTransform& tb, float limit) {
    // A trigger riding a body meets the ground plane every step: no cores to work out for it.
    const std::optional<Core> cb = coreOf(b, tb);
    const std::optional<Core> ca = cb ? coreOf(a, ta) : std::nullopt;
    if (ca && cb) {
        const float reach = limit + ca->margin + cb->margin;
        // Most pairs a trigger is handed are plainly apart or plainly inside: each core lies
        // within its bounding radius of its centre, and each centre lies on its core.
        const float centres = (cb->centre - ca->centre).length();
        if (centres - boundingRadius(*ca) - boundingRadius(*cb) > reach + kClear) return false;
        if (centres <= reach - kClear) return true;
        if (ca->axes == 3 && cb->axes < 3) return segmentNearBox(*cb, *ca, reach);
        if (cb->axes == 3 && ca->axes < 3) return segmentNearBox(*ca, *cb, reach);
        if (ca->axes == 3 && cb->axes == 3) {
            // A box whose centre is inside the other (or near enough) overlaps it.
            if (pointToBox(cb->centre, *ca) <= reach - kClear ||
                pointToBox(ca->centre, *cb) <= reach - kClear)
                return true;
            const Verdict v = boxes(*ca, *cb, reach);
            if (v != Verdict::Unsure) return v == Verdict::Overlap;
        }
    }
    return separation(a, ta, b, tb) <= limit;
}

float outerRadius(const btCollisionShape& s) {
    switch (s.getShapeType()) {
    case SPHERE_SHAPE_PROXYTYPE:
        return static_cast<const btSphereShape&>(s).getRadius();
    case BOX_SHAPE_PROXYTYPE:
        return static_cast<const btBoxShape&>(s).getHalfExtentsWithMargin().length();
    case CAPSULE_SHAPE_PROXYTYPE: {
        const auto& capsule = static_cast<const btCapsuleShape&>(s);
        return capsule.getHalfHeight() + capsule.getRadius();
    }
    default:
        return -1.0f;
    }
}

} // namespace engine::physics_detail
