// Building blocks of the SSE variants: loads and stores that touch exactly
// the caller's floats, horizontal sums in the plain variants' order, the
// refined reciprocal square root, the normalisation rules and the packed
// sine and cosine. SSE instructions only; the SSE2 set adds its own.
#pragma once

#include <xmmintrin.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "mathlib/math_rules.h"
#include "tx/math_types.h"
#include "mathlib/plain_scalar.h"
#include "mathlib/sincos_poly.h"

namespace txmath::sse {

// Lanes beyond a type's own components read as zero and are never stored.
inline __m128 Load(const Vector2* v) {
    return _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(v));
}
inline __m128 Load(const D3DVECTOR* v) {
    const __m128 xy = _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(&v->x));
    return _mm_movelh_ps(xy, _mm_load_ss(&v->z));
}
inline __m128 Load(const Vector4* v) {
    return _mm_loadu_ps(&v->x);
}
inline __m128 Load(const Quaternion* q) {
    return _mm_loadu_ps(&q->x);
}
inline __m128 Load(const Plane* p) {
    return _mm_loadu_ps(&p->a);
}
inline __m128 LoadRow(const D3DMATRIX* m, int row) {
    return _mm_loadu_ps(m->m[row]);
}

inline void Store(Vector2* out, __m128 v) {
    _mm_storel_pi(reinterpret_cast<__m64*>(out), v);
}
inline void Store(D3DVECTOR* out, __m128 v) {
    _mm_storel_pi(reinterpret_cast<__m64*>(&out->x), v);
    _mm_store_ss(&out->z, _mm_movehl_ps(v, v));
}
inline void Store(Vector4* out, __m128 v) {
    _mm_storeu_ps(&out->x, v);
}
inline void Store(Quaternion* out, __m128 v) {
    _mm_storeu_ps(&out->x, v);
}
inline void Store(Plane* out, __m128 v) {
    _mm_storeu_ps(&out->a, v);
}
inline void StoreRow(D3DMATRIX* m, int row, __m128 v) {
    _mm_storeu_ps(m->m[row], v);
}

template <int Lane>
inline __m128 Splat(__m128 v) {
    return _mm_shuffle_ps(v, v, _MM_SHUFFLE(Lane, Lane, Lane, Lane));
}

// (x, y, z, w) × m for a row vector given as splatted lanes; each lane sums
// its products from row 0 to row 3, as the plain variants do.
inline __m128 TransformRows(__m128 x, __m128 y, __m128 z, __m128 w, const D3DMATRIX* m) {
    __m128 r = _mm_add_ps(_mm_mul_ps(x, LoadRow(m, 0)), _mm_mul_ps(y, LoadRow(m, 1)));
    r = _mm_add_ps(r, _mm_mul_ps(z, LoadRow(m, 2)));
    return _mm_add_ps(r, _mm_mul_ps(w, LoadRow(m, 3)));
}

// Lane 0 = ((v0 + v1) + v2), and + v3 for the four-lane form.
inline __m128 SumInOrder3(__m128 v) {
    const __m128 s = _mm_add_ss(v, Splat<1>(v));
    return _mm_add_ss(s, _mm_movehl_ps(v, v));
}
inline __m128 SumInOrder4(__m128 v) {
    return _mm_add_ss(SumInOrder3(v), Splat<3>(v));
}

// 1 / sqrt(s) in lane 0, for s finite and above 0: the processor's estimate
// r refined once, r·(3 − s·r²)·0.5.
inline __m128 RefinedRsqrtOfFinite(__m128 s) {
    const __m128 r = _mm_rsqrt_ss(s);
    const __m128 sr2 = _mm_mul_ss(s, _mm_mul_ss(r, r));
    return _mm_mul_ss(_mm_mul_ss(r, _mm_sub_ss(_mm_set_ss(3.0f), sr2)), _mm_set_ss(0.5f));
}

