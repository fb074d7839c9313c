// The public entries of the dispatched math operations: each continues
// through its slot of the dispatch table with its own arguments.
#include "mathlib/math_slots.h"

// Vectors (include/tx/math_vector.h)

Vector4* TxVec2Transform(Vector4* out, const Vector2* v, const D3DMATRIX* m) {
    // Each entry reads its slot of gDispatch at call time. Until the sets are chosen, the slot
    // holds a stub that calls ChooseMathSets(1) and then calls the slot again with these
    // arguments. So the first call of any entry installs the variants for all of them.
    return txmath::gDispatch.Vec2Transform(out, v, m);
}

Vector4* TxVec3Transform(Vector4* out, const D3DVECTOR* v, const D3DMATRIX* m) {
    // In the 3DNow! variant the three components are treated as a point with w = 1, and the
    // Vector4 result keeps w undivided.
    return txmath::gDispatch.Vec3Transform(out, v, m);
}

Vector4* TxVec4Transform(Vector4* out, const Vector4* v, const D3DMATRIX* m) {
    return txmath::gDispatch.Vec4Transform(out, v, m);
}

Vector2* TxVec2TransformCoord(Vector2* out, const Vector2* v, const D3DMATRIX* m) {
    // Coord forms return the point divided by w. The 3DNow! variant skips the division when w is
    // already nearly 1.
    return txmath::gDispatch.Vec2TransformCoord(out, v, m);
}

D3DVECTOR* TxVec3TransformCoord(D3DVECTOR* out, const D3DVECTOR* v, const D3DMATRIX* m) {
    return txmath::gDispatch.Vec3TransformCoord(out, v, m);
}

Vector2* TxVec2TransformNormal(Vector2* out, const Vector2* v, const D3DMATRIX* m) {
    // In the 3DNow! variant, normal forms drop the translation row and the division.
    return txmath::gDispatch.Vec2TransformNormal(out, v, m);
}

D3DVECTOR* TxVec3TransformNormal(D3DVECTOR* out, const D3DVECTOR* v, const D3DMATRIX* m) {
    return txmath::gDispatch.Vec3TransformNormal(out, v, m);
}

Vector2* TxVec2Normalize(Vector2* out, const Vector2* v) {
    // After ChooseMathSets(0) the slots hold the plain table and stay there, because the stubs are
    // not put back. ResetMathDispatch brings the stubs back.
    return txmath::gDispatch.Vec2Normalize(out, v);
}

D3DVECTOR* TxVec3Normalize(D3DVECTOR* out, const D3DVECTOR* v) {
    return txmath::gDispatch.Vec3Normalize(out, v);
}

Vector4* TxVec4Normalize(Vector4* out, const Vector4* v) {
    return txmath::gDispatch.Vec4Normalize(out, v);
}

Vector4* TxVec4Cross(Vector4* out, const Vector4* u, const Vector4* v, const Vector4* w) {
    // Which variant runs depends on the chosen set: 3DNow!, SSE2 or SSE over the x86 set over the
    // plain table. An empty slot falls through to the layer below.
    return txmath::gDispatch.Vec4Cross(out, u, v, w);
}

Vector2* TxVec2Hermite(Vector2* out, const Vector2* p1, const Vector2* t1, const Vector2* p2,
                       const Vector2* t2, float s) {
    // With the 3DNow! weights, s = 0 returns p1 and s = 1 returns p2.
    return txmath::gDispatch.Vec2Hermite(out, p1, t1, p2, t2, s);
}

D3DVECTOR* TxVec3Hermite(D3DVECTOR* out, const D3DVECTOR* p1, const D3DVECTOR* t1,
                         const D3DVECTOR* p2, const D3DVECTOR* t2, float s) {
    return txmath::gDispatch.Vec3Hermite(out, p1, t1, p2, t2, s);
}

Vector4* TxVec4Hermite(Vector4* out, const Vector4* p1, const Vector4* t1, const Vector4* p2,
                       const Vector4* t2, float s) {
    return txmath::gDispatch.Vec4Hermite(out, p1, t1, p2, t2, s);
}

