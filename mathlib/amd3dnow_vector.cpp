// The 3DNow! set's vector variants: vectors in register pairs, sums of four
// products as two halves added at the end, divisions by the refined
// reciprocal estimate.
#include "mathlib/amd3dnow_kernels.h"
#include "mathlib/composite_ops.h"
#include "mathlib/variant_sets.h"

namespace txmath::amd3dnow {
namespace {

// (x, y, 0, 1) × m, (x, y, z, 1) × m and the directions (x, y, 0, 0) × m,
// (x, y, z, 0) × m.
Pair Transform2(const Vector2* v, const D3DMATRIX* m, bool translate) {
    // Row 2 is left out because z is 0. Row 3 is added for points (w = 1) and skipped for
    // directions (w = 0). Example: v = (2, 3), identity rotation rows and row 3 = (5, 6, 7, 1)
    // give front (2, 3, 0, 0) and the point (7, 9, 7, 1).
    const Pair front = Add(Scale(LoadRow(m, 0), v->x), Scale(LoadRow(m, 1), v->y));
    return translate ? Add(front, LoadRow(m, 3)) : front;
}

Pair Transform3(const D3DVECTOR* v, const D3DMATRIX* m, bool translate) {
    // The x and y products form one half, and z·row 2 (plus row 3 for points) forms the other.
    const Pair front = Add(Scale(LoadRow(m, 0), v->x), Scale(LoadRow(m, 1), v->y));
    const Pair z = Scale(LoadRow(m, 2), v->z);
    return Add(front, translate ? Add(z, LoadRow(m, 3)) : z);
}

// Brought back to w = 1 unless w is nearly 1 already.
Pair DividedByW(const Pair& r) {
    // w is the high lane of the zw register, the fourth component.
    const float w = r.zw.hi;
    // Returning r untouched keeps x, y and z exact when no division is needed. Otherwise every
    // lane is multiplied by the reciprocal of w, so (4, 6, 8, 2) becomes about (2, 3, 4, 1).
    if (NearlyEqual(w, 1.0f)) return r;
    return Scale(r, Reciprocal(w));
}

// Hermite weights (h1, h2), (h3, h4) and Catmull-Rom weights (c0, c1),
// (c2, c3): (k3·s³ − k2·s²) + k1 in each half.
Pair Weights(float s, const Pair& k3, const Pair& k2, const Pair& k1) {
    const float s2 = s * s, s3 = s * s2;
    return Add(Sub(Scale(k3, s3), Scale(k2, s2)), k1);
}

// (w0·a + w1·b) + (w2·c + w3·d).
Pair Blend(const Pair& w, const Pair& a, const Pair& b, const Pair& c, const Pair& d) {
    return Add(Add(Scale(a, w.xy.lo), Scale(b, w.xy.hi)),
               Add(Scale(c, w.zw.lo), Scale(d, w.zw.hi)));
}

template <class V>
V* Hermite(V* out, const V* p1, const V* t1, const V* p2, const V* t2, float s) {
    // The lanes give h1 = 2s³ − 3s² + 1, h2 = s³ − 2s² + s, h3 = −2s³ + 3s² and h4 = s³ − s²,
    // since k1 is (1, s, 0, 0). At s = 0.5 that is (0.5, 0.125, 0.5, −0.125). At s = 0 only h1 is
    // 1, giving p1, and at s = 1 only h3 is 1, giving p2.
    const Pair w =
        Weights(s, Pair{Mm{2, 1}, Mm{-2, 1}}, Pair{Mm{3, 2}, Mm{-3, 1}}, Pair{Mm{1, s}, Mm{0, 0}});
    // Blend pairs the weight lanes with p1, t1, p2 and t2 in that order, so this argument order
    // must match the weight order above.
    Store(out, Blend(w, Load(p1), Load(t1), Load(p2), Load(t2)));
    return out;
}

template <class V>
V* CatmullRom(V* out, const V* p0, const V* p1, const V* p2, const V* p3, float s) {
    // Before halving, c0 = −s³ + 2s² − s, c1 = 3s³ − 5s² + 2, c2 = −3s³ + 4s² + s and c3 = s³ −
    // s². Because k1 holds s itself, the constants are rebuilt on every call. At s = 0 they are
    // (0, 2, 0, 0) and at s = 1 they are (0, 0, 2, 0).
    const Pair w = Weights(s, Pair{Mm{-1, 3}, Mm{-3, 1}}, Pair{Mm{-2, 5}, Mm{-4, 1}},
                           Pair{Mm{-s, 2}, Mm{s, 0}});
    // The common factor ½ is applied once to the blended vector, which turns the s = 0 weights (0,
    // 2, 0, 0) into exactly p1 and the s = 1 weights into p2.
    Store(out, Scale(Blend(w, Load(p0), Load(p1), Load(p2), Load(p3)), 0.5f));
    return out;
}

template <class V>
V* BaryCentric(V* out, const V* p1, const V* p2, const V* p3, float f, float g) {
    // p1 is loaded once and used for both differences, so the result is p1 + f(p2 − p1) + g(p3 −
    // p1). Then f = g = 0 gives p1, f = 1, g = 0 gives p2, and f = 0, g = 1 gives p3.
    const Pair a = Load(p1);
    Store(out, Add(Add(a, Scale(Sub(Load(p2), a), f)), Scale(Sub(Load(p3), a), g)));
    return out;
}

} // namespace

Vector4* Vec2Transform(Vector4* out, const Vector2* v, const D3DMATRIX* m) {
    // The four-component result keeps w = x·m14 + y·m24 + m44 undivided; the Coord forms below
    // divide by it.
    Store(out, Transform2(v, m, true));
    return out;
}

Vector4* Vec3Transform(Vector4* out, const D3DVECTOR* v, const D3DMATRIX* m) {
    Store(out, Transform3(v, m, true));
    return out;
}

Vector4* Vec4Transform(Vector4* out, const Vector4* v, const D3DMATRIX* m) {
    Store(out, Transform(v->x, v->y, v->z, v->w, m));
    return out;
}

Vector2* Vec2TransformCoord(Vector2* out, const Vector2* v, const D3DMATRIX* m) {
    Store(out, DividedByW(Transform2(v, m, true)));
    return out;
}

D3DVECTOR* Vec3TransformCoord(D3DVECTOR* out, const D3DVECTOR* v, const D3DMATRIX* m) {
    Store(out, DividedByW(Transform3(v, m, true)));
    return out;
}

Vector2* Vec2TransformNormal(Vector2* out, const Vector2* v, const D3DMATRIX* m) {
    // With no row 3 and no division, a direction is turned and scaled by the matrix but never
    // moved.
    Store(out, Transform2(v, m, false));
    return out;
}

D3DVECTOR* Vec3TransformNormal(D3DVECTOR* out, const D3DVECTOR* v, const D3DMATRIX* m) {
    Store(out, Transform3(v, m, false));
    return out;
}

Vector2* Vec2Normalize(Vector2* out, const Vector2* v) {
    const Pair a = Load(v);
    // Pfacc adds the two lanes of its first operand into the low lane, so .lo is x² + y², the
    // squared length. The zero second operand only fills the unused high lane.
    Store(out, NormalizedKeepingUnit(a, Pfacc(Pfmul(a.xy, a.xy), Mm{0.0f, 0.0f}).lo));
    return out;
}

D3DVECTOR* Vec3Normalize(D3DVECTOR* out, const D3DVECTOR* v) {
    const Pair a = Load(v);
    Store(out, NormalizedVector(a, Dot3(a, a)));
    return out;
}

Vector4* Vec4Normalize(Vector4* out, const Vector4* v) {
    const Pair a = Load(v);
    Store(out, NormalizedVector(a, Dot4(a, a)));
    return out;
}

Vector4* Vec4Cross(Vector4* out, const Vector4* u, const Vector4* v, const Vector4* w) {
    Store(out, Cross4(Load(u), MinorsOf(Load(v), Load(w))));
    return out;
}

Vector2* Vec2Hermite(Vector2* out, const Vector2* p1, const Vector2* t1, const Vector2* p2,
                     const Vector2* t2, float s) {
    // One template serves the 2-, 3- and 4-component widths. V selects the Load and Store
    // overloads, so the weights are the same for every width.
    return Hermite(out, p1, t1, p2, t2, s);
}
D3DVECTOR* Vec3Hermite(D3DVECTOR* out, const D3DVECTOR* p1, const D3DVECTOR* t1,
                       const D3DVECTOR* p2, const D3DVECTOR* t2, float s) {
    return Hermite(out, p1, t1, p2, t2, s);
}
Vector4* Vec4Hermite(Vector4* out, const Vector4* p1, const Vector4* t1, const Vector4* p2,
                     const Vector4* t2, float s) {
    return Hermite(out, p1, t1, p2, t2, s);
}

Vector2* Vec2CatmullRom(Vector2* out, const Vector2* p0, const Vector2* p1, const Vector2* p2,
                        const Vector2* p3, float s) {
    return CatmullRom(out, p0, p1, p2, p3, s);
}
D3DVECTOR* Vec3CatmullRom(D3DVECTOR* out, const D3DVECTOR* p0, const D3DVECTOR* p1,
                          const D3DVECTOR* p2, const D3DVECTOR* p3, float s) {
    return CatmullRom(out, p0, p1, p2, p3, s);
}
Vector4* Vec4CatmullRom(Vector4* out, const Vector4* p0, const Vector4* p1, const Vector4* p2,
                        const Vector4* p3, float s) {
    return CatmullRom(out, p0, p1, p2, p3, s);
}

Vector2* Vec2BaryCentric(Vector2* out, const Vector2* p1, const Vector2* p2, const Vector2* p3,
                         float f, float g) {
    return BaryCentric(out, p1, p2, p3, f, g);
}
D3DVECTOR* Vec3BaryCentric(D3DVECTOR* out, const D3DVECTOR* p1, const D3DVECTOR* p2,
                           const D3DVECTOR* p3, float f, float g) {
    return BaryCentric(out, p1, p2, p3, f, g);
}
Vector4* Vec4BaryCentric(Vector4* out, const Vector4* p1, const Vector4* p2, const Vector4* p3,
                         float f, float g) {
    return BaryCentric(out, p1, p2, p3, f, g);
}

D3DVECTOR* Vec3Project(D3DVECTOR* out, const D3DVECTOR* v, const D3DVIEWPORT8* viewport,
                       const D3DMATRIX* projection, const D3DMATRIX* view, const D3DMATRIX* world) {
    // Giving the composite code this set's own complete table makes its inner multiply, inverse
    // and TransformCoord calls run the 3DNow! variants, whatever the dispatch table holds.
    return composite::Vec3Project(VariantTable(VariantSet::k3dNow), out, v, viewport, projection,
                                  view, world);
}

D3DVECTOR* Vec3Unproject(D3DVECTOR* out, const D3DVECTOR* v, const D3DVIEWPORT8* viewport,
                         const D3DMATRIX* projection, const D3DMATRIX* view,
                         const D3DMATRIX* world) {
    return composite::Vec3Unproject(VariantTable(VariantSet::k3dNow), out, v, viewport, projection,
                                    view, world);
}

} // namespace txmath::amd3dnow
