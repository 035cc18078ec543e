#include "engine/physics/contacts.h"

#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <algorithm>
#include <cmath>
#include <new>

namespace engine::physics_detail {

namespace {

bool roundOrBox(int type) {
    return type == SPHERE_SHAPE_PROXYTYPE || type == BOX_SHAPE_PROXYTYPE ||
           type == CAPSULE_SHAPE_PROXYTYPE;
}

/// The kinds measured here with A first, as the functions below take them.
bool ownInOrder(int a, int b) {
    if (b == STATIC_PLANE_PROXYTYPE) return roundOrBox(a);
    if (a == CAPSULE_SHAPE_PROXYTYPE)
        return b == CAPSULE_SHAPE_PROXYTYPE || b == BOX_SHAPE_PROXYTYPE;
    return a == SPHERE_SHAPE_PROXYTYPE &&
           (b == BOX_SHAPE_PROXYTYPE || b == CAPSULE_SHAPE_PROXYTYPE);
}

struct Plane {
    btVector3 normal;
    btVector3 point;
};

Plane worldPlane(const btStaticPlaneShape& plane, const btTransform& t) {
    return {t.getBasis() * plane.getPlaneNormal(),
            t * (plane.getPlaneNormal() * plane.getPlaneConstant())};
}

/// A point `height` above the plane (a ball's centre, a corner) as A's contact with it, A
/// reaching `radius` further down.
bool onPlane(const btVector3& at, float height, float radius, const Plane& p, float reach,
             ShapeContact& out) {
    const float depth = height - radius;
    if (depth > reach) return false;
    out.normal = p.normal;
    out.onB = at - p.normal * height;
    out.depth = depth;
    return true;
}

bool sphereOnPlane(const btSphereShape& sphere, const btTransform& t, const Plane& p, float reach,
                   ShapeContact& out) {
    const btVector3& centre = t.getOrigin();
    return onPlane(centre, p.normal.dot(centre - p.point), sphere.getRadius(), p, reach, out);
}

/// The lower end's ball (the first end when both lie as low).
bool capsuleOnPlane(const btCapsuleShape& capsule, const btTransform& t, const Plane& p,
                    float reach, ShapeContact& out) {
    const btVector3 half = t.getBasis().getColumn(capsule.getUpAxis()) * capsule.getHalfHeight();
    const btVector3 up = t.getOrigin() + half;
    const btVector3 down = t.getOrigin() - half;
    const float upHeight = p.normal.dot(up - p.point);
    const float downHeight = p.normal.dot(down - p.point);
    return downHeight < upHeight ? onPlane(down, downHeight, capsule.getRadius(), p, reach, out)
                                 : onPlane(up, upHeight, capsule.getRadius(), p, reach, out);
}

/// The lowest corner (the corner on each axis's positive side where both lie as low). As with
/// Bullet's own test of a shape on a plane, one point a step: the pair's manifold keeps the
/// points of the steps before while they hold, so a box at rest soon stands on four.
bool boxOnPlane(const btBoxShape& box, const btTransform& t, const Plane& p, float reach,
                ShapeContact& out) {
    const btVector3 half = box.getHalfExtentsWithMargin();
    const btMatrix3x3& basis = t.getBasis();
    btVector3 corner = t.getOrigin();
    for (int i = 0; i < 3; ++i) {
        const btVector3 edge = basis.getColumn(i) * half[i];
        corner += p.normal.dot(edge) > 0.0f ? -edge : edge;
    }
    return onPlane(corner, p.normal.dot(corner - p.point), 0.0f, p, reach, out);
}

bool sphereOnBox(const btSphereShape& sphere, const btTransform& ts, const btBoxShape& box,
                 const btTransform& tb, float reach, ShapeContact& out) {
    const float radius = sphere.getRadius();
    const btVector3 half = box.getHalfExtentsWithMargin();
    const btMatrix3x3& basis = tb.getBasis();
    // The sphere's centre in the box's own axes.
    const btVector3 offset = ts.getOrigin() - tb.getOrigin();
    const btVector3 local(basis.tdotx(offset), basis.tdoty(offset), basis.tdotz(offset));
    btVector3 nearest = local;
    bool inside = true;
    for (int i = 0; i < 3; ++i) {
        if (local[i] > half[i]) {
            nearest[i] = half[i];
            inside = false;
        } else if (local[i] < -half[i]) {
            nearest[i] = -half[i];
            inside = false;
        }
    }
    if (!inside) {
        const btVector3 away = local - nearest;
        const float gap2 = away.length2();
        const float far = radius + reach;
        if (gap2 > far * far) return false;
        const float gap = std::sqrt(gap2);
        out.normal = basis * (away / gap);
        out.onB = tb * nearest;
        out.depth = gap - radius;
        return true;
    }
    // The centre is inside: out through the nearest face (the first of equals).
    int face = 0;
    float least = half[0] - std::abs(local[0]);
    for (int i = 1; i < 3; ++i) {
        const float room = half[i] - std::abs(local[i]);
        if (room < least) least = room, face = i;
    }
    const float sign = local[face] < 0.0f ? -1.0f : 1.0f;
    btVector3 onFace = local;
    onFace[face] = sign * half[face];
    out.normal = basis.getColumn(face) * sign;
    out.onB = tb * onFace;
    out.depth = -least - radius;
    return true;
}

/// Two balls (a sphere, or the nearest points of capsule shafts) as A's contact with B.
bool balls(const btVector3& centreA, float radiusA, const btVector3& centreB, float radiusB,
           const btVector3& sideways, float reach, ShapeContact& out) {
    const btVector3 away = centreA - centreB;
    const float radii = radiusA + radiusB;
    const float gap2 = away.length2();
    const float far = radii + reach;
    if (gap2 > far * far) return false;
    const float gap = std::sqrt(gap2);
    // Centred on each other: apart along `sideways`, the same way every time.
    const btVector3 normal = gap > 1e-6f ? away / gap : sideways;
    out.normal = normal;
    out.onB = centreB + normal * radiusB;
    out.depth = gap - radii;
    return true;
}

btVector3 across(const btVector3& axis) {
    btVector3 one(0.0f, 0.0f, 0.0f), two(0.0f, 0.0f, 0.0f);
    btPlaneSpace1(axis, one, two);
    return one;
}

bool sphereOnCapsule(const btSphereShape& sphere, const btTransform& ts,
                     const btCapsuleShape& capsule, const btTransform& tc, float reach,
                     ShapeContact& out) {
    const btVector3 axis = tc.getBasis().getColumn(capsule.getUpAxis());
    const float half = capsule.getHalfHeight();
    const btVector3& centre = ts.getOrigin();
    const float along = std::clamp(axis.dot(centre - tc.getOrigin()), -half, half);
    return balls(centre, sphere.getRadius(), tc.getOrigin() + axis * along, capsule.getRadius(),
                 across(axis), reach, out);
}

/// The nearest points of two segments, each given by its centre, unit direction and half
/// length: A's at `s` along u, B's at `t` along v, both inside their segments.
void nearestOnSegments(const btVector3& a, const btVector3& u, float ha, const btVector3& b,
                       const btVector3& v, float hb, float& s, float& t) {
    const btVector3 w = a - b;
    const float uv = u.dot(v), uw = u.dot(w), vw = v.dot(w);
    const float parallel = 1.0f - uv * uv;
    s = parallel > 1e-6f ? std::clamp((uv * vw - uw) / parallel, -ha, ha) : 0.0f;
    // Side by side: A's centre, or the nearest point of A to B's end beyond it.
    t = std::clamp(vw + uv * s, -hb, hb);
    s = std::clamp(uv * t - uw, -ha, ha);
    t = std::clamp(vw + uv * s, -hb, hb);
}

/// The nearest points of two capsules' shafts, then two balls.
bool capsuleOnCapsule(const btCapsuleShape& ca, const btTransform& ta, const btCapsuleShape& cb,
                      const btTransform& tb, float reach, ShapeContact& out) {
    const btVector3 u = ta.getBasis().getColumn(ca.getUpAxis());
    const btVector3 v = tb.getBasis().getColumn(cb.getUpAxis());
    float s = 0.0f, t = 0.0f;
    nearestOnSegments(ta.getOrigin(), u, ca.getHalfHeight(), tb.getOrigin(), v, cb.getHalfHeight(),
                      s, t);
    btVector3 sideways = u.cross(v);
    sideways = sideways.length2() > 1e-12f ? sideways.normalized() : across(u);
    return balls(ta.getOrigin() + u * s, ca.getRadius(), tb.getOrigin() + v * t, cb.getRadius(),
                 sideways, reach, out);
}

/// The point of a box (half sizes `half`, its own axes) nearest `p`.
btVector3 nearestInBox(const btVector3& p, const btVector3& half) {
    return btVector3(std::clamp(p.x(), -half.x(), half.x()), std::clamp(p.y(), -half.y(), half.y()),
                     std::clamp(p.z(), -half.z(), half.z()));
}

/// Whether the segment from p to q passes through the box (its own axes).
bool segmentThroughBox(const btVector3& p, const btVector3& q, const btVector3& half) {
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

/// A capsule against a box, worked out in the box's own axes. Apart, the shaft's nearest point
/// is an end's, or a point nearest one of the box's twelve edges (a shaft nearest a face's
/// inside lies along it, and an end is as near). With the shaft through the box, out through the
/// face that frees it soonest.
bool capsuleOnBox(const btCapsuleShape& capsule, const btTransform& tc, const btBoxShape& box,
                  const btTransform& tb, float reach, ShapeContact& out) {
    const btVector3 half = box.getHalfExtentsWithMargin();
    const btMatrix3x3& basis = tb.getBasis();
    const btVector3 offset = tc.getOrigin() - tb.getOrigin();
    const btVector3 centre(basis.tdotx(offset), basis.tdoty(offset), basis.tdotz(offset));
    const btVector3 worldAxis = tc.getBasis().getColumn(capsule.getUpAxis());
    const btVector3 axis(basis.tdotx(worldAxis), basis.tdoty(worldAxis), basis.tdotz(worldAxis));
    const float h = capsule.getHalfHeight();
    const float radius = capsule.getRadius();
    const btVector3 ends[2] = {centre - axis * h, centre + axis * h};
    if (!segmentThroughBox(ends[0], ends[1], half)) {
        btVector3 onShaft = ends[0], onBox = nearestInBox(ends[0], half);
        float best = (onShaft - onBox).length2();
        auto consider = [&](const btVector3& p, const btVector3& q) {
            const float d = (p - q).length2();
            if (d < best) best = d, onShaft = p, onBox = q;
        };
        consider(ends[1], nearestInBox(ends[1], half));
        // An edge lies across two of the box's axes at fixed places, and every point of the
        // shaft lies between its ends on each axis: the gaps there bound from below how near
        // the edge can come. An edge bounded so beyond the nearest found so far cannot be the
        // nearest and is passed over. The bound is shrunk by far more than the measures round,
        // so no edge that could have been chosen is ever passed over.
        btVector3 low, high, slack;
        for (int a = 0; a < 3; ++a) {
            low[a] = std::min(ends[0][a], ends[1][a]);
            high[a] = std::max(ends[0][a], ends[1][a]);
            slack[a] = 1e-3f + 1e-5f * (std::abs(centre[a]) + h + half[a]);
        }
        auto gapAlong = [&](int a, float at) {
            return std::max(0.0f, std::max(low[a] - at, at - high[a]) - slack[a]);
        };
        for (int i = 0; i < 3; ++i) {
            const int j = (i + 1) % 3, k = (i + 2) % 3;
            btVector3 dir(0, 0, 0);
            dir[i] = 1.0f;
            for (int corner = 0; corner < 4; ++corner) {
                btVector3 mid(0, 0, 0);
                mid[j] = corner & 1 ? half[j] : -half[j];
                mid[k] = corner & 2 ? half[k] : -half[k];
                const float gj = gapAlong(j, mid[j]), gk = gapAlong(k, mid[k]);
                if (gj * gj + gk * gk > best) continue;
                float s = 0.0f, t = 0.0f;
                nearestOnSegments(centre, axis, h, mid, dir, half[i], s, t);
                consider(centre + axis * s, mid + dir * t);
            }
        }
        const float far = radius + reach;
        if (best > far * far) return false;
        const float gap = std::sqrt(best);
        if (gap > 1e-6f) {
            out.normal = basis * ((onShaft - onBox) / gap);
            out.onB = tb * onBox;
            out.depth = gap - radius;
            return true;
        }
    }
    // Through the box (or touching its skin): the face whose push frees the shaft soonest.
    float least = 1e30f;
    int face = 0;
    float sign = 1.0f;
    for (int i = 0; i < 3; ++i) {
        const float lo = std::min(ends[0][i], ends[1][i]);
        const float hi = std::max(ends[0][i], ends[1][i]);
        if (half[i] - lo < least) least = half[i] - lo, face = i, sign = 1.0f;
        if (hi + half[i] < least) least = hi + half[i], face = i, sign = -1.0f;
    }
    // The end furthest in against that face, then A's deepest point beyond it.
    const btVector3& end = (ends[0][face] - ends[1][face]) * sign <= 0.0f ? ends[0] : ends[1];
    btVector3 normal(0, 0, 0);
    normal[face] = sign;
    // Beneath that end on the face, kept on the face where the end lies beyond its edge.
    btVector3 onFace = nearestInBox(end, half);
    onFace[face] = sign * half[face];
    out.normal = basis * normal;
    out.onB = tb * onFace;
    out.depth = -least - radius;
    return true;
}

bool contactInOrder(const btCollisionShape& a, const btTransform& ta, const btCollisionShape& b,
                    const btTransform& tb, float reach, ShapeContact& out) {
    const int ka = a.getShapeType();
    const int kb = b.getShapeType();
    if (kb == STATIC_PLANE_PROXYTYPE) {
        const Plane p = worldPlane(static_cast<const btStaticPlaneShape&>(b), tb);
        if (ka == SPHERE_SHAPE_PROXYTYPE)
            return sphereOnPlane(static_cast<const btSphereShape&>(a), ta, p, reach, out);
        if (ka == CAPSULE_SHAPE_PROXYTYPE)
            return capsuleOnPlane(static_cast<const btCapsuleShape&>(a), ta, p, reach, out);
        return boxOnPlane(static_cast<const btBoxShape&>(a), ta, p, reach, out);
    }
    if (ka == CAPSULE_SHAPE_PROXYTYPE) {
        const auto& capsule = static_cast<const btCapsuleShape&>(a);
        if (kb == BOX_SHAPE_PROXYTYPE)
            return capsuleOnBox(capsule, ta, static_cast<const btBoxShape&>(b), tb, reach, out);
        return capsuleOnCapsule(capsule, ta, static_cast<const btCapsuleShape&>(b), tb, reach, out);
    }
    const auto& sphere = static_cast<const btSphereShape&>(a);
    if (kb == BOX_SHAPE_PROXYTYPE)
        return sphereOnBox(sphere, ta, static_cast<const btBoxShape&>(b), tb, reach, out);
    return sphereOnCapsule(sphere, ta, static_cast<const btCapsuleShape&>(b), tb, reach, out);
}

/// The measures above as a Bullet collision algorithm: the pair's manifold (its own, or the one
/// a compound shares among its children) gets this step's points, and its old points are kept
/// or dropped by Bullet's own rules, so warm starting and contact reports work as before.
class OwnContactAlgorithm : public btCollisionAlgorithm {
public:
    OwnContactAlgorithm(btPersistentManifold* shared,
                        const btCollisionAlgorithmConstructionInfo& ci)
        : btCollisionAlgorithm(ci), manifold_(shared) {}
    ~OwnContactAlgorithm() override {
        if (own_ && manifold_) m_dispatcher->releaseManifold(manifold_);
    }
    OwnContactAlgorithm(const OwnContactAlgorithm&) = delete;
    OwnContactAlgorithm& operator=(const OwnContactAlgorithm&) = delete;

    void processCollision(const btCollisionObjectWrapper* w0, const btCollisionObjectWrapper* w1,
                          const btDispatcherInfo&, btManifoldResult* result) override {
        if (!manifold_) {
            manifold_ =
                m_dispatcher->getNewManifold(w0->getCollisionObject(), w1->getCollisionObject());
            own_ = true;
        }
        result->setPersistentManifold(manifold_);
        // Bullet's results take A as the manifold's first body.
        const bool swapped = manifold_->getBody0() != w0->getCollisionObject();
        const btCollisionObjectWrapper* a = swapped ? w1 : w0;
        const btCollisionObjectWrapper* b = swapped ? w0 : w1;
        ShapeContact c;
        if (shapeContact(*a->getCollisionShape(), a->getWorldTransform(), *b->getCollisionShape(),
                         b->getWorldTransform(), manifold_->getContactBreakingThreshold(), c))
            result->addContactPoint(c.normal, c.onB, c.depth);
        if (own_) result->refreshContactPoints();
    }

    btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&,
                                   btManifoldResult*) override {
        return 1.0f; // discrete steps only
    }

    void getAllContactManifolds(btManifoldArray& manifolds) override {
        if (manifold_ && own_) manifolds.push_back(manifold_);
    }

private:
    btPersistentManifold* manifold_;
    bool own_ = false;
};

struct OwnContactCreator : btCollisionAlgorithmCreateFunc {
    btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                   const btCollisionObjectWrapper*,
                                                   const btCollisionObjectWrapper*) override {
        void* room = ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(OwnContactAlgorithm));
        return new (room) OwnContactAlgorithm(ci.m_manifold, ci);
    }
};

} // namespace

