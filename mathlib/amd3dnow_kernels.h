// Building blocks of the 3DNow! variants: vectors as two MMX registers, sums
// across registers, the normalisation rules and the sine and cosine.
#pragma once

#include "mathlib/amd3dnow_emulation.h"
#include "mathlib/math_rules.h"
#include "mathlib/plain_scalar.h"
#include "mathlib/sincos_poly.h"

namespace txmath::amd3dnow {

// A vector in two registers, (x, y) and (z, w); absent components are 0 and
// are never stored.
struct Pair {
    Mm xy;
    Mm zw;
};

inline Pair Load(const Vector2* v) {
    return Pair{Mm{v->x, v->y}, Mm{0.0f, 0.0f}};
}
inline Pair Load(const D3DVECTOR* v) {
    return Pair{Mm{v->x, v->y}, Mm{v->z, 0.0f}};
}
inline Pair Load(const Vector4* v) {
    return Pair{Mm{v->x, v->y}, Mm{v->z, v->w}};
}
inline Pair Load(const Quaternion* q) {
    return Pair{Mm{q->x, q->y}, Mm{q->z, q->w}};
}
inline Pair Load(const Plane* p) {
    return Pair{Mm{p->a, p->b}, Mm{p->c, p->d}};
}
inline Pair LoadRow(const D3DMATRIX* m, int row) {
    return Pair{Mm{m->m[row][0], m->m[row][1]}, Mm{m->m[row][2], m->m[row][3]}};
}

inline void Store(Vector2* out, const Pair& v) {
    *out = Vector2{v.xy.lo, v.xy.hi};
}
inline void Store(D3DVECTOR* out, const Pair& v) {
    *out = D3DVECTOR{v.xy.lo, v.xy.hi, v.zw.lo};
}
inline void Store(Vector4* out, const Pair& v) {
    *out = Vector4{v.xy.lo, v.xy.hi, v.zw.lo, v.zw.hi};
}
inline void Store(Quaternion* out, const Pair& v) {
    *out = Quaternion{v.xy.lo, v.xy.hi, v.zw.lo, v.zw.hi};
}
inline void Store(Plane* out, const Pair& v) {
    *out = Plane{v.xy.lo, v.xy.hi, v.zw.lo, v.zw.hi};
}
inline void StoreRow(D3DMATRIX* m, int row, const Pair& v) {
    m->m[row][0] = v.xy.lo, m->m[row][1] = v.xy.hi;
    m->m[row][2] = v.zw.lo, m->m[row][3] = v.zw.hi;
}

inline Pair Add(const Pair& a, const Pair& b) {
    return Pair{Pfadd(a.xy, b.xy), Pfadd(a.zw, b.zw)};
}
inline Pair Sub(const Pair& a, const Pair& b) {
    return Pair{Pfsub(a.xy, b.xy), Pfsub(a.zw, b.zw)};
}
inline Pair Mul(const Pair& a, const Pair& b) {
    return Pair{Pfmul(a.xy, b.xy), Pfmul(a.zw, b.zw)};
}
inline Pair Negated(const Pair& a) {
    return Pair{Negate(a.xy, true, true), Negate(a.zw, true, true)};
}
inline Pair Scale(const Pair& a, float s) {
    const Mm k = Splat(s);
    return Pair{Pfmul(a.xy, k), Pfmul(a.zw, k)};
}

// Sums across a vector, as PFACC gives them: (x + y) + z for three
// components, (x + y) + (z + w) for four.
inline float Sum3(const Pair& v) {
    return Pfacc(Pfacc(v.xy, Mm{v.zw.lo, 0.0f}), Mm{0.0f, 0.0f}).lo;
}
inline float Sum4(const Pair& v) {
    return Pfacc(Pfacc(v.xy, v.zw), Mm{0.0f, 0.0f}).lo;
}
inline float Dot3(const Pair& a, const Pair& b) {
    return Sum3(Mul(a, b));
}
inline float Dot4(const Pair& a, const Pair& b) {
    return Sum4(Mul(a, b));
}

// (x, y, z, w) × m, each component as (x·m0 + y·m1) + (z·m2 + w·m3): the two
// halves of a sum in separate registers, added at the end.
inline Pair Transform(float x, float y, float z, float w, const D3DMATRIX* m) {
    const Pair r0 = LoadRow(m, 0), r1 = LoadRow(m, 1), r2 = LoadRow(m, 2), r3 = LoadRow(m, 3);
    const Pair front = Add(Scale(r0, x), Scale(r1, y));
    const Pair back = Add(Scale(r2, z), Scale(r3, w));
    return Add(front, back);
}

// The normalisations of 3-vectors, 4-vectors and quaternions: zero when the
// square sum is tiny, otherwise always rescaled by the refined estimate.
inline Pair NormalizedVector(const Pair& v, float squareSum) {
    if (Tiny(squareSum)) return Pair{Mm{0.0f, 0.0f}, Mm{0.0f, 0.0f}};
    return Scale(v, ReciprocalSqrt(squareSum));
}

// The rule of the other normalisations (2-vectors and planes): kept when
// already of unit length within 2^-23 in the square, zero when tiny.
inline Pair NormalizedKeepingUnit(const Pair& v, float squareSum) {
    if (NearlyEqual(squareSum, 1.0f)) return v;
    if (Tiny(squareSum)) return Pair{Mm{0.0f, 0.0f}, Mm{0.0f, 0.0f}};
    return Scale(v, ReciprocalSqrt(squareSum));
}

// Planes: the rule above over (a, b, c), with d scaled alike.
inline Pair NormalizedPlane(const Pair& p) {
    return NormalizedKeepingUnit(p, Dot3(p, p));
}

// The six 2×2 minors of two rows v and w, (v_i·w_j − v_j·w_i) for the
// column pairs in three registers: (01, 02), (03, 12), (13, 23).
struct PairMinors {
    Mm xyXz;
    Mm xwYz;
    Mm ywZw;
};

inline PairMinors MinorsOf(const Pair& v, const Pair& w) {
    PairMinors m;
    m.xyXz = Pfsub(Pfmul(Splat(v.xy.lo), Mm{w.xy.hi, w.zw.lo}),
                   Pfmul(Mm{v.xy.hi, v.zw.lo}, Splat(w.xy.lo)));
    m.xwYz = Pfsub(Pfmul(Mm{v.xy.lo, v.xy.hi}, Mm{w.zw.hi, w.zw.lo}),
                   Pfmul(Mm{v.zw.hi, v.zw.lo}, Mm{w.xy.lo, w.xy.hi}));
    m.ywZw = Pfsub(Pfmul(Mm{v.xy.hi, v.zw.lo}, Splat(w.zw.hi)),
                   Pfmul(Splat(v.zw.hi), Mm{w.xy.hi, w.zw.lo}));
    return m;
}

// The 4-D cross product of u, v and w given the minors of v and w: each
// component the signed expansion along u of the minor without its column.
// With the rows of a matrix this gives its cofactors a row at a time.
inline Pair Cross4(const Pair& u, const PairMinors& m) {
    const float xy = m.xyXz.lo, xz = m.xyXz.hi, xw = m.xwYz.lo, yz = m.xwYz.hi, yw = m.ywZw.lo,
                zw = m.ywZw.hi;
    // (x, y) = (uy·zw − uz·yw + uw·yz, −ux·zw + uz·xw − uw·xz)
    const Mm front = Pfadd(Pfadd(Negate(Pfmul(Mm{u.xy.hi, u.xy.lo}, Splat(zw)), false, true),
                                 Negate(Pfmul(Splat(u.zw.lo), Mm{yw, xw}), true, false)),
                           Negate(Pfmul(Splat(u.zw.hi), Mm{yz, xz}), false, true));
    // (z, w) = (ux·yw − uy·xw + uw·xy, −ux·yz + uy·xz − uz·xy)
    const Mm back = Pfadd(Pfadd(Negate(Pfmul(Splat(u.xy.lo), Mm{yw, yz}), false, true),
                                Negate(Pfmul(Splat(u.xy.hi), Mm{xw, xz}), true, false)),
                          Negate(Pfmul(Mm{u.zw.hi, u.zw.lo}, Splat(xy)), false, true));
    return Pair{front, back};
}

// (sin a, cos a): k is a rounded to the nearest multiple of π/2 with PF2ID
// (which truncates, so half is added away from zero first); the remainder's
// two polynomials run side by side in one register.
inline Mm SinCos(float a) {
    using namespace sincos;
    if (!(std::fabs(a) <= kReducedRangeLimit)) return Mm{plain::Sin(a), plain::Cos(a)};
    const float scaled = a * kTwoOverPi;
    const int k = static_cast<int>(scaled + (scaled >= 0.0f ? 0.5f : -0.5f));
    const float kf = static_cast<float>(k);
    const float r = ((a - kf * kHalfPi1) - kf * kHalfPi2) - kf * kHalfPi3;
    const float z = r * r;
    // (S3, C3) → (S2 + z·S3, C2 + z·C3) → (S1 + z·…, C1 + z·…)
    Mm p = Pfadd(Mm{kSin2, kCos2}, Pfmul(Splat(z), Mm{kSin3, kCos3}));
    p = Pfadd(Mm{kSin1, kCos1}, Pfmul(Splat(z), p));
    // sin r = r + (r·z)·Ps, cos r = (1 − z/2) + (z·z)·Pc
    const Mm base{r, 1.0f - z * 0.5f};
    const Mm sc = Pfadd(base, Pfmul(Mm{r * z, z * z}, p));
    const int quadrant = k & 3;
    const Mm turned = (quadrant & 1) ? Mm{sc.hi, sc.lo} : sc;
    return Negate(turned, (quadrant & 2) != 0, quadrant == 1 || quadrant == 2);
}

} // namespace txmath::amd3dnow