// The same in every lane, for any s: an infinite s gives 0 (as the exact
// value would) instead of the NaN of ∞ × 0 in the refinement.
inline __m128 RefinedRsqrt(__m128 s) {
    const __m128 refined =
        _mm_and_ps(RefinedRsqrtOfFinite(s), _mm_cmpneq_ss(s, _mm_set_ss(INFINITY)));
    return Splat<0>(refined);
}

// The SSE normalisations of 3-vectors, given the square sum in lane 0: zero
// below 2^-46, otherwise always rescaled. An infinite sum scales by 0, as the
// exact reciprocal square root would; NaN goes through.
template <__m128 (*Broadcast)(__m128)>
inline __m128 NormalizedVec3WithSum(__m128 v, __m128 s) {
    // One unsigned comparison of the bits tells the usual sums (from 2^-46
    // up to the largest float) from the rest.
    constexpr uint32_t kLowest = 0x28800000u; // 2^-46
    constexpr uint32_t kInfinity = 0x7F800000u;
    const float sum = _mm_cvtss_f32(s);
    uint32_t bits;
    std::memcpy(&bits, &sum, sizeof bits);
    if (__builtin_expect(bits - kLowest >= kInfinity - kLowest, 0)) {
        if (sum < kSseNormalizeZeroBelow) return _mm_setzero_ps();
        if (sum == INFINITY) return _mm_mul_ps(v, _mm_setzero_ps());
        return _mm_mul_ps(v, Broadcast(_mm_set_ss(NAN)));
    }
    return _mm_mul_ps(v, Broadcast(RefinedRsqrtOfFinite(s)));
}

inline __m128 NormalizedVec3(__m128 v) {
    return NormalizedVec3WithSum<Splat<0>>(v, SumInOrder3(_mm_mul_ps(v, v)));
}

// The SSE normalisations of 4-vectors and quaternions: zero when the square
// sum is tiny, otherwise always rescaled.
inline __m128 NormalizedVec4(__m128 v) {
    const __m128 s = SumInOrder4(_mm_mul_ps(v, v));
    if (Tiny(_mm_cvtss_f32(s))) return _mm_setzero_ps();
    return _mm_mul_ps(v, RefinedRsqrt(s));
}

// Planes keep the plain rule: a unit normal (within 2^-23 in its square) is
// kept as it is, a tiny one gives all zero; d is scaled with the normal.
inline __m128 NormalizedPlane(__m128 p) {
    const __m128 s = SumInOrder3(_mm_mul_ps(p, p));
    const float sum = _mm_cvtss_f32(s);
    if (NearlyEqual(sum, 1.0f)) return p;
    if (Tiny(sum)) return _mm_setzero_ps();
    return _mm_mul_ps(p, RefinedRsqrt(s));
}

// The cross product of the x, y, z lanes (w gives 0).
inline __m128 Cross3(__m128 u, __m128 v) {
    const __m128 uYzx = _mm_shuffle_ps(u, u, _MM_SHUFFLE(3, 0, 2, 1));
    const __m128 vZxy = _mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 1, 0, 2));
    const __m128 uZxy = _mm_shuffle_ps(u, u, _MM_SHUFFLE(3, 1, 0, 2));
    const __m128 vYzx = _mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 0, 2, 1));
    return _mm_sub_ps(_mm_mul_ps(uYzx, vZxy), _mm_mul_ps(uZxy, vYzx));
}

// Lanes where `mask` is set take `a`, the others `b`.
inline __m128 Select(__m128 mask, __m128 a, __m128 b) {
    return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b));
}

// A lane mask: all ones in the lanes given as true.
inline __m128 LaneMask(bool x, bool y, bool z, bool w) {
    return _mm_cmpneq_ps(_mm_setr_ps(x, y, z, w), _mm_setzero_ps());
}

// The six 2×2 minors of two rows t and b, (t_i·b_j − t_j·b_i) for the column
// pairs 01, 02, 03, 12 in `low` and 13, 23 in the first lanes of `high`.
struct PairMinors {
    __m128 low;
    __m128 high;
};

