// The x86 set: the eight most used operations in scalar code scheduled for
// a pipelined floating-point unit. Each sum of four products is taken as two
// independent pairs, (p0 + p1) + (p2 + p3), so that both additions of a pair
// can be in flight at once; the products themselves are those of the plain
// variants, so results differ from them only in the rounding of the sums.
#include <cmath>

#include "mathlib/math_rules.h"
#include "mathlib/rsqrt_table.h"
#include "mathlib/variant_sets.h"

namespace txmath::x86 {
namespace {

float Sum4(float p0, float p1, float p2, float p3) {
    return (p0 + p1) + (p2 + p3);
}

// Row i of a × b into four locals, then stored: the row of `a` that it
// reads is the only one it overwrites.
void ProductRowByRow(D3DMATRIX* out, const D3DMATRIX* a, const D3DMATRIX* b) {
    for (int i = 0; i < 4; ++i) {
        const float a0 = a->m[i][0], a1 = a->m[i][1], a2 = a->m[i][2], a3 = a->m[i][3];
        float row[4];
        for (int j = 0; j < 4; ++j)
            row[j] = Sum4(a0 * b->m[0][j], a1 * b->m[1][j], a2 * b->m[2][j], a3 * b->m[3][j]);
        for (int j = 0; j < 4; ++j)
            out->m[i][j] = row[j];
    }
}

// Column j of a × b into four locals, then stored: the column of `b` that
// it reads is the only one it overwrites.
void ProductColumnByColumn(D3DMATRIX* out, const D3DMATRIX* a, const D3DMATRIX* b) {
    for (int j = 0; j < 4; ++j) {
        const float b0 = b->m[0][j], b1 = b->m[1][j], b2 = b->m[2][j], b3 = b->m[3][j];
        float column[4];
        for (int i = 0; i < 4; ++i)
            column[i] = Sum4(a->m[i][0] * b0, a->m[i][1] * b1, a->m[i][2] * b2, a->m[i][3] * b3);
        for (int i = 0; i < 4; ++i)
            out->m[i][j] = column[i];
    }
}

} // namespace

Vector4* Vec2Transform(Vector4* out, const Vector2* v, const D3DMATRIX* m) {
    const float x = v->x, y = v->y;
    const float r0 = (x * m->m[0][0] + y * m->m[1][0]) + m->m[3][0];
    const float r1 = (x * m->m[0][1] + y * m->m[1][1]) + m->m[3][1];
    const float r2 = (x * m->m[0][2] + y * m->m[1][2]) + m->m[3][2];
    const float r3 = (x * m->m[0][3] + y * m->m[1][3]) + m->m[3][3];
    *out = Vector4{r0, r1, r2, r3};
    return out;
}

Vector4* Vec3Transform(Vector4* out, const D3DVECTOR* v, const D3DMATRIX* m) {
    const float x = v->x, y = v->y, z = v->z;
    float r[4];
    for (int j = 0; j < 4; ++j)
        r[j] = (x * m->m[0][j] + y * m->m[1][j]) + (z * m->m[2][j] + m->m[3][j]);
    *out = Vector4{r[0], r[1], r[2], r[3]};
    return out;
}

Vector4* Vec4Transform(Vector4* out, const Vector4* v, const D3DMATRIX* m) {
    const float x = v->x, y = v->y, z = v->z, w = v->w;
    float r[4];
    for (int j = 0; j < 4; ++j)
        r[j] = Sum4(x * m->m[0][j], y * m->m[1][j], z * m->m[2][j], w * m->m[3][j]);
    *out = Vector4{r[0], r[1], r[2], r[3]};
    return out;
}

D3DMATRIX* MatrixMultiply(D3DMATRIX* out, const D3DMATRIX* m1, const D3DMATRIX* m2) {
    if (out == m1 && out == m2) {
        // Both operands are the output: the right one is kept aside, and the
        // rows are then overwritten in the order they are read.
        const D3DMATRIX right = *m2;
        ProductRowByRow(out, m1, &right);
    } else if (out == m2) {
        ProductColumnByColumn(out, m1, m2);
    } else {
        ProductRowByRow(out, m1, m2);
    }
    return out;
}

D3DMATRIX* MatrixMultiplyTranspose(D3DMATRIX* out, const D3DMATRIX* m1, const D3DMATRIX* m2) {
    // The transposed store scatters every row, so the product is kept aside.
    D3DMATRIX product;
    ProductRowByRow(&product, m1, m2);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            out->m[j][i] = product.m[i][j];
    return out;
}

Vector2* Vec2TransformNormal(Vector2* out, const Vector2* v, const D3DMATRIX* m) {
    const float x = v->x, y = v->y;
    const float r0 = x * m->m[0][0] + y * m->m[1][0];
    const float r1 = x * m->m[0][1] + y * m->m[1][1];
    *out = Vector2{r0, r1};
    return out;
}

D3DVECTOR* Vec3TransformNormal(D3DVECTOR* out, const D3DVECTOR* v, const D3DMATRIX* m) {
    const float x = v->x, y = v->y, z = v->z;
    float r[3];
    for (int j = 0; j < 3; ++j)
        r[j] = (x * m->m[0][j] + y * m->m[1][j]) + z * m->m[2][j];
    *out = D3DVECTOR{r[0], r[1], r[2]};
    return out;
}

D3DVECTOR* Vec3Normalize(D3DVECTOR* out, const D3DVECTOR* v) {
    const float x = v->x, y = v->y, z = v->z;
    const float s = (x * x + y * y) + z * z;
    if (s == 0.0f) {
        *out = D3DVECTOR{0.0f, 0.0f, 0.0f};
    } else if (std::fabs(s - 1.0f) <= kX86KeepUnitWithin) {
        *out = D3DVECTOR{x, y, z};
    } else {
        const float scale = TableRsqrt(s);
        *out = D3DVECTOR{x * scale, y * scale, z * scale};
    }
    return out;
}

} // namespace txmath::x86
