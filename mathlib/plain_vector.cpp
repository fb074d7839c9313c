// The plain variants of the vector operations (and of the quaternion
// normalisation, which follows the vector rule): scalar single-precision code
// that follows each formula term by term, from left to right. The projections
// multiply, invert and transform through the dispatch table.
#include <cmath>

#include "mathlib/composite_ops.h"
#include "mathlib/math_rules.h"
#include "mathlib/vector_lanes.h"

namespace txmath::plain {
namespace {

// Scales to unit length, keeping a vector already of unit length (within
// 2^-23 in its square) exactly as it is and zeroing one too short to have a
// direction.
template <class V>
V* Normalized(V* out, const V* v) {
    // The squared length is summed over Lanes<V>::kAll in that order, and the unit test is made on
    // this square, so a vector already of unit length needs no square root.
    float s = 0.0f;
    for (auto lane : Lanes<V>::kAll)
        s += v->*lane * v->*lane;
    // The early return copies *v whole, so every lane keeps its exact bits instead of being
    // rescaled by a reciprocal that rounds.
    if (NearlyEqual(s, 1.0f)) {
        *out = *v;
        return out;
    }
    // r starts zeroed, so a tiny square leaves every output lane 0. It is built apart from *out so
    // that out may be the same object as v.
    V r{};
    if (!Tiny(s)) {
        // There is one reciprocal root, then a multiply per lane. For example, (3, 4) gives s =
        // 25, scale = 0.2 and (0.6, 0.8).
        const float scale = 1.0f / std::sqrt(s);
        for (auto lane : Lanes<V>::kAll)
            r.*lane = v->*lane * scale;
    }
    *out = r;
    return out;
}

// This is cubic Hermite interpolation from p1 with tangent t1 to p2 with tangent t2. At s = 0 the
// weights are (1, 0, 0, 0), giving p1; at s = 1 they are (0, 0, 1, 0), giving p2.
template <class V>
V* HermiteOf(V* out, const V* p1, const V* t1, const V* p2, const V* t2, float s) {
    const float s2 = s * s, s3 = s * s2;
    // h1 + h3 = 1 for every s, so the two positions always share full weight. At s = 0.5 the
    // weights are 0.5, 0.125, 0.5 and -0.125.
    const float h1 = 2.0f * s3 - 3.0f * s2 + 1.0f;
    const float h2 = s3 - 2.0f * s2 + s;
    const float h3 = -2.0f * s3 + 3.0f * s2;
    const float h4 = s3 - s2;
    // All terms are read before out is written, so out may alias any input.
    V r;
    for (auto lane : Lanes<V>::kAll)
        r.*lane = h1 * p1->*lane + h2 * t1->*lane + h3 * p2->*lane + h4 * t2->*lane;
    *out = r;
    return out;
}

// This is a Catmull-Rom segment from p1 (s = 0) to p2 (s = 1), with p0 and p3 only shaping the
// tangents. c0..c3 sum to 2 for every s and are halved per lane.
template <class V>
V* CatmullRomOf(V* out, const V* p0, const V* p1, const V* p2, const V* p3, float s) {
    const float s2 = s * s, s3 = s * s2;
    // At s = 0.5: c0 = -0.125, c1 = 1.125, c2 = 1.125 and c3 = -0.125, so the midpoint weights p1
    // and p2 by 0.5625 each.
    const float c0 = -s3 + 2.0f * s2 - s;
    const float c1 = 3.0f * s3 - 5.0f * s2 + 2.0f;
    const float c2 = -3.0f * s3 + 4.0f * s2 + s;
    const float c3 = s3 - s2;
    V r;
    for (auto lane : Lanes<V>::kAll)
        r.*lane = 0.5f * (c0 * p0->*lane + c1 * p1->*lane + c2 * p2->*lane + c3 * p3->*lane);
    *out = r;
    return out;
}

// The point is p1 + f(p2 - p1) + g(p3 - p1). (f, g) = (0, 0), (1, 0) and (0, 1) give p1, p2 and
// p3. f and g are not clamped, so values outside the triangle extrapolate.
template <class V>
V* BaryCentricOf(V* out, const V* p1, const V* p2, const V* p3, float f, float g) {
    V r;
    for (auto lane : Lanes<V>::kAll)
        r.*lane = p1->*lane + f * (p2->*lane - p1->*lane) + g * (p3->*lane - p1->*lane);
    *out = r;
    return out;
}

// (x′, y′, z′, w′) of (x, y, z, w) × m.
Vector4 Product(float x, float y, float z, float w, const D3DMATRIX& m) {
    // This treats the input as a row vector times m: input i scales row i, so row 3 carries the
    // translation in proportion to w.
    Vector4 r;
    r.x = x * m.m[0][0] + y * m.m[1][0] + z * m.m[2][0] + w * m.m[3][0];
    r.y = x * m.m[0][1] + y * m.m[1][1] + z * m.m[2][1] + w * m.m[3][1];
    r.z = x * m.m[0][2] + y * m.m[1][2] + z * m.m[2][2] + w * m.m[3][2];
    r.w = x * m.m[0][3] + y * m.m[1][3] + z * m.m[2][3] + w * m.m[3][3];
    return r;
}

} // namespace

// The 2-vector is taken as (x, y, 0, 1): row 2 of m drops out and row 3 is added unscaled.
Vector4* Vec2Transform(Vector4* out, const Vector2* v, const D3DMATRIX* m) {
    const float x = v->x, y = v->y;
    Vector4 r;
    r.x = x * m->m[0][0] + y * m->m[1][0] + m->m[3][0];
    r.y = x * m->m[0][1] + y * m->m[1][1] + m->m[3][1];
    r.z = x * m->m[0][2] + y * m->m[1][2] + m->m[3][2];
    r.w = x * m->m[0][3] + y * m->m[1][3] + m->m[3][3];
    *out = r;
    return out;
}

// w = 1 here, so the translation in row 3 applies in full.
Vector4* Vec3Transform(Vector4* out, const D3DVECTOR* v, const D3DMATRIX* m) {
    *out = Product(v->x, v->y, v->z, 1.0f, *m);
    return out;
}

// w is taken as given, so w = 0 transforms a direction without translation.
Vector4* Vec4Transform(Vector4* out, const Vector4* v, const D3DMATRIX* m) {
    *out = Product(v->x, v->y, v->z, v->w, *m);
    return out;
}

// The divide by w is skipped when w is nearly 1, so affine matrices leave x and y as transformed.
// For w = 0 the reciprocal is infinite.
Vector2* Vec2TransformCoord(Vector2* out, const Vector2* v, const D3DMATRIX* m) {
    Vector4 r;
    Vec2Transform(&r, v, m);
    // For example, w = 2 with (4, 6) gives (2, 3).
    if (!NearlyEqual(r.w, 1.0f)) {
        const float scale = 1.0f / r.w;
        r.x *= scale;
        r.y *= scale;
    }
    *out = Vector2{r.x, r.y};
    return out;
}

D3DVECTOR* Vec3TransformCoord(D3DVECTOR* out, const D3DVECTOR* v, const D3DMATRIX* m) {
    Vector4 r;
    Vec3Transform(&r, v, m);
    if (!NearlyEqual(r.w, 1.0f)) {
        const float scale = 1.0f / r.w;
        r.x *= scale;
        r.y *= scale;
        r.z *= scale;
    }
    *out = D3DVECTOR{r.x, r.y, r.z};
    return out;
}

// Only the upper-left 2×2 is used: no translation and no renormalisation, so a scaling matrix
// changes the length.
Vector2* Vec2TransformNormal(Vector2* out, const Vector2* v, const D3DMATRIX* m) {
    const float x = v->x, y = v->y;
    *out = Vector2{x * m->m[0][0] + y * m->m[1][0], x * m->m[0][1] + y * m->m[1][1]};
    return out;
}

// Only the upper-left 3×3 is used, as in the 2-vector form.
D3DVECTOR* Vec3TransformNormal(D3DVECTOR* out, const D3DVECTOR* v, const D3DMATRIX* m) {
    const float x = v->x, y = v->y, z = v->z;
    D3DVECTOR r;
    r.x = x * m->m[0][0] + y * m->m[1][0] + z * m->m[2][0];
    r.y = x * m->m[0][1] + y * m->m[1][1] + z * m->m[2][1];
    r.z = x * m->m[0][2] + y * m->m[1][2] + z * m->m[2][2];
    *out = r;
    return out;
}

Vector2* Vec2Normalize(Vector2* out, const Vector2* v) {
    return Normalized(out, v);
}
D3DVECTOR* Vec3Normalize(D3DVECTOR* out, const D3DVECTOR* v) {
    return Normalized(out, v);
}
Vector4* Vec4Normalize(Vector4* out, const Vector4* v) {
    return Normalized(out, v);
}
// Quaternion lanes are normalised exactly as a 4-vector's.
Quaternion* QuaternionNormalize(Quaternion* out, const Quaternion* q) {
    return Normalized(out, q);
}

// This is the four-dimensional cross product: component j is the signed 3×3 minor of (u, v, w)
// without column j, giving a vector orthogonal to all three.
Vector4* Vec4Cross(Vector4* out, const Vector4* u, const Vector4* v, const Vector4* w) {
    // The 2×2 minors of the rows v and w, then each component as the
    // expansion of its 3×3 minor along u.
    const float a = v->x * w->y - v->y * w->x;
    const float b = v->x * w->z - v->z * w->x;
    const float c = v->x * w->w - v->w * w->x;
    const float d = v->y * w->z - v->z * w->y;
    const float e = v->y * w->w - v->w * w->y;
    const float f = v->z * w->w - v->w * w->z;
    Vector4 r;
    // The signs alternate +, −, +, − by component. For example, u = (1,0,0,0), v = (0,1,0,0) and w
    // = (0,0,1,0) give d = 1 and every other minor 0, so the result is (0, 0, 0, -1).
    r.x = u->y * f - u->z * e + u->w * d;
    r.y = -(u->x * f) + u->z * c - u->w * b;
    r.z = u->x * e - u->y * c + u->w * a;
    r.w = -(u->x * d) + u->y * b - u->z * a;
    *out = r;
    return out;
}

Vector2* Vec2Hermite(Vector2* out, const Vector2* p1, const Vector2* t1, const Vector2* p2,
                     const Vector2* t2, float s) {
    return HermiteOf(out, p1, t1, p2, t2, s);
}
D3DVECTOR* Vec3Hermite(D3DVECTOR* out, const D3DVECTOR* p1, const D3DVECTOR* t1,
                       const D3DVECTOR* p2, const D3DVECTOR* t2, float s) {
    return HermiteOf(out, p1, t1, p2, t2, s);
}
Vector4* Vec4Hermite(Vector4* out, const Vector4* p1, const Vector4* t1, const Vector4* p2,
                     const Vector4* t2, float s) {
    return HermiteOf(out, p1, t1, p2, t2, s);
}

Vector2* Vec2CatmullRom(Vector2* out, const Vector2* p0, const Vector2* p1, const Vector2* p2,
                        const Vector2* p3, float s) {
    return CatmullRomOf(out, p0, p1, p2, p3, s);
}
D3DVECTOR* Vec3CatmullRom(D3DVECTOR* out, const D3DVECTOR* p0, const D3DVECTOR* p1,
                          const D3DVECTOR* p2, const D3DVECTOR* p3, float s) {
    return CatmullRomOf(out, p0, p1, p2, p3, s);
}
Vector4* Vec4CatmullRom(Vector4* out, const Vector4* p0, const Vector4* p1, const Vector4* p2,
                        const Vector4* p3, float s) {
    return CatmullRomOf(out, p0, p1, p2, p3, s);
}

Vector2* Vec2BaryCentric(Vector2* out, const Vector2* p1, const Vector2* p2, const Vector2* p3,
                         float f, float g) {
    return BaryCentricOf(out, p1, p2, p3, f, g);
}
D3DVECTOR* Vec3BaryCentric(D3DVECTOR* out, const D3DVECTOR* p1, const D3DVECTOR* p2,
                           const D3DVECTOR* p3, float f, float g) {
    return BaryCentricOf(out, p1, p2, p3, f, g);
}
Vector4* Vec4BaryCentric(Vector4* out, const Vector4* p1, const Vector4* p2, const Vector4* p3,
                         float f, float g) {
    return BaryCentricOf(out, p1, p2, p3, f, g);
}

// The result depends on which entries gDispatch holds at the time of the call, not only on the
// code of this file.
D3DVECTOR* Vec3Project(D3DVECTOR* out, const D3DVECTOR* v, const D3DVIEWPORT8* viewport,
                       const D3DMATRIX* projection, const D3DMATRIX* view, const D3DMATRIX* world) {
    return composite::Vec3Project(gDispatch, out, v, viewport, projection, view, world);
}

D3DVECTOR* Vec3Unproject(D3DVECTOR* out, const D3DVECTOR* v, const D3DVIEWPORT8* viewport,
                         const D3DMATRIX* projection, const D3DMATRIX* view,
                         const D3DMATRIX* world) {
    return composite::Vec3Unproject(gDispatch, out, v, viewport, projection, view, world);
}

} // namespace txmath::plain
