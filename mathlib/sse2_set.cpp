// The SSE2 set's own variants. SSE2 adds double precision and integer
// operations on the vector registers: the sine and cosine are evaluated in
// double precision with k and its quadrant as integers, the plane
// normalisation chooses its special cases with lane masks instead of
// branches, and single-register shuffles use the integer shuffle. Where the
// SSE2 set has no variant of its own it installs the SSE one.
#include "mathlib/variant_sets.h"

#if TX_MATH_HAVE_SSE

#include <emmintrin.h>

#include "mathlib/sse_kernels.h"
#include "mathlib/sse_templates.h"

namespace txmath::sse2 {
namespace {

using sse::Load;
using sse::LoadRow;
using sse::Select;
using sse::Store;
using sse::StoreRow;

template <int Immediate>
__m128 Shuffle(__m128 v) {
    return _mm_castsi128_ps(_mm_shuffle_epi32(_mm_castps_si128(v), Immediate));
}

template <int Lane>
__m128 Broadcast(__m128 v) {
    return Shuffle<_MM_SHUFFLE(Lane, Lane, Lane, Lane)>(v);
}

__m128 SumInOrder3(__m128 v) {
    return _mm_add_ss(_mm_add_ss(v, Shuffle<1>(v)), Shuffle<2>(v));
}

__m128 OnlyLane(int lane) {
    return _mm_castsi128_ps(_mm_setr_epi32(lane == 0 ? -1 : 0, lane == 1 ? -1 : 0,
                                           lane == 2 ? -1 : 0, lane == 3 ? -1 : 0));
}

// Sine and cosine of two angles in double precision, with the operations of
// sincos::SinCosDouble in its order, so that each lane gives the plain
// variants' bits. k mod 4 is two bits of the integer k: bit 0 swaps sine and
// cosine, bit 1 (for the cosine, bit 1 of k + 1) gives the sign.
void SinCosDouble(__m128d a, __m128d* s, __m128d* c) {
    using namespace sincos;
    const __m128i k = _mm_cvtpd_epi32(_mm_mul_pd(a, _mm_set1_pd(kTwoOverPiDouble)));
    const __m128d kd = _mm_cvtepi32_pd(k);
    const __m128d r = _mm_sub_pd(_mm_sub_pd(a, _mm_mul_pd(kd, _mm_set1_pd(kHalfPiHead))),
                                 _mm_mul_pd(kd, _mm_set1_pd(kHalfPiTail)));
    const __m128d z = _mm_mul_pd(r, r);
    __m128d ps = _mm_set1_pd(kSinDouble[5]), pc = _mm_set1_pd(kCosDouble[5]);
    for (int i = 4; i >= 0; --i) {
        ps = _mm_add_pd(_mm_set1_pd(kSinDouble[i]), _mm_mul_pd(z, ps));
        pc = _mm_add_pd(_mm_set1_pd(kCosDouble[i]), _mm_mul_pd(z, pc));
    }
    const __m128d zeroR = _mm_cmpeq_pd(r, _mm_setzero_pd());
    const __m128d sinR = _mm_or_pd(_mm_and_pd(zeroR, r),
                                   _mm_andnot_pd(zeroR, _mm_add_pd(r, _mm_mul_pd(_mm_mul_pd(r, z), ps))));
    const __m128d cosR = _mm_add_pd(_mm_sub_pd(_mm_set1_pd(1.0), _mm_mul_pd(z, _mm_set1_pd(0.5))),
                                    _mm_mul_pd(_mm_mul_pd(z, z), pc));
    // k of each angle in both halves of its 64-bit lane.
    const __m128i k64 = _mm_shuffle_epi32(k, _MM_SHUFFLE(1, 1, 0, 0));
    const __m128i one = _mm_set1_epi32(1), two = _mm_set1_epi32(2);
    const __m128i highHalves = _mm_set_epi32(-1, 0, -1, 0);
    const __m128d odd = _mm_castsi128_pd(_mm_cmpeq_epi32(_mm_and_si128(k64, one), one));
    const __m128d sinSign =
        _mm_castsi128_pd(_mm_and_si128(_mm_slli_epi32(_mm_and_si128(k64, two), 30), highHalves));
    const __m128d cosSign = _mm_castsi128_pd(
        _mm_and_si128(_mm_slli_epi32(_mm_and_si128(_mm_add_epi32(k64, one), two), 30), highHalves));
    *s = _mm_xor_pd(_mm_or_pd(_mm_and_pd(odd, cosR), _mm_andnot_pd(odd, sinR)), sinSign);
    *c = _mm_xor_pd(_mm_or_pd(_mm_and_pd(odd, sinR), _mm_andnot_pd(odd, cosR)), cosSign);
}

// Four single-precision angles through the double-precision sine and
// cosine, each result rounded once.
void SinCos(__m128 a, __m128* s, __m128* c) {
    __m128d sLow, cLow, sHigh, cHigh;
    SinCosDouble(_mm_cvtps_pd(a), &sLow, &cLow);
    SinCosDouble(_mm_cvtps_pd(_mm_movehl_ps(a, a)), &sHigh, &cHigh);
    *s = _mm_movelh_ps(_mm_cvtpd_ps(sLow), _mm_cvtpd_ps(sHigh));
    *c = _mm_movelh_ps(_mm_cvtpd_ps(cLow), _mm_cvtpd_ps(cHigh));
    sse::FixOutOfRange(a, s, c);
}

// The 3-vector rule of the SSE sets, with the sums and the broadcast of the
// integer shuffle.
__m128 NormalizedVec3(__m128 v) {
    return sse::NormalizedVec3WithSum<Broadcast<0>>(v, SumInOrder3(_mm_mul_ps(v, v)));
}

// The plane rule, without a branch: the plane itself where its normal is of
// unit length, zero where the normal is tiny, the scaled plane elsewhere.
__m128 NormalizedPlane(__m128 p) {
    const __m128 s = SumInOrder3(_mm_mul_ps(p, p));
    const __m128 distance = _mm_andnot_ps(_mm_set_ss(-0.0f), _mm_sub_ss(s, _mm_set_ss(1.0f)));
    const __m128 unit = Broadcast<0>(_mm_cmple_ss(distance, _mm_set_ss(kNearlyEqual)));
    const __m128 tiny = Broadcast<0>(_mm_cmple_ss(s, _mm_set_ss(kTiny)));
    const __m128 scaled = _mm_andnot_ps(tiny, _mm_mul_ps(p, sse::RefinedRsqrt(s)));
    return Select(unit, p, scaled);
}

} // namespace

D3DVECTOR* Vec3Normalize(D3DVECTOR* out, const D3DVECTOR* v) {
    Store(out, NormalizedVec3(Load(v)));
    return out;
}

Plane* PlaneNormalize(Plane* out, const Plane* plane) {
    Store(out, NormalizedPlane(Load(plane)));
    return out;
}

Plane* PlaneFromPoints(Plane* out, const D3DVECTOR* p1, const D3DVECTOR* p2, const D3DVECTOR* p3) {
    return sse::PlaneFromPointsWith<NormalizedVec3>(out, p1, p2, p3);
}

D3DMATRIX* MatrixShadow(D3DMATRIX* out, const Vector4* light, const Plane* plane) {
    return sse::ShadowWith<NormalizedPlane>(out, light, plane);
}

D3DMATRIX* MatrixReflect(D3DMATRIX* out, const Plane* plane) {
    return sse::ReflectWith<NormalizedPlane>(out, plane);
}

Quaternion* QuaternionRotationYawPitchRoll(Quaternion* out, float yaw, float pitch, float roll) {
    return sse::YawPitchRollWith<SinCos>(out, yaw, pitch, roll);
}

Vector4* Vec4Cross(Vector4* out, const Vector4* u, const Vector4* v, const Vector4* w) {
    const __m128 a = Load(u), b = Load(v), c = Load(w);
    // The 2×2 minors of v and w: low = (xy, xz, xw, yz), high = (yw, zw).
    const __m128 low = _mm_sub_ps(
        _mm_mul_ps(Shuffle<_MM_SHUFFLE(1, 0, 0, 0)>(b), Shuffle<_MM_SHUFFLE(2, 3, 2, 1)>(c)),
        _mm_mul_ps(Shuffle<_MM_SHUFFLE(2, 3, 2, 1)>(b), Shuffle<_MM_SHUFFLE(1, 0, 0, 0)>(c)));
    const __m128 high = _mm_sub_ps(
        _mm_mul_ps(Shuffle<_MM_SHUFFLE(0, 0, 2, 1)>(b), Shuffle<_MM_SHUFFLE(0, 0, 3, 3)>(c)),
        _mm_mul_ps(Shuffle<_MM_SHUFFLE(0, 0, 3, 3)>(b), Shuffle<_MM_SHUFFLE(0, 0, 2, 1)>(c)));
    // Component j is the expansion along u of the minor without column j.
    const __m128 x1 =
        Select(OnlyLane(3), Broadcast<3>(low), Shuffle<_MM_SHUFFLE(0, 0, 1, 1)>(high));
    const __m128 x2 = _mm_move_ss(Shuffle<_MM_SHUFFLE(1, 2, 2, 0)>(low), high);
    const __m128 x3 = Shuffle<_MM_SHUFFLE(0, 0, 1, 3)>(low);
    const __m128 t1 = _mm_mul_ps(Shuffle<_MM_SHUFFLE(0, 0, 0, 1)>(a), x1);
    const __m128 t2 = _mm_mul_ps(Shuffle<_MM_SHUFFLE(1, 1, 2, 2)>(a), x2);
    const __m128 t3 = _mm_mul_ps(Shuffle<_MM_SHUFFLE(2, 3, 3, 3)>(a), x3);
    const __m128 signs = _mm_castsi128_ps(_mm_setr_epi32(0, INT32_MIN, 0, INT32_MIN));
    Store(out, _mm_xor_ps(_mm_add_ps(_mm_sub_ps(t1, t2), t3), signs));
    return out;
}

Quaternion* QuaternionRotationMatrix(Quaternion* out, const D3DMATRIX* matrix) {
    const __m128 r0 = LoadRow(matrix, 0), r1 = LoadRow(matrix, 1), r2 = LoadRow(matrix, 2);
    // (m00, m11, m22) and the mirrored pairs (m01, m12, m20), (m10, m21, m02).
    const __m128 diagonal = _mm_setr_ps(matrix->m[0][0], matrix->m[1][1], matrix->m[2][2], 0.0f);
    const __m128 upper = _mm_shuffle_ps(_mm_unpacklo_ps(Broadcast<1>(r0), Broadcast<2>(r1)), r2,
                                        _MM_SHUFFLE(0, 0, 1, 0));
    const __m128 lower = _mm_shuffle_ps(_mm_unpacklo_ps(Broadcast<0>(r1), Broadcast<1>(r2)), r0,
                                        _MM_SHUFFLE(2, 2, 1, 0));
    const __m128 sums = _mm_add_ps(upper, lower);        // S01, S12, S20
    const __m128 differences = _mm_sub_ps(upper, lower); // D01, D12, D20
    const float trace = _mm_cvtss_f32(SumInOrder3(diagonal));

    int big;
    __m128 numerator, root;
    if (trace > 0.0f) {
        big = 3;
        root = _mm_sqrt_ss(_mm_set_ss(trace + 1.0f));
        numerator = Shuffle<_MM_SHUFFLE(0, 0, 2, 1)>(differences); // D12, D20, D01
    } else {
        const __m128 candidates =
            _mm_add_ps(_mm_sub_ps(_mm_sub_ps(diagonal, Shuffle<_MM_SHUFFLE(3, 0, 2, 1)>(diagonal)),
                                  Shuffle<_MM_SHUFFLE(3, 1, 0, 2)>(diagonal)),
                       _mm_set1_ps(1.0f));
        const float d0 = matrix->m[0][0], d1 = matrix->m[1][1], d2 = matrix->m[2][2];
        big = d1 > d0 ? 1 : 0;
        if (d2 > (big == 1 ? d1 : d0)) big = 2;
        const __m128 roots = _mm_sqrt_ps(candidates);
        // q[j] = S(i, j), q[k] = S(k, i), w = D(j, k), for j, k after i.
        switch (big) {
        case 0:
            root = roots;
            numerator = Select(OnlyLane(3), Broadcast<1>(differences),
                               Shuffle<_MM_SHUFFLE(0, 2, 0, 0)>(sums));
            break;
        case 1:
            root = Broadcast<1>(roots);
            numerator = Select(OnlyLane(3), Broadcast<2>(differences),
                               Shuffle<_MM_SHUFFLE(0, 1, 0, 0)>(sums));
            break;
        default:
            root = Broadcast<2>(roots);
            numerator = Select(OnlyLane(3), Broadcast<0>(differences),
                               Shuffle<_MM_SHUFFLE(0, 0, 1, 2)>(sums));
            break;
        }
    }
    const __m128 q = Broadcast<0>(_mm_mul_ss(root, _mm_set_ss(0.5f)));
    const __m128 divided = _mm_div_ps(numerator, _mm_mul_ps(q, _mm_set1_ps(4.0f)));
    Store(out, Select(OnlyLane(big), q, divided));
    return out;
}

D3DMATRIX* MatrixRotationX(D3DMATRIX* out, float angle) {
    __m128 s, c;
    SinCos(_mm_set_ss(angle), &s, &c);
    const __m128 zero = _mm_setzero_ps();
    const __m128 sine = _mm_move_ss(zero, s), cosine = _mm_move_ss(zero, c);
    const __m128 minusSine = _mm_xor_ps(sine, _mm_set_ss(-0.0f));
    StoreRow(out, 0, _mm_setr_ps(1, 0, 0, 0));
    StoreRow(out, 1, _mm_movelh_ps(_mm_unpacklo_ps(zero, cosine), sine));      // 0, c, s, 0
    StoreRow(out, 2, _mm_movelh_ps(_mm_unpacklo_ps(zero, minusSine), cosine)); // 0, −s, c, 0
    StoreRow(out, 3, _mm_setr_ps(0, 0, 0, 1));
    return out;
}

D3DMATRIX* MatrixRotationY(D3DMATRIX* out, float angle) {
    __m128 s, c;
    SinCos(_mm_set_ss(angle), &s, &c);
    const __m128 zero = _mm_setzero_ps();
    const __m128 sine = _mm_move_ss(zero, s), cosine = _mm_move_ss(zero, c);
    const __m128 minusSine = _mm_xor_ps(sine, _mm_set_ss(-0.0f));
    StoreRow(out, 0, _mm_movelh_ps(cosine, minusSine)); // c, 0, −s, 0
    StoreRow(out, 1, _mm_setr_ps(0, 1, 0, 0));
    StoreRow(out, 2, _mm_movelh_ps(sine, cosine)); // s, 0, c, 0
    StoreRow(out, 3, _mm_setr_ps(0, 0, 0, 1));
    return out;
}

} // namespace txmath::sse2

#endif
