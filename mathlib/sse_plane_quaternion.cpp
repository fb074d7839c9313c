// The SSE set's plane and quaternion variants.
#include "mathlib/variant_sets.h"

#if TX_MATH_HAVE_SSE

#include "mathlib/sse_kernels.h"
#include "mathlib/sse_templates.h"

#include <cmath>

namespace txmath::sse {
Plane* PlaneNormalize(Plane* out, const Plane* plane) {
    // Load reads all four floats before Store writes, so out may be the input plane itself. A
    // nearly unit normal is kept as it is, a tiny one gives all zero, and otherwise d is scaled
    // together with the normal.
    Store(out, NormalizedPlane(Load(plane)));
    return out;
}

Plane* PlaneFromPoints(Plane* out, const D3DVECTOR* p1, const D3DVECTOR* p2, const D3DVECTOR* p3) {
    // The normal is (p1 − p2) × (p1 − p3), normalised by the SSE 3-vector rule (zero for square
    // sums below 2^-46), and d = −n·p1.
    return PlaneFromPointsWith<NormalizedVec3>(out, p1, p2, p3);
}

D3DVECTOR* PlaneIntersectLine(D3DVECTOR* out, const Plane* plane, const D3DVECTOR* p1,
                              const D3DVECTOR* p2) {
    const __m128 p = Load(plane), a = Load(p1), b = Load(p2);
    const __m128 e = SumInOrder3(_mm_mul_ps(p, a));
    const __m128 f = _mm_sub_ss(e, SumInOrder3(_mm_mul_ps(p, b)));
    if (_mm_cvtss_f32(f) == 0.0f) return nullptr; // the line runs parallel to the plane
    // t = (n·a + d) / (n·a − n·b) solves n·(a + t(b − a)) + d = 0. E.g. plane (0, 0, 1, 0), a =
    // (0, 0, 2), b = (0, 0, −2) gives e = 2, f = 4, t = 0.5 and the point (0, 0, 0).
    const __m128 t = _mm_div_ss(_mm_add_ss(e, Splat<3>(p)), f);
    // A quotient that overflows, or a NaN in the inputs, also gives no point.
    if (!std::isfinite(_mm_cvtss_f32(t))) return nullptr;
    Store(out, _mm_add_ps(a, _mm_mul_ps(Splat<0>(t), _mm_sub_ps(b, a))));
    return out;
}

Quaternion* QuaternionMultiply(Quaternion* out, const Quaternion* q1, const Quaternion* q2) {
    const __m128 a = Load(q1), b = Load(q2);
    // The sum ((t1 + t2) + t3) + t4 is the Hamilton product q2·q1. Each t is one component of q2
    // times a reordered, signed q1; e.g. x = b.w·a.x + b.x·a.w + b.y·a.z − b.z·a.y.
    const __m128 t1 = _mm_mul_ps(Splat<3>(b), a);
    const __m128 t2 = _mm_xor_ps(
        _mm_mul_ps(Splat<0>(b), _mm_shuffle_ps(a, a, _MM_SHUFFLE(0, 1, 2, 3))), PlusMinus());
    const __m128 t3 =
        _mm_xor_ps(_mm_mul_ps(Splat<1>(b), _mm_shuffle_ps(a, a, _MM_SHUFFLE(1, 0, 3, 2))),
                   _mm_setr_ps(0.0f, 0.0f, -0.0f, -0.0f));
    const __m128 t4 =
        _mm_xor_ps(_mm_mul_ps(Splat<2>(b), _mm_shuffle_ps(a, a, _MM_SHUFFLE(2, 3, 0, 1))),
                   _mm_setr_ps(-0.0f, 0.0f, 0.0f, -0.0f));
    // Both inputs are loaded before the store, so out may be either operand.
    Store(out, _mm_add_ps(_mm_add_ps(_mm_add_ps(t1, t2), t3), t4));
    return out;
}

Quaternion* QuaternionInverse(Quaternion* out, const Quaternion* q) {
    const __m128 a = Load(q);
    const __m128 n = SumInOrder4(_mm_mul_ps(a, a));
    const float norm = _mm_cvtss_f32(n);
    // A zero or near-zero squared length gives the zero quaternion instead of dividing.
    if (norm <= kQuaternionInverseTiny) {
        Store(out, _mm_setzero_ps());
        return out;
    }
    __m128 r = _mm_xor_ps(a, _mm_setr_ps(-0.0f, -0.0f, -0.0f, 0.0f));
    // The inverse is the conjugate over the squared length. E.g. (0, 0, 0, 2) has norm 4 and gives
    // (−0, −0, −0, 0.5). A nearly unit norm skips the division.
    if (!NearlyEqual(norm, 1.0f)) r = _mm_div_ps(r, Splat<0>(n));
    Store(out, r);
    return out;
}

Quaternion* QuaternionRotationMatrix(Quaternion* out, const D3DMATRIX* matrix) {
    const __m128 r0 = LoadRow(matrix, 0), r1 = LoadRow(matrix, 1), r2 = LoadRow(matrix, 2);
    // Mirrored pairs: (m01, m12, m20) against (m10, m21, m02).
    const __m128 upper = _mm_setr_ps(matrix->m[0][1], matrix->m[1][2], matrix->m[2][0], 0.0f);
    const __m128 lower = _mm_setr_ps(matrix->m[1][0], matrix->m[2][1], matrix->m[0][2], 0.0f);
    alignas(16) float sums[4], differences[4];
    _mm_store_ps(sums, _mm_add_ps(upper, lower));        // m01+m10, m12+m21, m20+m02
    _mm_store_ps(differences, _mm_sub_ps(upper, lower)); // m01−m10, m12−m21, m20−m02
    const __m128 diagonal = _mm_setr_ps(_mm_cvtss_f32(r0), _mm_cvtss_f32(Splat<1>(r1)),
                                        _mm_cvtss_f32(Splat<2>(r2)), 0.0f);
    const float trace = _mm_cvtss_f32(SumInOrder3(diagonal));
    alignas(16) float numerator[4];
    __m128 q;
    int big; // the lane computed from the diagonal
    // The identity has trace 3, so w = sqrt(4)·0.5 = 1, and all differences are 0, which gives (0,
    // 0, 0, 1).
    if (trace > 0.0f) {
        big = 3;
        q = _mm_mul_ss(_mm_sqrt_ss(_mm_set_ss(trace + 1.0f)), _mm_set_ss(0.5f));
        numerator[0] = differences[1]; // m12 − m21
        numerator[1] = differences[2]; // m20 − m02
        numerator[2] = differences[0]; // m01 − m10
    } else {
        // m_ii − m_jj − m_kk + 1 for i = 0, 1, 2 at once, j and k following i.
        const __m128 next = _mm_shuffle_ps(diagonal, diagonal, _MM_SHUFFLE(3, 0, 2, 1));
        const __m128 afterNext = _mm_shuffle_ps(diagonal, diagonal, _MM_SHUFFLE(3, 1, 0, 2));
        const __m128 candidates =
            _mm_add_ps(_mm_sub_ps(_mm_sub_ps(diagonal, next), afterNext), _mm_set1_ps(1.0f));
        alignas(16) float d[4], roots[4];
        _mm_store_ps(d, diagonal);
        // All three roots are taken at once. A lane not picked below may be NaN from a negative
        // candidate and is never read.
        _mm_store_ps(roots, _mm_mul_ps(_mm_sqrt_ps(candidates), _mm_set1_ps(0.5f)));
        big = 0;
        if (d[1] > d[0]) big = 1;
        // The strict comparisons keep the lower index on ties.
        if (d[2] > d[big]) big = 2;
        q = _mm_set_ss(roots[big]);
        // q[j] and q[k] from the sums of the pairs (i, j) and (k, i), w from
        // the difference of the pair (j, k).
        const int j = (big + 1) % 3, k = (j + 1) % 3;
        // E.g. big = 0 gives j = 1 and k = 2: y comes from m01+m10, z from m20+m02 and w from
        // m12−m21.
        numerator[j] = sums[big];
        numerator[k] = sums[k];
        numerator[3] = differences[j];
    }
    const __m128 divisor = _mm_mul_ps(Splat<0>(q), _mm_set1_ps(4.0f));
    // The lane of q is the one numerator slot left unset on either branch. Zeroing it keeps the
    // packed division defined before the result takes q there.
    numerator[big] = 0.0f;
    alignas(16) float result[4];
    _mm_store_ps(result, _mm_div_ps(_mm_load_ps(numerator), divisor));
    result[big] = _mm_cvtss_f32(q);
    *out = Quaternion{result[0], result[1], result[2], result[3]};
    return out;
}

Quaternion* QuaternionRotationYawPitchRoll(Quaternion* out, float yaw, float pitch, float roll) {
    // The angles are halved before the packed sine and cosine. Lanes outside the reduced range
    // fall back to the scalar functions.
    return YawPitchRollWith<SinCos>(out, yaw, pitch, roll);
}

} // namespace txmath::sse

#endif
