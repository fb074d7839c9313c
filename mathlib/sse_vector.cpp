// The SSE set's vector variants: one vector per register, the matrix rows
// as packed operands. Sums run in the plain variants' order, so most results
// carry the plain bits; the normalisations use the refined estimate of
// 1 / sqrt and the SSE rules for 3- and 4-vectors.
#include "mathlib/variant_sets.h"

#if TX_MATH_HAVE_SSE

#include "mathlib/sse_kernels.h"

namespace txmath::sse {
namespace {

// v × m with the given components splatted; absent ones are left out.
__m128 Transform2(__m128 v, const D3DMATRIX* m, bool translate) {
    __m128 r =
        _mm_add_ps(_mm_mul_ps(Splat<0>(v), LoadRow(m, 0)), _mm_mul_ps(Splat<1>(v), LoadRow(m, 1)));
    return translate ? _mm_add_ps(r, LoadRow(m, 3)) : r;
}

__m128 Transform3(__m128 v, const D3DMATRIX* m, bool translate) {
    __m128 r =
        _mm_add_ps(_mm_mul_ps(Splat<0>(v), LoadRow(m, 0)), _mm_mul_ps(Splat<1>(v), LoadRow(m, 1)));
    r = _mm_add_ps(r, _mm_mul_ps(Splat<2>(v), LoadRow(m, 2)));
    return translate ? _mm_add_ps(r, LoadRow(m, 3)) : r;
}

// (x′, y′, z′) brought back to w = 1 unless w′ is nearly 1 already.
__m128 DividedByW(__m128 r) {
    const float w = _mm_cvtss_f32(Splat<3>(r));
    if (NearlyEqual(w, 1.0f)) return r;
    return _mm_mul_ps(r, Splat<0>(_mm_div_ss(_mm_set_ss(1.0f), _mm_set_ss(w))));
}

// Rows of m1 × m2, all computed before the caller stores any.
void ProductRows(const D3DMATRIX* m1, const D3DMATRIX* m2, __m128 rows[4]) {
    const __m128 b0 = LoadRow(m2, 0), b1 = LoadRow(m2, 1), b2 = LoadRow(m2, 2), b3 = LoadRow(m2, 3);
    for (int i = 0; i < 4; ++i) {
        const __m128 a = LoadRow(m1, i);
        __m128 r = _mm_add_ps(_mm_mul_ps(Splat<0>(a), b0), _mm_mul_ps(Splat<1>(a), b1));
        r = _mm_add_ps(r, _mm_mul_ps(Splat<2>(a), b2));
        rows[i] = _mm_add_ps(r, _mm_mul_ps(Splat<3>(a), b3));
    }
}

// Hermite weights (h1, h2, h3, h4) and Catmull-Rom weights (c0, c1, c2, c3),
// each lane (k3·s³ − k2·s²) + k1 as the plain formulas group them.
__m128 Weights(float s, __m128 k3, __m128 k2, __m128 k1) {
    const __m128 s1 = _mm_set1_ps(s);
    const __m128 s2 = _mm_mul_ps(s1, s1);
    const __m128 s3 = _mm_mul_ps(s1, s2);
    return _mm_add_ps(_mm_sub_ps(_mm_mul_ps(k3, s3), _mm_mul_ps(k2, s2)), k1);
}

// w0·a + w1·b + w2·c + w3·d, summed from the left.
__m128 Blend4(__m128 w, __m128 a, __m128 b, __m128 c, __m128 d) {
    __m128 r = _mm_add_ps(_mm_mul_ps(Splat<0>(w), a), _mm_mul_ps(Splat<1>(w), b));
    r = _mm_add_ps(r, _mm_mul_ps(Splat<2>(w), c));
    return _mm_add_ps(r, _mm_mul_ps(Splat<3>(w), d));
}

template <class V>
V* Hermite(V* out, const V* p1, const V* t1, const V* p2, const V* t2, float s) {
    const __m128 w =
        Weights(s, _mm_setr_ps(2, 1, -2, 1), _mm_setr_ps(3, 2, -3, 1), _mm_setr_ps(1, s, 0, 0));
    Store(out, Blend4(w, Load(p1), Load(t1), Load(p2), Load(t2)));
    return out;
}

template <class V>
V* CatmullRom(V* out, const V* p0, const V* p1, const V* p2, const V* p3, float s) {
    const __m128 w =
        Weights(s, _mm_setr_ps(-1, 3, -3, 1), _mm_setr_ps(-2, 5, -4, 1), _mm_setr_ps(-s, 2, s, 0));
    Store(out, _mm_mul_ps(_mm_set1_ps(0.5f), Blend4(w, Load(p0), Load(p1), Load(p2), Load(p3))));
    return out;
}

template <class V>
V* BaryCentric(V* out, const V* p1, const V* p2, const V* p3, float f, float g) {
    const __m128 a = Load(p1);
    const __m128 r = _mm_add_ps(_mm_add_ps(a, _mm_mul_ps(_mm_set1_ps(f), _mm_sub_ps(Load(p2), a))),
                                _mm_mul_ps(_mm_set1_ps(g), _mm_sub_ps(Load(p3), a)));
    Store(out, r);
    return out;
}

} // namespace

Vector4* Vec2Transform(Vector4* out, const Vector2* v, const D3DMATRIX* m) {
    Store(out, Transform2(Load(v), m, true));
    return out;
}

Vector4* Vec3Transform(Vector4* out, const D3DVECTOR* v, const D3DMATRIX* m) {
    Store(out, Transform3(Load(v), m, true));
    return out;
}

Vector4* Vec4Transform(Vector4* out, const Vector4* v, const D3DMATRIX* m) {
    const __m128 a = Load(v);
    Store(out, TransformRows(Splat<0>(a), Splat<1>(a), Splat<2>(a), Splat<3>(a), m));
    return out;
}

Vector2* Vec2TransformCoord(Vector2* out, const Vector2* v, const D3DMATRIX* m) {
    Store(out, DividedByW(Transform2(Load(v), m, true)));
    return out;
}

D3DVECTOR* Vec3TransformCoord(D3DVECTOR* out, const D3DVECTOR* v, const D3DMATRIX* m) {
    Store(out, DividedByW(Transform3(Load(v), m, true)));
    return out;
}

Vector2* Vec2TransformNormal(Vector2* out, const Vector2* v, const D3DMATRIX* m) {
    Store(out, Transform2(Load(v), m, false));
    return out;
}

D3DVECTOR* Vec3TransformNormal(D3DVECTOR* out, const D3DVECTOR* v, const D3DMATRIX* m) {
    Store(out, Transform3(Load(v), m, false));
    return out;
}

D3DMATRIX* MatrixMultiply(D3DMATRIX* out, const D3DMATRIX* m1, const D3DMATRIX* m2) {
    // Every row of m2 is loaded before any row is stored, and row i of m1
    // is read before row i of the result is stored: out may be either
    // operand.
    const __m128 b0 = LoadRow(m2, 0), b1 = LoadRow(m2, 1), b2 = LoadRow(m2, 2), b3 = LoadRow(m2, 3);
    auto row = [&](int i) {
        const __m128 a = LoadRow(m1, i);
        __m128 r = _mm_add_ps(_mm_mul_ps(Splat<0>(a), b0), _mm_mul_ps(Splat<1>(a), b1));
        r = _mm_add_ps(r, _mm_mul_ps(Splat<2>(a), b2));
        StoreRow(out, i, _mm_add_ps(r, _mm_mul_ps(Splat<3>(a), b3)));
    };
    row(0);
    row(1);
    row(2);
    row(3);
    return out;
}

D3DMATRIX* MatrixMultiplyTranspose(D3DMATRIX* out, const D3DMATRIX* m1, const D3DMATRIX* m2) {
    __m128 rows[4];
    ProductRows(m1, m2, rows);
    _MM_TRANSPOSE4_PS(rows[0], rows[1], rows[2], rows[3]);
    for (int i = 0; i < 4; ++i)
        StoreRow(out, i, rows[i]);
    return out;
}

D3DVECTOR* Vec3Normalize(D3DVECTOR* out, const D3DVECTOR* v) {
    Store(out, NormalizedVec3(Load(v)));
    return out;
}

Vector4* Vec4Normalize(Vector4* out, const Vector4* v) {
    Store(out, NormalizedVec4(Load(v)));
    return out;
}

Quaternion* QuaternionNormalize(Quaternion* out, const Quaternion* q) {
    Store(out, NormalizedVec4(Load(q)));
    return out;
}

Vector4* Vec4Cross(Vector4* out, const Vector4* u, const Vector4* v, const Vector4* w) {
    Store(out, ExpandAlong(Load(u), MinorsOf(Load(v), Load(w)), PlusMinus()));
    return out;
}

Vector2* Vec2Hermite(Vector2* out, const Vector2* p1, const Vector2* t1, const Vector2* p2,
                     const Vector2* t2, float s) {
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

} // namespace txmath::sse

#endif
