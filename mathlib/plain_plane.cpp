// The plain variants of the plane operations. The plane through three
// points normalises its normal through the dispatch table.
#include <cmath>

#include "mathlib/math_rules.h"
#include "mathlib/math_slots.h"

namespace txmath::plain {
namespace {

// The normal's dot product only; d is left out, and PlaneIntersectLine adds it itself.
float Dot(const Plane& p, const D3DVECTOR& v) {
    return p.a * v.x + p.b * v.y + p.c * v.z;
}

} // namespace

// d = −(point·normal), so the point satisfies the plane. The normal is kept as given, not
// normalised.
Plane* PlaneFromPointNormal(Plane* out, const D3DVECTOR* point, const D3DVECTOR* normal) {
    const D3DVECTOR p = *point, n = *normal;
    *out = Plane{n.x, n.y, n.z, -(p.x * n.x + p.y * n.y + p.z * n.z)};
    return out;
}

// Normal = (p1−p2)×(p1−p3), normalised through the table. Collinear points give a zero cross
// product, whose result depends on the installed variant.
Plane* PlaneFromPoints(Plane* out, const D3DVECTOR* p1, const D3DVECTOR* p2, const D3DVECTOR* p3) {
    const D3DVECTOR u{p1->x - p2->x, p1->y - p2->y, p1->z - p2->z};
    const D3DVECTOR v{p1->x - p3->x, p1->y - p3->y, p1->z - p3->z};
    D3DVECTOR n{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
    txmath::gDispatch.Vec3Normalize(&n, &n);
    const float d = -(n.x * p1->x + n.y * p1->y + n.z * p1->z);
    *out = Plane{n.x, n.y, n.z, d};
    return out;
}

Plane* PlaneNormalize(Plane* out, const Plane* plane) {
    const Plane p = *plane;
    const float s = p.a * p.a + p.b * p.b + p.c * p.c;
    // A normal already within 2^-23 of unit length is copied unchanged. A tiny one zeroes all four
    // terms, d included. Otherwise all four terms, d included, are scaled by 1/length.
    if (NearlyEqual(s, 1.0f)) {
        *out = p;
    } else if (Tiny(s)) {
        *out = Plane{0.0f, 0.0f, 0.0f, 0.0f};
    } else {
        const float scale = 1.0f / std::sqrt(s);
        *out = Plane{p.a * scale, p.b * scale, p.c * scale, p.d * scale};
    }
    return out;
}

Plane* PlaneTransform(Plane* out, const Plane* plane, const D3DMATRIX* m) {
    Vector4 r;
    const Vector4 v{plane->a, plane->b, plane->c, plane->d};
    // The plain Vec4Transform is called directly, not through the dispatch table.
    Vec4Transform(&r, &v, m);
    *out = Plane{r.x, r.y, r.z, r.w};
    return out;
}

D3DVECTOR* PlaneIntersectLine(D3DVECTOR* out, const Plane* plane, const D3DVECTOR* p1,
                              const D3DVECTOR* p2) {
    // t = (e + d) / f puts the point on the plane, and t may fall outside [0, 1]. For the plane
    // (0,1,0,0) with p1 = (0,2,0) and p2 = (0,1,0): e = 2, f = 1, t = 2, giving (0,0,0).
    const float e = Dot(*plane, *p1);
    const float f = e - Dot(*plane, *p2);
    if (f == 0.0f) return nullptr; // the line runs parallel to the plane
    const float t = (e + plane->d) / f;
    // A nonzero f small enough to overflow t also returns nullptr, with out unwritten.
    if (!std::isfinite(t)) return nullptr;
    *out = D3DVECTOR{p1->x + t * (p2->x - p1->x), p1->y + t * (p2->y - p1->y),
                     p1->z + t * (p2->z - p1->z)};
    return out;
}

} // namespace txmath::plain
