// Compositions of the math operations, run on the parts of one variant set.
#include "mathlib/composite_ops.h"

#include <initializer_list>

#include "mathlib/math_rules.h"

namespace txmath::composite {
namespace {

D3DMATRIX Identity() {
    // Value-initialising zeroes all sixteen entries, so only the diagonal needs setting.
    D3DMATRIX m{};
    m.m[0][0] = m.m[1][1] = m.m[2][2] = m.m[3][3] = 1.0f;
    return m;
}

// world × view × projection without the null ones; false (and the identity)
// when all three are null.
bool CombinedTransform(const MathTable& ops, D3DMATRIX* m, const D3DMATRIX* projection,
                       const D3DMATRIX* view, const D3DMATRIX* world) {
    bool any = false;
    // Parts are folded in world, view, projection order, so m = world × view × projection. The
    // first present part is copied rather than multiplied. Example: with world null the result is
    // view × projection.
    for (const D3DMATRIX* part : {world, view, projection}) {
        if (part == nullptr) continue;
        if (any) {
            ops.MatrixMultiply(m, m, part);
        } else {
            *m = *part;
        }
        any = true;
    }
    // With no part at all the result is the identity and false, which lets Vec3Unproject skip
    // inverting it.
    if (!any) *m = Identity();
    return any;
}

void AddToTranslation(D3DMATRIX* m, const D3DVECTOR& v, float sign) {
    // Only the translation row changes. For an affine m this equals m followed by a move of
    // sign·v.
    m->m[3][0] += sign * v.x;
    m->m[3][1] += sign * v.y;
    m->m[3][2] += sign * v.z;
}

// Stores m, turned by `rotation` (when given) about `centre` (when given) and
// then moved by `translation` (when given): the last steps of both composed
// transformations.
D3DMATRIX* TurnMoveAndStore(const MathTable& ops, D3DMATRIX m, const D3DVECTOR* centre,
                            const Quaternion* rotation, const D3DVECTOR* translation,
                            D3DMATRIX* out) {
    if (rotation) {
        D3DMATRIX turn;
        ops.MatrixRotationQuaternion(&turn, rotation);
        // Shifting the centre to the origin before the turn and back after it makes the rotation
        // pivot on that centre; without a centre it pivots on the origin. The final translation
        // comes after the turn, so it is not rotated.
        if (centre) AddToTranslation(&m, *centre, -1.0f);
        ops.MatrixMultiply(&m, &m, &turn);
        if (centre) AddToTranslation(&m, *centre, 1.0f);
    }
    if (translation) AddToTranslation(&m, *translation, 1.0f);
    *out = m;
    return out;
}

float DistanceSquared(const Quaternion& a, const Quaternion& b, float sign) {
    // Sign 1 gives |a − b|², and sign −1 gives |a + b|², the distance from a to −b.
    const float x = a.x - sign * b.x, y = a.y - sign * b.y, z = a.z - sign * b.z,
                w = a.w - sign * b.w;
    return x * x + y * y + z * z + w * w;
}

// `q` negated when −q lies nearer to `reference` than q does.
Quaternion NearerSign(const Quaternion& reference, const Quaternion& q) {
    // q and −q are the same rotation, and choosing the nearer one keeps interpolation on the
    // shorter arc. On a tie q is kept, because the test is strict.
    if (DistanceSquared(reference, q, 1.0f) > DistanceSquared(reference, q, -1.0f))
        return Quaternion{-q.x, -q.y, -q.z, -q.w};
    return q;
}

// Mul(q, Exp(−0.25 × (Ln(Mul(Inv(q), before)) + Ln(Mul(Inv(q), after))))).
Quaternion InnerControlPoint(const MathTable& ops, const Quaternion& before, const Quaternion& q,
                             const Quaternion& after) {
    Quaternion inverse, toBefore, toAfter;
    ops.QuaternionInverse(&inverse, &q);
    // Both neighbours are expressed relative to q (inverse × neighbour) before their logarithms
    // are taken in place.
    ops.QuaternionMultiply(&toBefore, &inverse, &before);
    ops.QuaternionMultiply(&toAfter, &inverse, &after);
    ops.QuaternionLn(&toBefore, &toBefore);
    ops.QuaternionLn(&toAfter, &toAfter);
    // Each component is −(ln before + ln after) / 4. Its exponential, applied after q, gives the
    // control point.
    Quaternion e{-0.25f * (toBefore.x + toAfter.x), -0.25f * (toBefore.y + toAfter.y),
                 -0.25f * (toBefore.z + toAfter.z), -0.25f * (toBefore.w + toAfter.w)};
    ops.QuaternionExp(&e, &e);
    Quaternion result;
    ops.QuaternionMultiply(&result, &q, &e);
    return result;
}

} // namespace

D3DVECTOR* Vec3Project(const MathTable& ops, D3DVECTOR* out, const D3DVECTOR* v,
                       const D3DVIEWPORT8* viewport, const D3DMATRIX* projection,
                       const D3DMATRIX* view, const D3DMATRIX* world) {
    D3DMATRIX m;
    CombinedTransform(ops, &m, projection, view, world);
    D3DVECTOR p;
    // Results go to the local p, so out may be the same object as v. TransformCoord divides by w,
    // giving normalised coordinates.
    ops.Vec3TransformCoord(&p, v, &m);
    if (viewport) {
        const float width = static_cast<float>(viewport->Width);
        const float height = static_cast<float>(viewport->Height);
        // x maps −1..1 onto X..X + Width, y is flipped so that +1 lands on the top edge Y, and z
        // maps 0..1 onto MinZ..MaxZ. Example: X = 0, Width = 640 and p.x = 0 give 320. Without a
        // viewport the normalised coordinates are returned.
        p.x = static_cast<float>(viewport->X) + width * (p.x + 1.0f) * 0.5f;
        p.y = static_cast<float>(viewport->Y) + height * (1.0f - p.y) * 0.5f;
        p.z = viewport->MinZ + p.z * (viewport->MaxZ - viewport->MinZ);
    }
    *out = p;
    return out;
}

D3DVECTOR* Vec3Unproject(const MathTable& ops, D3DVECTOR* out, const D3DVECTOR* v,
                         const D3DVIEWPORT8* viewport, const D3DMATRIX* projection,
                         const D3DMATRIX* view, const D3DMATRIX* world) {
    D3DMATRIX m;
    // A product that cannot be inverted has no way back: nothing is written,
    // rather than a point computed from the uninverted product.
    if (CombinedTransform(ops, &m, projection, view, world) &&
        ops.MatrixInverse(&m, nullptr, &m) == nullptr)
        return nullptr;
    // The input is copied first, so out may alias v. The steps below undo those in Vec3Project.
    // Example: X = 0, Width = 640 and x = 320 give 0.
    D3DVECTOR p = *v;
    if (viewport) {
        const float width = static_cast<float>(viewport->Width);
        const float height = static_cast<float>(viewport->Height);
        p.x = 2.0f * (p.x - static_cast<float>(viewport->X)) / width - 1.0f;
        p.y = -(2.0f * (p.y - static_cast<float>(viewport->Y)) / height - 1.0f);
        p.z = (p.z - viewport->MinZ) / (viewport->MaxZ - viewport->MinZ);
    }
    ops.Vec3TransformCoord(out, &p, &m);
    return out;
}

D3DMATRIX* MatrixRotationYawPitchRoll(const MathTable& ops, D3DMATRIX* out, float yaw, float pitch,
                                      float roll) {
    Quaternion q;
    ops.QuaternionRotationYawPitchRoll(&q, yaw, pitch, roll);
    return ops.MatrixRotationQuaternion(out, &q);
}

D3DMATRIX* MatrixAffineTransformation(const MathTable& ops, D3DMATRIX* out, float scaling,
                                      const D3DVECTOR* rotationCentre, const Quaternion* rotation,
                                      const D3DVECTOR* translation) {
    D3DMATRIX m;
    ops.MatrixScaling(&m, scaling, scaling, scaling);
    return TurnMoveAndStore(ops, m, rotationCentre, rotation, translation, out);
}

D3DMATRIX* MatrixTransformation(const MathTable& ops, D3DMATRIX* out,
                                const D3DVECTOR* scalingCentre, const Quaternion* scalingRotation,
                                const D3DVECTOR* scaling, const D3DVECTOR* rotationCentre,
                                const Quaternion* rotation, const D3DVECTOR* translation) {
    // Without scaling, m stays the identity, and the scaling centre and scaling rotation have no
    // effect. With scaling but no scaling rotation, the scaling centre is ignored too.
    D3DMATRIX m = Identity();
    if (scaling) {
        D3DMATRIX scale;
        ops.MatrixScaling(&scale, scaling->x, scaling->y, scaling->z);
        if (scalingRotation) {
            // Scaling along the rotated axes: into the scaling frame, scale,
            // and back out, about the scaling centre.
            D3DMATRIX turn, turnBack;
            ops.MatrixRotationQuaternion(&turn, scalingRotation);
            // A rotation matrix is orthonormal, so its transpose is its inverse.
            ops.MatrixTranspose(&turnBack, &turn);
            if (scalingCentre) AddToTranslation(&m, *scalingCentre, -1.0f);
            ops.MatrixMultiply(&m, &m, &turnBack);
            ops.MatrixMultiply(&m, &m, &scale);
            ops.MatrixMultiply(&m, &m, &turn);
            if (scalingCentre) AddToTranslation(&m, *scalingCentre, 1.0f);
        } else {
            m = scale;
        }
    }
    return TurnMoveAndStore(ops, m, rotationCentre, rotation, translation, out);
}

Quaternion* QuaternionSquad(const MathTable& ops, Quaternion* out, const Quaternion* q1,
                            const Quaternion* a, const Quaternion* b, const Quaternion* c,
                            float t) {
    Quaternion outer, inner;
    ops.QuaternionSlerp(&outer, q1, c, t);
    ops.QuaternionSlerp(&inner, a, b, t);
    // The weight 2t(1 − t) is 0 at t = 0 and at t = 1, so the ends are q1 and c. It peaks at 0.5
    // when t = 0.5.
    return ops.QuaternionSlerp(out, &outer, &inner, 2.0f * t * (1.0f - t));
}

Quaternion* QuaternionBaryCentric(const MathTable& ops, Quaternion* out, const Quaternion* q1,
                                  const Quaternion* q2, const Quaternion* q3, float f, float g) {
    const float sum = f + g;
    // When f + g is near zero the result is q1 itself, which also avoids dividing g by that sum.
    // Example: f = g = 0.25 slerps towards q2 and towards q3 by 0.5 each, then goes halfway
    // between the two.
    if (NearlyEqual(sum, 0.0f)) {
        *out = *q1;
        return out;
    }
    Quaternion towards2, towards3;
    ops.QuaternionSlerp(&towards2, q1, q2, sum);
    ops.QuaternionSlerp(&towards3, q1, q3, sum);
    return ops.QuaternionSlerp(out, &towards2, &towards3, g / sum);
}

Quaternion* QuaternionSquadSetup(const MathTable& ops, Quaternion* outA, Quaternion* outB,
                                 Quaternion* outC, const Quaternion* q0, const Quaternion* q1,
                                 const Quaternion* q2, const Quaternion* q3) {
    // Each neighbour takes the sign that puts it on the shorter arc; q3 is
    // compared with q2 as q2 ends up.
    const Quaternion p1 = *q1;
    const Quaternion p0 = NearerSign(p1, *q0);
    const Quaternion p2 = NearerSign(p1, *q2);
    // p3's sign is chosen against the already adjusted p2, so the chain from q0 to q3 stays on
    // consistent arcs. outC receives that adjusted p2.
    const Quaternion p3 = NearerSign(p2, *q3);
    const Quaternion a = InnerControlPoint(ops, p0, p1, p2);
    const Quaternion b = InnerControlPoint(ops, p1, p2, p3);
    *outA = a;
    *outB = b;
    *outC = p2;
    // Only outA is returned; outB and outC are written through their pointers.
    return outA;
}

} // namespace txmath::composite
