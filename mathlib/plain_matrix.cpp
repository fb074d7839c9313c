// The plain variants of the matrix operations: scalar single-precision code
// that follows each formula term by term, from left to right. Operations
// built on other operations (the normalisations, the quaternion rotation,
// the products of the composed transformations) reach them through the
// dispatch table, as the look-at does.
#include <cmath>

#include "mathlib/composite_ops.h"
#include "mathlib/math_rules.h"
#include "mathlib/math_slots.h"
#include "mathlib/plain_scalar.h"

namespace txmath::plain {
namespace {

// Builds a matrix from its sixteen entries given row by row. Row 3 holds the translation, so a row
// vector [x y z 1] multiplied on the left picks it up.
D3DMATRIX Rows(float m00, float m01, float m02, float m03, float m10, float m11, float m12,
               float m13, float m20, float m21, float m22, float m23, float m30, float m31,
               float m32, float m33) {
    D3DMATRIX r;
    r.m[0][0] = m00, r.m[0][1] = m01, r.m[0][2] = m02, r.m[0][3] = m03;
    r.m[1][0] = m10, r.m[1][1] = m11, r.m[1][2] = m12, r.m[1][3] = m13;
    r.m[2][0] = m20, r.m[2][1] = m21, r.m[2][2] = m22, r.m[2][3] = m23;
    r.m[3][0] = m30, r.m[3][1] = m31, r.m[3][2] = m32, r.m[3][3] = m33;
    return r;
}

// Each entry r[i][j] is row i of a times column j of b. The result goes into a local matrix, so
// callers may pass the destination as an operand.
D3DMATRIX Product(const D3DMATRIX& a, const D3DMATRIX& b) {
    D3DMATRIX r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] +
                        a.m[i][3] * b.m[3][j];
    return r;
}

// Writes into a fresh matrix, so the source may be the caller's destination.
D3DMATRIX Transposed(const D3DMATRIX& a) {
    D3DMATRIX r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[j][i] = a.m[i][j];
    return r;
}

// The cofactors C[i][j] = (−1)^(i+j) × the minor without row i and column j,
// built from the 2×2 minors of rows 0-1 and of rows 2-3.
struct Cofactors {
    // c[i][j] is the cofactor of entry (i, j). MatrixInverse reads it as c[j][i] to form the
    // adjugate.
    float c[4][4];

    explicit Cofactors(const D3DMATRIX& a) {
        const auto& m = a.m;
        // The 2×2 minors of rows 2-3, one per pair of columns in the order (0,1), (0,2), (0,3),
        // (1,2), (1,3), (2,3). The t values below are the same minors for rows 0-1.
        const float s0 = m[2][0] * m[3][1] - m[2][1] * m[3][0];
        const float s1 = m[2][0] * m[3][2] - m[2][2] * m[3][0];
        const float s2 = m[2][0] * m[3][3] - m[2][3] * m[3][0];
        const float s3 = m[2][1] * m[3][2] - m[2][2] * m[3][1];
        const float s4 = m[2][1] * m[3][3] - m[2][3] * m[3][1];
        const float s5 = m[2][2] * m[3][3] - m[2][3] * m[3][2];
        const float t0 = m[0][0] * m[1][1] - m[0][1] * m[1][0];
        const float t1 = m[0][0] * m[1][2] - m[0][2] * m[1][0];
        const float t2 = m[0][0] * m[1][3] - m[0][3] * m[1][0];
        const float t3 = m[0][1] * m[1][2] - m[0][2] * m[1][1];
        const float t4 = m[0][1] * m[1][3] - m[0][3] * m[1][1];
        const float t5 = m[0][2] * m[1][3] - m[0][3] * m[1][2];

        // Cofactors in rows 0 and 1 expand row 1 (or row 0) against the rows 2-3 minors. Those in
        // rows 2 and 3 expand row 3 (or row 2) against the rows 0-1 minors. For example, c[0][0] =
        // m11·s5 − m12·s4 + m13·s3, the 3×3 determinant of rows 1-3 and columns 1-3.
        c[0][0] = m[1][1] * s5 - m[1][2] * s4 + m[1][3] * s3;
        c[0][1] = -(m[1][0] * s5 - m[1][2] * s2 + m[1][3] * s1);
        c[0][2] = m[1][0] * s4 - m[1][1] * s2 + m[1][3] * s0;
        c[0][3] = -(m[1][0] * s3 - m[1][1] * s1 + m[1][2] * s0);
        c[1][0] = -(m[0][1] * s5 - m[0][2] * s4 + m[0][3] * s3);
        c[1][1] = m[0][0] * s5 - m[0][2] * s2 + m[0][3] * s1;
        c[1][2] = -(m[0][0] * s4 - m[0][1] * s2 + m[0][3] * s0);
        c[1][3] = m[0][0] * s3 - m[0][1] * s1 + m[0][2] * s0;
        c[2][0] = m[3][1] * t5 - m[3][2] * t4 + m[3][3] * t3;
        c[2][1] = -(m[3][0] * t5 - m[3][2] * t2 + m[3][3] * t1);
        c[2][2] = m[3][0] * t4 - m[3][1] * t2 + m[3][3] * t0;
        c[2][3] = -(m[3][0] * t3 - m[3][1] * t1 + m[3][2] * t0);
        c[3][0] = -(m[2][1] * t5 - m[2][2] * t4 + m[2][3] * t3);
        c[3][1] = m[2][0] * t5 - m[2][2] * t2 + m[2][3] * t1;
        c[3][2] = -(m[2][0] * t4 - m[2][1] * t2 + m[2][3] * t0);
        c[3][3] = m[2][0] * t3 - m[2][1] * t1 + m[2][2] * t0;
    }