Vector2* TxVec2CatmullRom(Vector2* out, const Vector2* p0, const Vector2* p1, const Vector2* p2,
                          const Vector2* p3, float s) {
    // The 3DNow! curve passes through p1 at s = 0 and p2 at s = 1; p0 and p3 only shape it between
    // them.
    return txmath::gDispatch.Vec2CatmullRom(out, p0, p1, p2, p3, s);
}

D3DVECTOR* TxVec3CatmullRom(D3DVECTOR* out, const D3DVECTOR* p0, const D3DVECTOR* p1,
                            const D3DVECTOR* p2, const D3DVECTOR* p3, float s) {
    return txmath::gDispatch.Vec3CatmullRom(out, p0, p1, p2, p3, s);
}

Vector4* TxVec4CatmullRom(Vector4* out, const Vector4* p0, const Vector4* p1, const Vector4* p2,
                          const Vector4* p3, float s) {
    return txmath::gDispatch.Vec4CatmullRom(out, p0, p1, p2, p3, s);
}

Vector2* TxVec2BaryCentric(Vector2* out, const Vector2* p1, const Vector2* p2, const Vector2* p3,
                           float f, float g) {
    // f weighs p2 and g weighs p3 against p1, so f = g = 0 returns p1.
    return txmath::gDispatch.Vec2BaryCentric(out, p1, p2, p3, f, g);
}

D3DVECTOR* TxVec3BaryCentric(D3DVECTOR* out, const D3DVECTOR* p1, const D3DVECTOR* p2,
                             const D3DVECTOR* p3, float f, float g) {
    return txmath::gDispatch.Vec3BaryCentric(out, p1, p2, p3, f, g);
}

Vector4* TxVec4BaryCentric(Vector4* out, const Vector4* p1, const Vector4* p2, const Vector4* p3,
                           float f, float g) {
    return txmath::gDispatch.Vec4BaryCentric(out, p1, p2, p3, f, g);
}

D3DVECTOR* TxVec3Project(D3DVECTOR* out, const D3DVECTOR* v, const D3DVIEWPORT8* viewport,
                         const D3DMATRIX* projection, const D3DMATRIX* view,
                         const D3DMATRIX* world) {
    // The 3DNow! variant runs the composite projection over the 3DNow! table. It builds world ×
    // view × projection from whichever matrices are non-null.
    return txmath::gDispatch.Vec3Project(out, v, viewport, projection, view, world);
}

D3DVECTOR* TxVec3Unproject(D3DVECTOR* out, const D3DVECTOR* v, const D3DVIEWPORT8* viewport,
                           const D3DMATRIX* projection, const D3DMATRIX* view,
                           const D3DMATRIX* world) {
    // The composite unprojection returns null, leaving out unwritten, when the combined matrix
    // cannot be inverted.
    return txmath::gDispatch.Vec3Unproject(out, v, viewport, projection, view, world);
}

// Matrices (include/tx/math_matrix.h)

D3DMATRIX* TxMatrixMultiply(D3DMATRIX* out, const D3DMATRIX* m1, const D3DMATRIX* m2) {
    // The composite code calls this with out equal to m1, to multiply in place.
    return txmath::gDispatch.MatrixMultiply(out, m1, m2);
}

D3DMATRIX* TxMatrixMultiplyTranspose(D3DMATRIX* out, const D3DMATRIX* m1, const D3DMATRIX* m2) {
    return txmath::gDispatch.MatrixMultiplyTranspose(out, m1, m2);
}

D3DMATRIX* TxMatrixTranspose(D3DMATRIX* out, const D3DMATRIX* m) {
    return txmath::gDispatch.MatrixTranspose(out, m);
}

float TxMatrixDeterminant(const D3DMATRIX* m) {
    return txmath::gDispatch.MatrixDeterminant(m);
}

