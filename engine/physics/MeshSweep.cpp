/*
 * Sweeps a capsule against a static triangle mesh in two passes, so that few triangles need a GJK
 * cast. In the first, Bullet's tree walk hands over the triangles near the path, and a distance
 * test on the capsule's core segment drops those that cannot matter and stores the others. In the
 * second, the stored ones are sorted by starting gap and cast in that order. Both passes read the
 * closest hit fraction of the caller's result, so a hit found early shortens the reach for what
 * follows.
 */
#include "MeshSweep.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <cmath>

namespace exposure::physics_detail {

namespace {

// Doubles keep the closest points exact enough that a floor right under the capsule gives
// a normal straight up, far from the house's origin too.
struct D3 {
    double x = 0, y = 0, z = 0;
    D3() = default;
    D3(double a, double b, double c) : x(a), y(b), z(c) {}
    explicit D3(const btVector3& v) : x(v.x()), y(v.y()), z(v.z()) {}
    D3 operator+(D3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    D3 operator-(D3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    D3 operator*(double s) const { return {x * s, y * s, z * s}; }
};
double Dot(D3 a, D3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
D3 Cross(D3 a, D3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

// The point of triangle abc nearest to p (Voronoi regions of the vertices, edges and face).
D3 NearestOnTriangle(D3 p, D3 a, D3 b, D3 c) {
    D3 ab = b - a, ac = c - a, ap = p - a;
    double d1 = Dot(ab, ap), d2 = Dot(ac, ap);
    if (d1 <= 0 && d2 <= 0) return a;
    D3 bp = p - b;
    double d3 = Dot(ab, bp), d4 = Dot(ac, bp);
    if (d3 >= 0 && d4 <= d3) return b;
    double vc = d1 * d4 - d3 * d2;
    // d1 - d3 equals the squared length of ab, so the quotient is the fraction along the edge:
    // with ab 2 long and p over its middle, 2 / (2 + 2) gives 0.5.
    if (vc <= 0 && d1 >= 0 && d3 <= 0) return a + ab * (d1 / (d1 - d3));
    D3 cp = p - c;
    double d5 = Dot(ab, cp), d6 = Dot(ac, cp);
    if (d6 >= 0 && d5 <= d6) return c;
    double vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0) return a + ac * (d2 / (d2 - d6));
    double va = d3 * d6 - d5 * d4;
    if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0) return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    double denom = 1.0 / (va + vb + vc);
    return a + ab * (vb * denom) + ac * (vc * denom);
}

// Nearest points of segments p1-q1 and p2-q2.
void NearestOnSegments(D3 p1, D3 q1, D3 p2, D3 q2, D3& c1, D3& c2) {
    D3 d1 = q1 - p1, d2 = q2 - p2, r = p1 - p2;
    double a = Dot(d1, d1), e = Dot(d2, d2), f = Dot(d2, r);
    double s = 0, t = 0;
    // Squared lengths this small stand for a point; dividing by them would blow up.
    if (a <= 1e-18 && e <= 1e-18) {
        c1 = p1;
        c2 = p2;
        return;
    }
    if (a <= 1e-18) {
        t = std::clamp(f / e, 0.0, 1.0);
    } else {
        double c = Dot(d1, r);
        if (e <= 1e-18) {
            s = std::clamp(-c / a, 0.0, 1.0);
        } else {
            double b = Dot(d1, d2), denom = a * e - b * b;
            // Parallel segments make denom vanish; s = 0 is then as good a start as another, since
            // t is fitted to it next.
            s = denom > 1e-18 ? std::clamp((b * f - c * e) / denom, 0.0, 1.0) : 0.0;
            t = (b * s + f) / e;
            // Where t leaves the segment it is pinned to that end, and s is worked out again for
            // the pinned point.
            if (t < 0) {
                t = 0;
                s = std::clamp(-c / a, 0.0, 1.0);
            } else if (t > 1) {
                t = 1;
                s = std::clamp((b - c) / a, 0.0, 1.0);
            }
        }
    }
    c1 = p1 + d1 * s;
    c2 = p2 + d2 * t;
}

// Whether segment p-q passes through triangle abc.
bool SegmentCrossesTriangle(D3 p, D3 q, D3 a, D3 b, D3 c) {
    D3 n = Cross(b - a, c - a);
    double dp = Dot(n, p - a), dq = Dot(n, q - a);
    if ((dp > 0 && dq > 0) || (dp < 0 && dq < 0) || dp == dq) return false;  // coplanar: the edges decide
    // dp and dq have opposite signs or one is zero, so the quotient lies in 0..1: 3 and -1 put x
    // three quarters of the way to q.
    D3 x = p + (q - p) * (dp / (dp - dq));
    double e0 = Dot(n, Cross(b - a, x - a)), e1 = Dot(n, Cross(c - b, x - b)), e2 = Dot(n, Cross(a - c, x - c));
    return (e0 >= 0 && e1 >= 0 && e2 >= 0) || (e0 <= 0 && e1 <= 0 && e2 <= 0);
}

// Bullet's conservative advancement stops within a millimetre; keep well clear of that.
constexpr double kReachSlack = 0.002;
// Normals of pairs that are not closing in, less rounding; the mover itself rejects any hit
// whose normal is within 1e-4 of the move's perpendicular.
constexpr double kApproach = -1e-6;

// Collects triangles during the mesh walk and casts them afterwards. The segment and direction are
// held in the mesh's space, while the base class gets the world transforms.
struct CulledMeshCast final : btTriangleConvexcastCallback {
    struct Candidate {
        btVector3 v[3];
        double gap;
        int part, index;
    };
    static constexpr int kMaxCandidates = 64;

    btCollisionWorld::ConvexResultCallback* result;
    const btCollisionObject* object;
    btVector3 segA, segB, dir;  // in the mesh's space
    btScalar radius, length;
    Candidate candidates[kMaxCandidates];
    int count = 0;

    CulledMeshCast(const btCapsuleShape& capsule, const btTransform& from, const btTransform& to,
                   btCollisionWorld::ConvexResultCallback* r, const btCollisionObject* o, btScalar margin)
        : btTriangleConvexcastCallback(&capsule, from, to, o->getWorldTransform(), margin), result(r), object(o) {
        const btTransform toLocal = o->getWorldTransform().inverse();
        const int up = capsule.getUpAxis();
        btVector3 axis(0, 0, 0);
        axis[up] = capsule.getHalfHeight();
        axis = from.getBasis() * axis;
        segA = toLocal * (from.getOrigin() - axis);
        segB = toLocal * (from.getOrigin() + axis);
        btVector3 delta = toLocal.getBasis() * (to.getOrigin() - from.getOrigin());
        length = delta.length();
        // A zero move gets a zero direction, with which the approach test fails, so just triangles
        // touching the core remain.
        dir = length > 0 ? delta / length : btVector3(0, 0, 0);
        radius = capsule.getRadius() + margin;
    }

    // A triangle that could only be met beyond the nearest hit so far cannot win.
    btScalar Reach() const { return length * result->m_closestHitFraction; }

    // The base class compares a new hit with m_hitFraction, so it is refreshed from the result
    // before the cast. The qualified call skips the override below, which would just store the
    // triangle again.
    void Cast(btVector3* triangle, int partId, int triangleIndex) {
        m_hitFraction = result->m_closestHitFraction;
        btTriangleConvexcastCallback::processTriangle(triangle, partId, triangleIndex);
    }

    void processTriangle(btVector3* triangle, int partId, int triangleIndex) override {
        double gap = 0;
        if (!CapsuleSweepMayHit(segA, segB, radius, dir, Reach(), triangle, &gap)) return;
        // With the array full, the triangle is cast at once, out of order; its hit still shortens
        // the reach.
        if (count == kMaxCandidates) {
            Cast(triangle, partId, triangleIndex);
            return;
        }
        Candidate& c = candidates[count++];
        c.v[0] = triangle[0];
        c.v[1] = triangle[1];
        c.v[2] = triangle[2];
        c.gap = gap;
        c.part = partId;
        c.index = triangleIndex;
    }

    void CastCandidates() {
        std::sort(candidates, candidates + count, [](const Candidate& a, const Candidate& b) {
            return a.gap != b.gap ? a.gap < b.gap : a.index < b.index;
        });
        for (int i = 0; i < count; ++i) {
            // Reach shrinks with hits: on a 1 m move with a hit at 0.3, a gap of 0.31 is past
            // 0.302 and ends the loop.
            if (candidates[i].gap > static_cast<double>(Reach()) + kReachSlack) break;  // and all after it
            Cast(candidates[i].v, candidates[i].part, candidates[i].index);
        }
    }

    btScalar reportHit(const btVector3& normal, const btVector3& point, btScalar fraction, int partId,
                       int triangleIndex) override {
        btCollisionWorld::LocalShapeInfo info;
        info.m_shapePart = partId;
        info.m_triangleIndex = triangleIndex;
        if (fraction > result->m_closestHitFraction) return fraction;
        btCollisionWorld::LocalConvexResult hit(object, &info, normal, point, fraction);
        return result->addSingleResult(hit, true);
    }
};

}  // namespace

bool CapsuleSweepMayHit(const btVector3& a, const btVector3& b, btScalar radius, const btVector3& dir,
                        btScalar reach, const btVector3* triangle, double* gap) {
    // Work around the segment's middle so that the numbers stay small.
    const D3 mid = (D3(a) + D3(b)) * 0.5;
    const D3 p = D3(a) - mid, q = D3(b) - mid;
    const D3 t0 = D3(triangle[0]) - mid, t1 = D3(triangle[1]) - mid, t2 = D3(triangle[2]) - mid;
    // A crossing has to be tested first, because the searches below measure from ends and edges
    // and can report a distance above zero for it. The gap of -radius is the lowest possible, so
    // such a triangle is cast first.
    if (SegmentCrossesTriangle(p, q, t0, t1, t2)) {
        if (gap) *gap = -static_cast<double>(radius);
        return true;
    }

    D3 bestS, bestT;
    double best = 1e300;
    auto consider = [&](D3 s, D3 t) {
        D3 d = s - t;
        double d2 = Dot(d, d);
        if (d2 < best) {
            best = d2;
            bestS = s;
            bestT = t;
        }
    };
    // Without a crossing, the nearest pair involves an end of the segment or an edge of the
    // triangle, so two point tests and three edge tests find it.
    consider(p, NearestOnTriangle(p, t0, t1, t2));
    consider(q, NearestOnTriangle(q, t0, t1, t2));
    const D3 edges[3][2] = {{t0, t1}, {t1, t2}, {t2, t0}};
    for (const auto& e : edges) {
        D3 s, t;
        NearestOnSegments(p, q, e[0], e[1], s, t);
        consider(s, t);
    }
    const double distance = std::sqrt(best);
    if (gap) *gap = distance - radius;
    if (distance < 1e-7) return true;  // the core touches the triangle: let GJK decide
    if (distance - radius > static_cast<double>(reach) + kReachSlack) return false;
    const D3 n = (bestS - bestT) * (1.0 / distance);  // from the triangle towards the capsule
    // Sliding along +x over a floor with normal +y gives 0 and is dropped; a move tilted slightly
    // down gives a negative product and is kept.
    return Dot(n, D3(dir)) < kApproach;
}

void SweepCapsuleAgainstMesh(const btCapsuleShape& capsule, const btTransform& from, const btTransform& to,
                             const btCollisionObject* object, btCollisionWorld::ConvexResultCallback& result) {
    // The caller must pass an object whose shape is a Bullet triangle mesh, as the cast is
    // unchecked.
    auto* mesh = static_cast<btBvhTriangleMeshShape*>(const_cast<btCollisionShape*>(object->getCollisionShape()));
    CulledMeshCast cast(capsule, from, to, &result, object, mesh->getMargin());
    cast.m_hitFraction = result.m_closestHitFraction;
    cast.m_allowedPenetration = 0;
    const btTransform toLocal = object->getWorldTransform().inverse();
    btVector3 boxMin, boxMax;
    // The box holds the capsule's rotation but no position, because the walk itself moves it from
    // start to end.
    capsule.getAabb(btTransform(toLocal.getBasis() * to.getBasis()), boxMin, boxMax);
    mesh->performConvexcast(&cast, toLocal * from.getOrigin(), toLocal * to.getOrigin(), boxMin, boxMax);
    cast.CastCandidates();
}

}  // namespace exposure::physics_detail
