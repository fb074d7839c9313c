// The SSE set's matrix variants: cofactors a row at a time from the 2×2
// minors of row pairs, and the plane matrices row by row. The products are
// those of the plain variants in the same order, so the results carry the
// plain bits except where the plane normalisation's refined estimate enters.
#include "mathlib/variant_sets.h"

#if TX_MATH_HAVE_SSE

#include "mathlib/sse_kernels.h"
#include "mathlib/sse_templates.h"

#include <cmath>

namespace txmath::sse {
namespace {

// The four rows of cofactors C[i][j].
struct CofactorRows {
    __m128 row[4];

    explicit CofactorRows(const D3DMATRIX* m) {
        const __m128 r0 = LoadRow(m, 0), r1 = LoadRow(m, 1), r2 = LoadRow(m, 2), r3 = LoadRow(m, 3);
        const PairMinors lower = MinorsOf(r2, r3), upper = MinorsOf(r0, r1);
        row[0] = ExpandAlong(r1, lower, PlusMinus());
        row[1] = ExpandAlong(r0, lower, MinusPlus());
        row[2] = ExpandAlong(r3, upper, PlusMinus());
        row[3] = ExpandAlong(r2, upper, MinusPlus());
        first = r0;
    }

    // Expansion along row 0, summed from the left.
    __m128 Determinant() const { return SumInOrder4(_mm_mul_ps(first, row[0])); }

    __m128 first;
};

} // namespace

float MatrixDeterminant(const D3DMATRIX* m) {
    return _mm_cvtss_f32(CofactorRows(m).Determinant());
}

D3DMATRIX* MatrixInverse(D3DMATRIX* out, float* determinant, const D3DMATRIX* m) {
    CofactorRows c(m);
    const __m128 det = c.Determinant();
    if (determinant) *determinant = _mm_cvtss_f32(det);
    const __m128 scale = _mm_div_ss(_mm_set_ss(1.0f), det);
    if (!std::isfinite(_mm_cvtss_f32(scale))) return nullptr;
    // The adjugate is the transpose of the cofactors.
    _MM_TRANSPOSE4_PS(c.row[0], c.row[1], c.row[2], c.row[3]);
    const __m128 s = Splat<0>(scale);
    for (int i = 0; i < 4; ++i)
        StoreRow(out, i, _mm_mul_ps(s, c.row[i]));
    return out;
}

D3DMATRIX* MatrixShadow(D3DMATRIX* out, const Vector4* light, const Plane* plane) {
    return ShadowWith<NormalizedPlane>(out, light, plane);
}

D3DMATRIX* MatrixReflect(D3DMATRIX* out, const Plane* plane) {
    return ReflectWith<NormalizedPlane>(out, plane);
}

} // namespace txmath::sse

#endif