D3DMATRIX* TxMatrixInverse(D3DMATRIX* out, float* determinant, const D3DMATRIX* m) {
    // The composite code passes a null determinant pointer and out equal to m, and treats a null
    // result as failure.
    return txmath::gDispatch.MatrixInverse(out, determinant, m);
}

D3DMATRIX* TxMatrixScaling(D3DMATRIX* out, float sx, float sy, float sz) {
    return txmath::gDispatch.MatrixScaling(out, sx, sy, sz);
}

D3DMATRIX* TxMatrixTranslation(D3DMATRIX* out, float tx, float ty, float tz) {
    return txmath::gDispatch.MatrixTranslation(out, tx, ty, tz);
}

D3DMATRIX* TxMatrixRotationX(D3DMATRIX* out, float angle) {
    return txmath::gDispatch.MatrixRotationX(out, angle);
}

D3DMATRIX* TxMatrixRotationY(D3DMATRIX* out, float angle) {
    return txmath::gDispatch.MatrixRotationY(out, angle);
}

D3DMATRIX* TxMatrixRotationZ(D3DMATRIX* out, float angle) {
    return txmath::gDispatch.MatrixRotationZ(out, angle);
}

D3DMATRIX* TxMatrixRotationAxis(D3DMATRIX* out, const D3DVECTOR* axis, float angle) {
    return txmath::gDispatch.MatrixRotationAxis(out, axis, angle);
}

D3DMATRIX* TxMatrixRotationQuaternion(D3DMATRIX* out, const Quaternion* q) {
    // This is also the turn step of the composite affine and transformation builders and of the
    // yaw-pitch-roll matrix.
    return txmath::gDispatch.MatrixRotationQuaternion(out, q);
}

D3DMATRIX* TxMatrixRotationYawPitchRoll(D3DMATRIX* out, float yaw, float pitch, float roll) {
    // The composite code builds a quaternion from the three angles, then the matrix from that
    // quaternion.
    return txmath::gDispatch.MatrixRotationYawPitchRoll(out, yaw, pitch, roll);
}

D3DMATRIX* TxMatrixAffineTransformation(D3DMATRIX* out, float scaling,
                                        const D3DVECTOR* rotationCentre, const Quaternion* rotation,
                                        const D3DVECTOR* translation) {
    // In the composite code a null rotation skips the turn and its centre, and a null translation
    // skips the move.
    return txmath::gDispatch.MatrixAffineTransformation(out, scaling, rotationCentre, rotation,
                                                        translation);
}

D3DMATRIX* TxMatrixTransformation(D3DMATRIX* out, const D3DVECTOR* scalingCentre,
                                  const Quaternion* scalingRotation, const D3DVECTOR* scaling,
                                  const D3DVECTOR* rotationCentre, const Quaternion* rotation,
                                  const D3DVECTOR* translation) {
    // In the composite code the scaling centre and scaling rotation matter only when scaling is
    // non-null. With scaling but no scaling rotation, the centre is ignored.
    return txmath::gDispatch.MatrixTransformation(out, scalingCentre, scalingRotation, scaling,
                                                  rotationCentre, rotation, translation);
}

D3DMATRIX* TxMatrixShadow(D3DMATRIX* out, const Vector4* light, const Plane* plane) {
    return txmath::gDispatch.MatrixShadow(out, light, plane);
}

D3DMATRIX* TxMatrixReflect(D3DMATRIX* out, const Plane* plane) {
    return txmath::gDispatch.MatrixReflect(out, plane);
}

// Planes (include/tx/math_plane.h)

Plane* TxPlaneFromPointNormal(Plane* out, const D3DVECTOR* point, const D3DVECTOR* normal) {
    return txmath::gDispatch.PlaneFromPointNormal(out, point, normal);
}

Plane* TxPlaneFromPoints(Plane* out, const D3DVECTOR* p1, const D3DVECTOR* p2,
                         const D3DVECTOR* p3) {
    return txmath::gDispatch.PlaneFromPoints(out, p1, p2, p3);
}