bool ownContactPair(int shapeTypeA, int shapeTypeB) {
    return ownInOrder(shapeTypeA, shapeTypeB) || ownInOrder(shapeTypeB, shapeTypeA);
}

bool shapeContact(const btCollisionShape& a, const btTransform& ta, const btCollisionShape& b,
                  const btTransform& tb, float reach, ShapeContact& out) {
    if (ownInOrder(a.getShapeType(), b.getShapeType()))
        return contactInOrder(a, ta, b, tb, reach, out);
    if (!ownInOrder(b.getShapeType(), a.getShapeType())) return false;
    // Measured the other way round, then told from B's side: A's deepest point lies on it.
    if (!contactInOrder(b, tb, a, ta, reach, out)) return false;
    out.onB += out.normal * out.depth;
    out.normal = -out.normal;
    return true;
}

std::unique_ptr<btCollisionAlgorithmCreateFunc> makeOwnContactCreator() {
    return std::make_unique<OwnContactCreator>();
}

void useOwnContacts(btCollisionDispatcher& dispatcher, btCollisionAlgorithmCreateFunc& creator) {
    const int kinds[] = {SPHERE_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE, CAPSULE_SHAPE_PROXYTYPE,
                         STATIC_PLANE_PROXYTYPE};
    for (int a : kinds)
        for (int b : kinds)
            if (ownContactPair(a, b)) dispatcher.registerCollisionCreateFunc(a, b, &creator);
}

} // namespace engine::physics_detail