    // Expansion along row 0.
    float Determinant(const D3DMATRIX& a) const {
        // For the identity, only c[0][0] = 1 meets a non-zero entry, giving 1.
        return a.m[0][0] * c[0][0] + a.m[0][1] * c[0][1] + a.m[0][2] * c[0][2] +
               a.m[0][3] * c[0][3];
    }
};

} // namespace

D3DMATRIX* MatrixMultiply(D3DMATRIX* out, const D3DMATRIX* m1, const D3DMATRIX* m2) {
    // Computed aside so that out may be either operand, or both.
    *out = Product(*m1, *m2);
    return out;
}

// The whole product is formed before transposing, so out may alias m1 or m2.
D3DMATRIX* MatrixMultiplyTranspose(D3DMATRIX* out, const D3DMATRIX* m1, const D3DMATRIX* m2) {
    *out = Transposed(Product(*m1, *m2));
    return out;
}

D3DMATRIX* MatrixTranspose(D3DMATRIX* out, const D3DMATRIX* m) {
    *out = Transposed(*m);
    return out;
}

// All sixteen cofactors are built, though only row 0 is used here.
float MatrixDeterminant(const D3DMATRIX* m) {
    return Cofactors(*m).Determinant(*m);
}

// Inverse = adjugate / determinant, where the adjugate is the transposed cofactor matrix.
D3DMATRIX* MatrixInverse(D3DMATRIX* out, float* determinant, const D3DMATRIX* m) {
    const Cofactors cofactors(*m);
    const float det = cofactors.Determinant(*m);
    // The determinant is reported before the check, so the caller gets it even when the inverse
    // fails.
    if (determinant) *determinant = det;
    // A zero determinant gives an infinite scale, and so does one too small to invert in float
    // (1e-39 gives 1e39, which overflows). A NaN determinant gives NaN. In each case nullptr is
    // returned and out is left unwritten.
    const float scale = 1.0f / det;
    if (!std::isfinite(scale)) return nullptr;
    D3DMATRIX r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = scale * cofactors.c[j][i];
    *out = r;
    return out;
}

// A diagonal matrix with w kept at 1.
D3DMATRIX* MatrixScaling(D3DMATRIX* out, float sx, float sy, float sz) {
    *out = Rows(sx, 0, 0, 0, 0, sy, 0, 0, 0, 0, sz, 0, 0, 0, 0, 1);
    return out;
}

D3DMATRIX* MatrixTranslation(D3DMATRIX* out, float tx, float ty, float tz) {
    *out = Rows(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, tx, ty, tz, 1);
    return out;
}

// At angle π/2, s = 1 and c = 0, so row 1 becomes (0, 0, 1, 0) and the row vector (0, 1, 0, 1)
// maps to (0, 0, 1, 1).
D3DMATRIX* MatrixRotationX(D3DMATRIX* out, float angle) {
    const float s = Sin(angle), c = Cos(angle);
    *out = Rows(1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1);
    return out;
}

// The sine sits at (2,0) with −s at (0,2), the mirror of the X and Z layouts.
D3DMATRIX* MatrixRotationY(D3DMATRIX* out, float angle) {
    const float s = Sin(angle), c = Cos(angle);
    *out = Rows(c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1);
    return out;
}

