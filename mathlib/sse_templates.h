// Operations that the SSE and SSE2 sets build alike around a part in which
// they differ: the normalisation, or the sine and cosine. Each set passes its
// own part.
#pragma once

#include "mathlib/sse_kernels.h"

namespace txmath::sse {

using Normalizer = __m128 (*)(__m128);
using SinCosFunction = void (*)(__m128, __m128*, __m128*);

// Row i of a matrix made from a plane: `diagonal` in lane i, minus the
// plane's component i times `across`.
inline __m128 PlaneRow(int i, __m128 diagonal, __m128 plane, __m128 across) {
    __m128 component;
    switch (i) {
    case 0:
        component = Splat<0>(plane);
        break;
    case 1:
        component = Splat<1>(plane);
        break;
    case 2:
        component = Splat<2>(plane);
        break;
    default:
        component = Splat<3>(plane);
        break;
    }
    const __m128 onDiagonal = _mm_and_ps(diagonal, LaneMask(i == 0, i == 1, i == 2, i == 3));
    return _mm_sub_ps(onDiagonal, _mm_mul_ps(component, across));
}

template <Normalizer NormalizedPlaneOf>
D3DMATRIX* ShadowWith(D3DMATRIX* out, const Vector4* light, const Plane* plane) {
    const __m128 p = NormalizedPlaneOf(Load(plane));
    const __m128 l = Load(light);
    const __m128 d = Splat<0>(SumInOrder4(_mm_mul_ps(p, l)));
    __m128 rows[4];
    for (int i = 0; i < 4; ++i)
        rows[i] = PlaneRow(i, d, p, l);
    for (int i = 0; i < 4; ++i)
        StoreRow(out, i, rows[i]);
    return out;
}

template <Normalizer NormalizedPlaneOf>
D3DMATRIX* ReflectWith(D3DMATRIX* out, const Plane* plane) {
    const __m128 p = NormalizedPlaneOf(Load(plane));
    const __m128 firstThree = LaneMask(true, true, true, false);
    const __m128 normal = _mm_and_ps(p, firstThree);
    const __m128 twice = _mm_add_ps(p, p);
    const __m128 identityRow[4] = {_mm_setr_ps(1, 0, 0, 0), _mm_setr_ps(0, 1, 0, 0),
                                   _mm_setr_ps(0, 0, 1, 0), _mm_setr_ps(0, 0, 0, 1)};
    // The last column is that of the identity whatever the plane holds.
    for (int i = 0; i < 4; ++i) {
        const __m128 row = PlaneRow(i, identityRow[i], twice, normal);
        StoreRow(out, i, Select(firstThree, row, identityRow[i]));
    }
    return out;
}

template <Normalizer NormalizedVec3Of>
Plane* PlaneFromPointsWith(Plane* out, const D3DVECTOR* p1, const D3DVECTOR* p2,
                           const D3DVECTOR* p3) {
    const __m128 a = Load(p1);
    const __m128 n = NormalizedVec3Of(Cross3(_mm_sub_ps(a, Load(p2)), _mm_sub_ps(a, Load(p3))));
    const __m128 d = _mm_xor_ps(SumInOrder3(_mm_mul_ps(n, a)), _mm_set_ss(-0.0f));
    // (n.x, n.y, n.z, d)
    Store(out, _mm_movelh_ps(n, _mm_unpacklo_ps(_mm_movehl_ps(n, n), d)));
    return out;
}

template <SinCosFunction SinCosOf>
Quaternion* YawPitchRollWith(Quaternion* out, float yaw, float pitch, float roll) {
    __m128 s, c;
    SinCosOf(_mm_mul_ps(_mm_setr_ps(yaw, pitch, roll, 0.0f), _mm_set1_ps(0.5f)), &s, &c);
    const __m128 yawS = Splat<0>(s), yawC = Splat<0>(c);
    const __m128 pitchS = Splat<1>(s), pitchC = Splat<1>(c);
    const __m128 rollS = Splat<2>(s), rollC = Splat<2>(c);
    // x = cy·sp·cr + sy·cp·sr, y = sy·cp·cr − cy·sp·sr,
    // z = cy·cp·sr − sy·sp·cr, w = cy·cp·cr + sy·sp·sr.
    const __m128 first = _mm_mul_ps(_mm_mul_ps(Select(LaneMask(0, 1, 0, 0), yawS, yawC),
                                               Select(LaneMask(1, 0, 0, 0), pitchS, pitchC)),
                                    Select(LaneMask(0, 0, 1, 0), rollS, rollC));
    const __m128 second = _mm_mul_ps(_mm_mul_ps(Select(LaneMask(1, 0, 1, 1), yawS, yawC),
                                                Select(LaneMask(0, 1, 1, 1), pitchS, pitchC)),
                                     Select(LaneMask(1, 1, 0, 1), rollS, rollC));
    Store(out, _mm_add_ps(first, _mm_xor_ps(second, _mm_setr_ps(0.0f, -0.0f, -0.0f, 0.0f))));
    return out;
}

} // namespace txmath::sse