Plane* TxPlaneNormalize(Plane* out, const Plane* plane) {
    return txmath::gDispatch.PlaneNormalize(out, plane);
}

Plane* TxPlaneTransform(Plane* out, const Plane* plane, const D3DMATRIX* m) {
    return txmath::gDispatch.PlaneTransform(out, plane, m);
}

D3DVECTOR* TxPlaneIntersectLine(D3DVECTOR* out, const Plane* plane, const D3DVECTOR* p1,
                                const D3DVECTOR* p2) {
    return txmath::gDispatch.PlaneIntersectLine(out, plane, p1, p2);
}

// Quaternions (include/tx/math_quaternion.h)

Quaternion* TxQuaternionMultiply(Quaternion* out, const Quaternion* q1, const Quaternion* q2) {
    return txmath::gDispatch.QuaternionMultiply(out, q1, q2);
}

Quaternion* TxQuaternionNormalize(Quaternion* out, const Quaternion* q) {
    return txmath::gDispatch.QuaternionNormalize(out, q);
}

Quaternion* TxQuaternionInverse(Quaternion* out, const Quaternion* q) {
    return txmath::gDispatch.QuaternionInverse(out, q);
}

Quaternion* TxQuaternionRotationAxis(Quaternion* out, const D3DVECTOR* axis, float angle) {
    return txmath::gDispatch.QuaternionRotationAxis(out, axis, angle);
}

Quaternion* TxQuaternionRotationMatrix(Quaternion* out, const D3DMATRIX* m) {
    return txmath::gDispatch.QuaternionRotationMatrix(out, m);
}

Quaternion* TxQuaternionRotationYawPitchRoll(Quaternion* out, float yaw, float pitch, float roll) {
    return txmath::gDispatch.QuaternionRotationYawPitchRoll(out, yaw, pitch, roll);
}

void TxQuaternionToAxisAngle(const Quaternion* q, D3DVECTOR* axis, float* angle) {
    // Unlike the other entries this returns nothing; both results go out through axis and angle.
    txmath::gDispatch.QuaternionToAxisAngle(q, axis, angle);
}

Quaternion* TxQuaternionLn(Quaternion* out, const Quaternion* q) {
    // The composite squad setup builds its control points from this, together with inverse,
    // multiply and Exp.
    return txmath::gDispatch.QuaternionLn(out, q);
}

Quaternion* TxQuaternionExp(Quaternion* out, const Quaternion* q) {
    return txmath::gDispatch.QuaternionExp(out, q);
}

Quaternion* TxQuaternionSlerp(Quaternion* out, const Quaternion* q1, const Quaternion* q2,
                              float t) {
    // Slerp is the building block of the composite squad and barycentric operations.
    return txmath::gDispatch.QuaternionSlerp(out, q1, q2, t);
}

Quaternion* TxQuaternionSquad(Quaternion* out, const Quaternion* q1, const Quaternion* a,
                              const Quaternion* b, const Quaternion* c, float t) {
    // The composite blend weight 2t(1 − t) makes t = 0 return q1 and t = 1 return c.
    return txmath::gDispatch.QuaternionSquad(out, q1, a, b, c, t);
}

Quaternion* TxQuaternionSquadSetup(Quaternion* outA, Quaternion* outB, Quaternion* outC,
                                   const Quaternion* q0, const Quaternion* q1, const Quaternion* q2,
                                   const Quaternion* q3) {
    // The composite setup flips q0, q2 and q3 onto the shorter arcs before building the control
    // points, and returns outA.
    return txmath::gDispatch.QuaternionSquadSetup(outA, outB, outC, q0, q1, q2, q3);
}

Quaternion* TxQuaternionBaryCentric(Quaternion* out, const Quaternion* q1, const Quaternion* q2,
                                    const Quaternion* q3, float f, float g) {
    // In the composite code, an f + g near zero returns a copy of q1.
    return txmath::gDispatch.QuaternionBaryCentric(out, q1, q2, q3, f, g);
}