D3DMATRIX* MatrixRotationZ(D3DMATRIX* out, float angle) {
    const float s = Sin(angle), c = Cos(angle);
    *out = Rows(c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    return out;
}

// The axis is normalised through the dispatch table, so a zero or near-zero axis gets whatever the
// installed Vec3Normalize variant gives. With t = 1 − cos, angle 0 gives c = 1, t = 0 and s = 0,
// which is the identity for any axis.
D3DMATRIX* MatrixRotationAxis(D3DMATRIX* out, const D3DVECTOR* axis, float angle) {
    D3DVECTOR n;
    txmath::gDispatch.Vec3Normalize(&n, axis);
    const float c = Cos(angle), s = Sin(angle), t = 1.0f - c;
    *out = Rows(t * n.x * n.x + c, t * n.x * n.y + s * n.z, t * n.x * n.z - s * n.y, 0,
                t * n.x * n.y - s * n.z, t * n.y * n.y + c, t * n.y * n.z + s * n.x, 0,
                t * n.x * n.z + s * n.y, t * n.y * n.z - s * n.x, t * n.z * n.z + c, 0, 0, 0, 0, 1);
    return out;
}

// The quaternion is used as given, without normalising it. The formula is a rotation only for a
// unit quaternion; (0,0,0,1) gives the identity.
D3DMATRIX* MatrixRotationQuaternion(D3DMATRIX* out, const Quaternion* q) {
    const float x = q->x, y = q->y, z = q->z, w = q->w;
    *out = Rows(1.0f - 2.0f * y * y - 2.0f * z * z, 2.0f * x * y + 2.0f * z * w,
                2.0f * x * z - 2.0f * y * w, 0, //
                2.0f * x * y - 2.0f * z * w, 1.0f - 2.0f * x * x - 2.0f * z * z,
                2.0f * y * z + 2.0f * x * w, 0, //
                2.0f * x * z + 2.0f * y * w, 2.0f * y * z - 2.0f * x * w,
                1.0f - 2.0f * x * x - 2.0f * y * y, 0, //
                0, 0, 0, 1);
    return out;
}

D3DMATRIX* MatrixRotationYawPitchRoll(D3DMATRIX* out, float yaw, float pitch, float roll) {
    // Passing gDispatch makes the inner operations use whichever variants are currently installed.
    return composite::MatrixRotationYawPitchRoll(gDispatch, out, yaw, pitch, roll);
}

D3DMATRIX* MatrixAffineTransformation(D3DMATRIX* out, float scaling,
                                      const D3DVECTOR* rotationCentre, const Quaternion* rotation,
                                      const D3DVECTOR* translation) {
    return composite::MatrixAffineTransformation(gDispatch, out, scaling, rotationCentre, rotation,
                                                 translation);
}

D3DMATRIX* MatrixTransformation(D3DMATRIX* out, const D3DVECTOR* scalingCentre,
                                const Quaternion* scalingRotation, const D3DVECTOR* scaling,
                                const D3DVECTOR* rotationCentre, const Quaternion* rotation,
                                const D3DVECTOR* translation) {
    return composite::MatrixTransformation(gDispatch, out, scalingCentre, scalingRotation, scaling,
                                           rotationCentre, rotation, translation);
}

// The plane is normalised through the table first. Entry (i, j) is d·δij − plane[i]·light[j], with
// d the 4-component dot of plane and light.
D3DMATRIX* MatrixShadow(D3DMATRIX* out, const Vector4* light, const Plane* plane) {
    Plane p;
    txmath::gDispatch.PlaneNormalize(&p, plane);
    const float d = p.a * light->x + p.b * light->y + p.c * light->z + p.d * light->w;
    const float planeAt[4] = {p.a, p.b, p.c, p.d};
    const float lightAt[4] = {light->x, light->y, light->z, light->w};
    D3DMATRIX r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = (i == j ? d : 0.0f) - lightAt[j] * planeAt[i];
    *out = r;
    return out;
}

// Upper 3×3 is I − 2nnᵀ and row 3 is −2d·n, using the normalised plane. For the plane (0,1,0,0),
// row 1 becomes (0,−1,0,0), so y changes sign.
D3DMATRIX* MatrixReflect(D3DMATRIX* out, const Plane* plane) {
    Plane p;
    txmath::gDispatch.PlaneNormalize(&p, plane);
    const float a = p.a, b = p.b, c = p.c, d = p.d;
    *out = Rows(1.0f - 2.0f * a * a, -2.0f * a * b, -2.0f * a * c, 0, //
                -2.0f * a * b, 1.0f - 2.0f * b * b, -2.0f * b * c, 0, //
                -2.0f * a * c, -2.0f * b * c, 1.0f - 2.0f * c * c, 0, //
                -2.0f * a * d, -2.0f * b * d, -2.0f * c * d, 1);
    return out;
}

} // namespace txmath::plain