inline PairMinors MinorsOf(__m128 t, __m128 b) {
    PairMinors m;
    m.low = _mm_sub_ps(_mm_mul_ps(_mm_shuffle_ps(t, t, _MM_SHUFFLE(1, 0, 0, 0)),
                                  _mm_shuffle_ps(b, b, _MM_SHUFFLE(2, 3, 2, 1))),
                       _mm_mul_ps(_mm_shuffle_ps(t, t, _MM_SHUFFLE(2, 3, 2, 1)),
                                  _mm_shuffle_ps(b, b, _MM_SHUFFLE(1, 0, 0, 0))));
    m.high = _mm_sub_ps(_mm_mul_ps(_mm_shuffle_ps(t, t, _MM_SHUFFLE(0, 0, 2, 1)),
                                   _mm_shuffle_ps(b, b, _MM_SHUFFLE(0, 0, 3, 3))),
                        _mm_mul_ps(_mm_shuffle_ps(t, t, _MM_SHUFFLE(0, 0, 3, 3)),
                                   _mm_shuffle_ps(b, b, _MM_SHUFFLE(0, 0, 2, 1))));
    return m;
}

// The four 3×3 minors of the rows (r, t, b) without one column each, each
// expanded along r over the minors of t and b, then signed by `signs`:
// lane j omits column j. With signs (+, −, +, −) this is the 4-D cross
// product of r, t and b, and one row of cofactors.
inline __m128 ExpandAlong(__m128 r, const PairMinors& m, __m128 signs) {
    // (m23, m23, m13, m12), (m13, m03, m03, m02), (m12, m02, m01, m01)
    const __m128 t1 = _mm_shuffle_ps(m.high, m.low, _MM_SHUFFLE(3, 3, 0, 1));
    const __m128 x1 = _mm_shuffle_ps(t1, t1, _MM_SHUFFLE(2, 1, 0, 0));
    const __m128 t2 = _mm_shuffle_ps(m.high, m.low, _MM_SHUFFLE(1, 2, 0, 0));
    const __m128 x2 = _mm_shuffle_ps(t2, t2, _MM_SHUFFLE(3, 2, 2, 0));
    const __m128 x3 = _mm_shuffle_ps(m.low, m.low, _MM_SHUFFLE(0, 0, 1, 3));
    const __m128 a = _mm_mul_ps(_mm_shuffle_ps(r, r, _MM_SHUFFLE(0, 0, 0, 1)), x1);
    const __m128 b = _mm_mul_ps(_mm_shuffle_ps(r, r, _MM_SHUFFLE(1, 1, 2, 2)), x2);
    const __m128 c = _mm_mul_ps(_mm_shuffle_ps(r, r, _MM_SHUFFLE(2, 3, 3, 3)), x3);
    return _mm_xor_ps(_mm_add_ps(_mm_sub_ps(a, b), c), signs);
}

inline __m128 PlusMinus() {
    return _mm_setr_ps(0.0f, -0.0f, 0.0f, -0.0f);
}
inline __m128 MinusPlus() {
    return _mm_setr_ps(-0.0f, 0.0f, -0.0f, 0.0f);
}

// Sine and cosine of the remainder r (|r| ≤ π/4 or a little more).
inline void SinCosPolynomials(__m128 r, __m128* sinR, __m128* cosR) {
    using namespace sincos;
    const __m128 z = _mm_mul_ps(r, r);
    __m128 ps = _mm_add_ps(_mm_set1_ps(kSin2), _mm_mul_ps(z, _mm_set1_ps(kSin3)));
    ps = _mm_add_ps(_mm_set1_ps(kSin1), _mm_mul_ps(z, ps));
    *sinR = _mm_add_ps(r, _mm_mul_ps(_mm_mul_ps(r, z), ps));
    __m128 pc = _mm_add_ps(_mm_set1_ps(kCos2), _mm_mul_ps(z, _mm_set1_ps(kCos3)));
    pc = _mm_add_ps(_mm_set1_ps(kCos1), _mm_mul_ps(z, pc));
    const __m128 halfZ = _mm_mul_ps(z, _mm_set1_ps(0.5f));
    *cosR = _mm_add_ps(_mm_sub_ps(_mm_set1_ps(1.0f), halfZ), _mm_mul_ps(_mm_mul_ps(z, z), pc));
}

