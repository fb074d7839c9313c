// The 3DNow! set's plane and quaternion variants.
#include <algorithm>

#include "mathlib/amd3dnow_kernels.h"
#include "mathlib/composite_ops.h"
#include "mathlib/variant_sets.h"

namespace txmath::amd3dnow {
namespace {

const MathTable& ThisSet() {
    return VariantTable(VariantSet::k3dNow);
}

} // namespace

// d = −(point · normal), so a·x + b·y + c·z + d is 0 at the point; the normal is used as given and
// is not normalised.
Plane* PlaneFromPointNormal(Plane* out, const D3DVECTOR* point, const D3DVECTOR* normal) {
    const Pair n = Load(normal);
    const float d = -Dot3(Load(point), n);
    Store(out, Pair{n.xy, Mm{n.zw.lo, d}});
    return out;
}

Plane* PlaneFromPoints(Plane* out, const D3DVECTOR* p1, const D3DVECTOR* p2, const D3DVECTOR* p3) {
    const Pair a = Load(p1);
    // u = p1 − p2 and v = p1 − p3, so the normal is u × v, and the order of p1, p2 and p3 decides
    // which side it faces.
    const Pair u = Sub(a, Load(p2)), v = Sub(a, Load(p3));
    // (uy·vz − uz·vy, uz·vx − ux·vz) and ux·vy − uy·vx
    const Mm nxy = Pfsub(Pfmul(Mm{u.xy.hi, u.zw.lo}, Mm{v.zw.lo, v.xy.lo}),
                         Pfmul(Mm{u.zw.lo, u.xy.lo}, Mm{v.xy.hi, v.zw.lo}));
    const float nz = u.xy.lo * v.xy.hi - u.xy.hi * v.xy.lo;
    D3DVECTOR n{nxy.lo, nxy.hi, nz};
    Vec3Normalize(&n, &n);
    const Pair unit = Load(&n);
    // d comes from the unit normal and p1, so the stored (a, b, c) has unit length.
    Store(out, Pair{unit.xy, Mm{unit.zw.lo, -Dot3(unit, a)}});
    return out;
}

Plane* PlaneNormalize(Plane* out, const Plane* plane) {
    Store(out, NormalizedPlane(Load(plane)));
    return out;
}

Plane* PlaneTransform(Plane* out, const Plane* plane, const D3DMATRIX* m) {
    // The plane goes through m as a row vector, (a, b, c, d) × m, with m used as given.
    Store(out, Transform(plane->a, plane->b, plane->c, plane->d, m));
    return out;
}

D3DVECTOR* PlaneIntersectLine(D3DVECTOR* out, const Plane* plane, const D3DVECTOR* p1,
                              const D3DVECTOR* p2) {
    const Pair p = Load(plane), a = Load(p1), b = Load(p2);
    // With e = n · p1 and f = n · (p1 − p2), the point p1 + t·(p2 − p1) lies on the plane at t =
    // (e + d) / f. For example, the plane y = 0 with p1 = (0, 2, 0) and p2 = (0, −2, 0) gives e =
    // 2, f = 4, t = 0.5 and the point (0, 0, 0). t is not limited to 0..1, so points beyond the
    // two given ones are returned as well.
    const float e = Dot3(p, a);
    const float f = e - Dot3(p, b);
    if (f == 0.0f) return nullptr; // the line runs parallel to the plane
    const float t = (e + p.zw.hi) * Reciprocal(f);
    // A tiny but nonzero f can still make t infinite or NaN through the reciprocal, and that case
    // also returns nullptr.
    if (!std::isfinite(t)) return nullptr;
    Store(out, Add(a, Scale(Sub(b, a), t)));
    return out;
}

Quaternion* QuaternionMultiply(Quaternion* out, const Quaternion* q1, const Quaternion* q2) {
    // Both inputs are loaded before any store, so out may alias q1 or q2. The terms work out to
    // the Hamilton product q2·q1; for example, w = bw·aw − bx·ax − by·ay − bz·az.
    const Pair a = Load(q1), b = Load(q2);
    // Each half sums four signed products of one component of q2 with
    // components of q1 in the order the formula lists them.
    const Mm bw = Splat(b.zw.hi), bx = Splat(b.xy.lo), by = Splat(b.xy.hi), bz = Splat(b.zw.lo);
    // x, y: bw·(ax, ay) + bx·(aw, −az) + by·(az, aw) + bz·(−ay, ax)
    Mm front = Pfmul(bw, a.xy);
    front = Pfadd(front, Negate(Pfmul(bx, Mm{a.zw.hi, a.zw.lo}), false, true));
    front = Pfadd(front, Pfmul(by, Mm{a.zw.lo, a.zw.hi}));
    front = Pfadd(front, Negate(Pfmul(bz, Mm{a.xy.hi, a.xy.lo}), true, false));
    // z, w: bw·(az, aw) + bx·(ay, −ax) + by·(−ax, −ay) + bz·(aw, −az)
    Mm back = Pfmul(bw, a.zw);
    back = Pfadd(back, Negate(Pfmul(bx, Mm{a.xy.hi, a.xy.lo}), false, true));
    back = Pfadd(back, Negate(Pfmul(by, a.xy), true, true));
    back = Pfadd(back, Negate(Pfmul(bz, Mm{a.zw.hi, a.zw.lo}), false, true));
    Store(out, Pair{front, back});
    return out;
}

Quaternion* QuaternionNormalize(Quaternion* out, const Quaternion* q) {
    const Pair a = Load(q);
    // This rule rescales unless the square is tiny, so a quaternion already of unit length still
    // passes through the refined reciprocal square root.
    Store(out, NormalizedVector(a, Dot4(a, a)));
    return out;
}

Quaternion* QuaternionInverse(Quaternion* out, const Quaternion* q) {
    const Pair a = Load(q);
    const float n = Dot4(a, a);
    // At or below this bound the result is all zeros rather than a huge or infinite quaternion.
    if (n <= kQuaternionInverseTiny) {
        *out = Quaternion{0.0f, 0.0f, 0.0f, 0.0f};
        return out;
    }
    // This is the conjugate (−x, −y, −z, w); it is divided by |q|² unless that square already
    // equals 1 within the NearlyEqual tolerance.
    Pair r{Negate(a.xy, true, true), Negate(a.zw, true, false)};
    if (!NearlyEqual(n, 1.0f)) r = Scale(r, Reciprocal(n));
    Store(out, r);
    return out;
}

Quaternion* QuaternionRotationAxis(Quaternion* out, const D3DVECTOR* axis, float angle) {
    D3DVECTOR unit;
    Vec3Normalize(&unit, axis);
    // The angle is halved, so the result is (sin(angle/2)·unit, cos(angle/2)).
    const Mm sc = SinCos(angle * 0.5f);
    const Pair n = Scale(Load(&unit), sc.lo);
    Store(out, Pair{n.xy, Mm{n.zw.lo, sc.hi}});
    return out;
}

Quaternion* QuaternionRotationMatrix(Quaternion* out, const D3DMATRIX* matrix) {
    const auto& m = matrix->m;
    // The trace is summed as PFACC does it, (m00 + m11) + m22.
    const float trace = Pfacc(Pfacc(Mm{m[0][0], m[1][1]}, Mm{m[2][2], 0.0f}), Mm{0, 0}).lo;
    float q[4]; // x, y, z, w
    if (trace > 0.0f) {
        // For the identity, trace = 3 gives w = 1, k = 1/4 and x = y = z = 0.
        const float w = Sqrt(trace + 1.0f) * 0.5f;
        const float k = Reciprocal(4.0f * w);
        const Mm xy = Pfmul(Pfsub(Mm{m[1][2], m[2][0]}, Mm{m[2][1], m[0][2]}), Splat(k));
        q[0] = xy.lo, q[1] = xy.hi, q[2] = (m[0][1] - m[1][0]) * k, q[3] = w;
    } else {
        // i picks the largest diagonal entry, and a tie keeps the earlier index; j and k follow
        // cyclically, so i = 2 gives j = 0 and k = 1.
        int i = 0;
        if (m[1][1] > m[0][0]) i = 1;
        if (m[2][2] > m[i][i]) i = 2;
        const int j = (i + 1) % 3, k = (j + 1) % 3;
        const float qi = Sqrt(m[i][i] - m[j][j] - m[k][k] + 1.0f) * 0.5f;
        const float scale = Reciprocal(4.0f * qi);
        const Mm jk = Pfmul(Pfadd(Mm{m[i][j], m[i][k]}, Mm{m[j][i], m[k][i]}), Splat(scale));
        q[i] = qi, q[j] = jk.lo, q[k] = jk.hi, q[3] = (m[j][k] - m[k][j]) * scale;
    }
    *out = Quaternion{q[0], q[1], q[2], q[3]};
    return out;
}

Quaternion* QuaternionRotationYawPitchRoll(Quaternion* out, float yaw, float pitch, float roll) {
    // Each angle is halved before SinCos; lo holds the sine and hi the cosine.
    const Mm y = SinCos(yaw * 0.5f), p = SinCos(pitch * 0.5f), r = SinCos(roll * 0.5f);
    const float sy = y.lo, cy = y.hi, sp = p.lo, cp = p.hi, sr = r.lo, cr = r.hi;
    // (x, y): (cy·sp, sy·cp)·cr ± (sy·cp, cy·sp)·sr; (z, w): (cy·cp)·(sr, cr) ∓ (sy·sp)·(cr, sr)
    const Mm front = Pfadd(Pfmul(Pfmul(Mm{cy, sy}, Mm{sp, cp}), Splat(cr)),
                           Negate(Pfmul(Pfmul(Mm{sy, cy}, Mm{cp, sp}), Splat(sr)), false, true));
    const Mm back = Pfadd(Pfmul(Splat(cy * cp), Mm{sr, cr}),
                          Negate(Pfmul(Splat(sy * sp), Mm{cr, sr}), true, false));
    Store(out, Pair{front, back});
    return out;
}

void QuaternionToAxisAngle(const Quaternion* q, D3DVECTOR* axis, float* angle) {
    const Pair a = Load(q);
    const float n = Dot4(a, a);
    if (Tiny(n)) {
        if (axis) *axis = D3DVECTOR{1.0f, 0.0f, 0.0f};
        if (angle) *angle = 0.0f;
        return;
    }
    // The axis is (x, y, z) divided by the full length of q, not by sin(angle/2), so for a unit
    // quaternion it is shorter than 1 whenever w is not 0. The angle below uses the raw w.
    if (axis) Store(axis, Scale(Pair{a.xy, Mm{a.zw.lo, 0.0f}}, ReciprocalSqrt(n)));
    // w just past ±1 from rounding still has an angle (0 or 2π).
    if (angle) *angle = 2.0f * plain::Acos(std::clamp(a.zw.hi, -1.0f, 1.0f));
}

Quaternion* QuaternionLn(Quaternion* out, const Quaternion* q) {
    const Pair a = Load(q);
    float k = 1.0f;
    // For w ≥ 1, and for a NaN w, k stays 1. For example, (0, 0, 1, 0) has θ = π/2, sin θ = 1 and
    // k = π/2, which gives (0, 0, π/2, 0).
    if (a.zw.hi < 1.0f) {
        const float theta = plain::Acos(a.zw.hi);
        const float s = SinCos(theta).lo;
        if (!NearlyEqual(s, 0.0f)) k = theta * Reciprocal(s);
    }
    const Pair r = Scale(a, k);
    Store(out, Pair{r.xy, Mm{r.zw.lo, 0.0f}});
    return out;
}

Quaternion* QuaternionExp(Quaternion* out, const Quaternion* q) {
    // Only x, y and z of q are read. For example, (0, 0, π/2) gives θ = π/2 and k = 1/(π/2), so
    // the result is (0, 0, 1, 0), the input of QuaternionLn's example.
    const Pair v{Load(q).xy, Mm{q->z, 0.0f}};
    const float theta = Sqrt(Dot3(v, v));
    const Mm sc = SinCos(theta);
    // sin θ / θ tends to 1 as θ goes to 0, and is used as it is elsewhere.
    const float k = NearlyEqual(theta, 0.0f) ? 1.0f : sc.lo * Reciprocal(theta);
    const Pair r = Scale(v, k);
    Store(out, Pair{r.xy, Mm{r.zw.lo, sc.hi}});
    return out;
}

Quaternion* QuaternionSlerp(Quaternion* out, const Quaternion* q1, const Quaternion* q2, float t) {
    const Pair a = Load(q1), b = Load(q2);
    const float c = Dot4(a, b);
    // A negative dot flips the sign of q2's weight so that the path takes the shorter arc; the
    // sign is applied to k.hi after either branch.
    const float sign = c >= 0.0f ? 1.0f : -1.0f;
    const float cosine = sign * c;
    Mm k{1.0f - t, t};
    // Within kNearlyEqual of cos = 1 the sine is near zero, so the linear weights 1 − t and t are
    // kept.
    if (1.0f - cosine > kNearlyEqual) {
        const float sine = Sqrt(1.0f - cosine * cosine);
        const float theta = plain::Atan2(sine, cosine);
        const float inverse = Reciprocal(sine);
        // Otherwise the weights are sin((1 − t)θ)/sin θ and sin(tθ)/sin θ.
        k = Pfmul(Mm{SinCos(k.lo * theta).lo, SinCos(t * theta).lo}, Splat(inverse));
    }
    k.hi *= sign;
    Store(out, Add(Scale(a, k.lo), Scale(b, k.hi)));
    return out;
}

Quaternion* QuaternionSquad(Quaternion* out, const Quaternion* q1, const Quaternion* a,
                            const Quaternion* b, const Quaternion* c, float t) {
    // The composite is built from this set's own functions through its variant table.
    return composite::QuaternionSquad(ThisSet(), out, q1, a, b, c, t);
}

Quaternion* QuaternionBaryCentric(Quaternion* out, const Quaternion* q1, const Quaternion* q2,
                                  const Quaternion* q3, float f, float g) {
    return composite::QuaternionBaryCentric(ThisSet(), out, q1, q2, q3, f, g);
}

Quaternion* QuaternionSquadSetup(Quaternion* outA, Quaternion* outB, Quaternion* outC,
                                 const Quaternion* q0, const Quaternion* q1, const Quaternion* q2,
                                 const Quaternion* q3) {
    return composite::QuaternionSquadSetup(ThisSet(), outA, outB, outC, q0, q1, q2, q3);
}

} // namespace txmath::amd3dnow
