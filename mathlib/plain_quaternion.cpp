// The plain variants of the quaternion operations. Those built on other
// operations (the rotation about an axis, the quadrangle and barycentric
// interpolations, the squad set-up) reach them through the dispatch table.
#include <algorithm>
#include <cmath>

#include "mathlib/composite_ops.h"
#include "mathlib/math_rules.h"
#include "mathlib/math_slots.h"
#include "mathlib/plain_scalar.h"

namespace txmath::plain {
namespace {

float Dot(const Quaternion& a, const Quaternion& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

} // namespace

Quaternion* QuaternionMultiply(Quaternion* out, const Quaternion* q1, const Quaternion* q2) {
    const Quaternion a = *q1, b = *q2;
    Quaternion r;
    r.x = b.w * a.x + b.x * a.w + b.y * a.z - b.z * a.y;
    r.y = b.w * a.y - b.x * a.z + a.w * b.y + a.x * b.z;
    r.z = b.w * a.z + b.x * a.y - a.x * b.y + a.w * b.z;
    r.w = b.w * a.w - a.x * b.x - b.y * a.y - a.z * b.z;
    *out = r;
    return out;
}

Quaternion* QuaternionInverse(Quaternion* out, const Quaternion* q) {
    const Quaternion a = *q;
    const float n = Dot(a, a);
    if (n <= kQuaternionInverseTiny) {
        *out = Quaternion{0.0f, 0.0f, 0.0f, 0.0f};
        return out;
    }
    Quaternion r{-a.x, -a.y, -a.z, a.w};
    if (!NearlyEqual(n, 1.0f)) {
        r.x /= n;
        r.y /= n;
        r.z /= n;
        r.w /= n;
    }
    *out = r;
    return out;
}

Quaternion* QuaternionRotationAxis(Quaternion* out, const D3DVECTOR* axis, float angle) {
    D3DVECTOR n;
    txmath::gDispatch.Vec3Normalize(&n, axis);
    const float half = angle * 0.5f;
    const float s = Sin(half);
    *out = Quaternion{n.x * s, n.y * s, n.z * s, Cos(half)};
    return out;
}

Quaternion* QuaternionRotationYawPitchRoll(Quaternion* out, float yaw, float pitch, float roll) {
    const float sy = Sin(yaw * 0.5f), cy = Cos(yaw * 0.5f);
    const float sp = Sin(pitch * 0.5f), cp = Cos(pitch * 0.5f);
    const float sr = Sin(roll * 0.5f), cr = Cos(roll * 0.5f);
    Quaternion r;
    r.x = cy * sp * cr + sy * cp * sr;
    r.y = sy * cp * cr - cy * sp * sr;
    r.z = cy * cp * sr - sy * sp * cr;
    r.w = cy * cp * cr + sy * sp * sr;
    *out = r;
    return out;
}

Quaternion* QuaternionRotationMatrix(Quaternion* out, const D3DMATRIX* matrix) {
    const auto& m = matrix->m;
    const float trace = m[0][0] + m[1][1] + m[2][2];
    float q[4]; // x, y, z, w
    if (trace > 0.0f) {
        const float w = std::sqrt(trace + 1.0f) / 2.0f;
        const float w4 = 4.0f * w;
        q[0] = (m[1][2] - m[2][1]) / w4;
        q[1] = (m[2][0] - m[0][2]) / w4;
        q[2] = (m[0][1] - m[1][0]) / w4;
        q[3] = w;
    } else {
        // The largest diagonal term decides which component is computed
        // from the diagonal; the others follow from the sums and differences
        // of mirrored terms. Ties go to the earlier term.
        int i = 0;
        if (m[1][1] > m[0][0]) i = 1;
        if (m[2][2] > m[i][i]) i = 2;
        const int j = (i + 1) % 3, k = (j + 1) % 3;
        const float qi = std::sqrt(m[i][i] - m[j][j] - m[k][k] + 1.0f) / 2.0f;
        const float qi4 = 4.0f * qi;
        q[i] = qi;
        q[j] = (m[i][j] + m[j][i]) / qi4;
        q[k] = (m[i][k] + m[k][i]) / qi4;
        q[3] = (m[j][k] - m[k][j]) / qi4;
    }
    *out = Quaternion{q[0], q[1], q[2], q[3]};
    return out;
}

void QuaternionToAxisAngle(const Quaternion* q, D3DVECTOR* axis, float* angle) {
    const Quaternion a = *q;
    const float n = Dot(a, a);
    if (Tiny(n)) {
        if (axis) *axis = D3DVECTOR{1.0f, 0.0f, 0.0f};
        if (angle) *angle = 0.0f;
        return;
    }
    const float length = std::sqrt(n);
    if (axis) *axis = D3DVECTOR{a.x / length, a.y / length, a.z / length};
    // A unit quaternion that rounding has left with w just past ±1 still
    // has an angle (0 or 2π), not NaN.
    if (angle) *angle = 2.0f * Acos(std::clamp(a.w, -1.0f, 1.0f));
}

Quaternion* QuaternionLn(Quaternion* out, const Quaternion* q) {
    const Quaternion a = *q;
    float k = 1.0f;
    if (a.w < 1.0f) {
        const float theta = Acos(a.w);
        const float s = Sin(theta);
        if (!NearlyEqual(s, 0.0f)) k = theta / s;
    }
    *out = Quaternion{k * a.x, k * a.y, k * a.z, 0.0f};
    return out;
}

Quaternion* QuaternionExp(Quaternion* out, const Quaternion* q) {
    const Quaternion a = *q;
    const float theta = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
    // sin θ / θ tends to 1 as θ goes to 0; elsewhere it is used as it is,
    // also where sin θ itself passes through 0 (θ = π, 2π, …).
    const float k = NearlyEqual(theta, 0.0f) ? 1.0f : Sin(theta) / theta;
    *out = Quaternion{a.x * k, a.y * k, a.z * k, Cos(theta)};
    return out;
}

Quaternion* QuaternionSlerp(Quaternion* out, const Quaternion* q1, const Quaternion* q2, float t) {
    const Quaternion a = *q1, b = *q2;
    const float c = Dot(a, b);
    // Through the shorter arc: q2 and −q2 are the same rotation.
    const float sign = c >= 0.0f ? 1.0f : -1.0f;
    const float cosine = sign * c;
    float k1 = 1.0f - t, k2 = t;
    if (1.0f - cosine > kNearlyEqual) {
        const float sine = std::sqrt(1.0f - cosine * cosine);
        // θ = atan2(sine, cosine), the angle of a point in the first
        // quadrant: the arc sine of the smaller coordinate or the arc cosine
        // of the larger, whichever is well conditioned (and no division).
        // These calls are most of the interpolation's cost: single
        // precision.
        const float theta = sine < cosine ? std::asin(sine) : std::acos(cosine);
        // The weight of the farther end as the formula gives it, that of the
        // nearer one from sin(θ − a)/sin θ = cos a − cos θ · sin a/sin θ, with
        // a the part of θ travelled from the nearer end: one sine and cosine
        // of one angle instead of two sines, and the ends come out exactly
        // (at t = 0 or 1, a is 0).
        const bool nearFirst = t <= 0.5f;
        const float part = (nearFirst ? t : 1.0f - t) * theta;
        const float farther = std::sin(part) / sine;
        const float nearer = std::cos(part) - cosine * farther;
        k1 = nearFirst ? nearer : farther;
        k2 = nearFirst ? farther : nearer;
    }
    k2 *= sign;
    *out = Quaternion{k1 * a.x + k2 * b.x, k1 * a.y + k2 * b.y, k1 * a.z + k2 * b.z,
                      k1 * a.w + k2 * b.w};
    return out;
}

Quaternion* QuaternionSquad(Quaternion* out, const Quaternion* q1, const Quaternion* a,
                            const Quaternion* b, const Quaternion* c, float t) {
    return composite::QuaternionSquad(gDispatch, out, q1, a, b, c, t);
}

Quaternion* QuaternionBaryCentric(Quaternion* out, const Quaternion* q1, const Quaternion* q2,
                                  const Quaternion* q3, float f, float g) {
    return composite::QuaternionBaryCentric(gDispatch, out, q1, q2, q3, f, g);
}

Quaternion* QuaternionSquadSetup(Quaternion* outA, Quaternion* outB, Quaternion* outC,
                                 const Quaternion* q0, const Quaternion* q1, const Quaternion* q2,
                                 const Quaternion* q3) {
    return composite::QuaternionSquadSetup(gDispatch, outA, outB, outC, q0, q1, q2, q3);
}

} // namespace txmath::plain