// r = ((a − k·π/2₁) − k·π/2₂) − k·π/2₃ for the whole multiple k.
inline __m128 ReducedAngle(__m128 a, __m128 k) {
    using namespace sincos;
    __m128 r = _mm_sub_ps(a, _mm_mul_ps(k, _mm_set1_ps(kHalfPi1)));
    r = _mm_sub_ps(r, _mm_mul_ps(k, _mm_set1_ps(kHalfPi2)));
    return _mm_sub_ps(r, _mm_mul_ps(k, _mm_set1_ps(kHalfPi3)));
}

// Lanes whose angle is out of the reduced range (or not finite) take the
// processor's own sine and cosine.
inline void FixOutOfRange(__m128 a, __m128* s, __m128* c) {
    const __m128 magnitude = _mm_andnot_ps(_mm_set1_ps(-0.0f), a);
    const __m128 inRange = _mm_cmple_ps(magnitude, _mm_set1_ps(sincos::kReducedRangeLimit));
    if (_mm_movemask_ps(inRange) == 0xF) return;
    alignas(16) float angles[4], sines[4], cosines[4];
    _mm_store_ps(angles, a);
    _mm_store_ps(sines, *s);
    _mm_store_ps(cosines, *c);
    const int fine = _mm_movemask_ps(inRange);
    for (int lane = 0; lane < 4; ++lane) {
        if (fine & (1 << lane)) continue;
        sines[lane] = plain::Sin(angles[lane]);
        cosines[lane] = plain::Cos(angles[lane]);
    }
    *s = _mm_load_ps(sines);
    *c = _mm_load_ps(cosines);
}

// Packed sine and cosine with SSE's own instructions: k is rounded by
// adding and removing 1.5·2^23, and its quadrant k mod 4 is found in
// floating point too, as round((k − 1.5) / 4) leaves it.
inline void SinCos(__m128 a, __m128* s, __m128* c) {
    const __m128 magic = _mm_set1_ps(12582912.0f);
    const __m128 k =
        _mm_sub_ps(_mm_add_ps(_mm_mul_ps(a, _mm_set1_ps(sincos::kTwoOverPi)), magic), magic);
    const __m128 quarter = _mm_sub_ps(
        _mm_add_ps(_mm_mul_ps(_mm_sub_ps(k, _mm_set1_ps(1.5f)), _mm_set1_ps(0.25f)), magic), magic);
    const __m128 quadrant = _mm_sub_ps(k, _mm_mul_ps(quarter, _mm_set1_ps(4.0f)));
    __m128 sinR, cosR;
    SinCosPolynomials(ReducedAngle(a, k), &sinR, &cosR);
    const __m128 one = _mm_set1_ps(1.0f), two = _mm_set1_ps(2.0f), three = _mm_set1_ps(3.0f);
    const __m128 odd = _mm_or_ps(_mm_cmpeq_ps(quadrant, one), _mm_cmpeq_ps(quadrant, three));
    const __m128 negative = _mm_set1_ps(-0.0f);
    const __m128 sinSign = _mm_and_ps(_mm_cmpge_ps(quadrant, two), negative);
    const __m128 cosSign =
        _mm_and_ps(_mm_or_ps(_mm_cmpeq_ps(quadrant, one), _mm_cmpeq_ps(quadrant, two)), negative);
    *s = _mm_xor_ps(Select(odd, cosR, sinR), sinSign);
    *c = _mm_xor_ps(Select(odd, sinR, cosR), cosSign);
    FixOutOfRange(a, s, c);
}

} // namespace txmath::sse
