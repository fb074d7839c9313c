// The look-at and perspective matrices: plain functions outside the dispatch
// table, in single precision with a fixed order of operations.
#include "tx/math_matrix.h"

#include "mathlib/math_slots.h"
#include "mathlib/plain_scalar.h"
#include "tx/math_vector.h"

namespace txlib {

namespace {

D3DVECTOR Subtract(const D3DVECTOR& a, const D3DVECTOR& b) {
    return D3DVECTOR{a.x - b.x, a.y - b.y, a.z - b.z};
}

D3DVECTOR Cross(const D3DVECTOR& a, const D3DVECTOR& b) {
    return D3DVECTOR{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float Dot(const D3DVECTOR& a, const D3DVECTOR& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

void SetRows(D3DMATRIX* out, const float (&rows)[4][4]) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out->m[r][c] = rows[r][c];
}

} // namespace

} // namespace txlib

using namespace txlib;

D3DMATRIX* TxMatrixLookAtLH(D3DMATRIX* out, const D3DVECTOR* eye, const D3DVECTOR* at,
                            const D3DVECTOR* up) {
    // Normalised through the dispatch table, so the camera follows the
    // normalisation rule of the variant in use.
    D3DVECTOR z = Subtract(*at, *eye);
    txmath::gDispatch.Vec3Normalize(&z, &z);
    D3DVECTOR x = Cross(*up, z);
    txmath::gDispatch.Vec3Normalize(&x, &x);
    const D3DVECTOR y = Cross(z, x);
    const float rows[4][4] = {{x.x, y.x, z.x, 0},
                              {x.y, y.y, z.y, 0},
                              {x.z, y.z, z.z, 0},
                              {-Dot(x, *eye), -Dot(y, *eye), -Dot(z, *eye), 1}};
    SetRows(out, rows);
    return out;
}

D3DMATRIX* TxMatrixPerspectiveFovLH(D3DMATRIX* out, float fovY, float aspect, float zNear,
                                    float zFar) {
    const float half = fovY / 2.0f;
    const float yScale = txmath::plain::Cos(half) / txmath::plain::Sin(half);
    const float xScale = yScale / aspect;
    const float q = zFar / (zFar - zNear);
    const float rows[4][4] = {
        {xScale, 0, 0, 0}, {0, yScale, 0, 0}, {0, 0, q, 1}, {0, 0, -zNear * q, 0}};
    SetRows(out, rows);
    return out;
}
