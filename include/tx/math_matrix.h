// Matrix operations of the math layer. Matrices are row-major and vectors are
// rows multiplied on the left, so a translation lies in row 3. Every
// operation writes its result into `out` and returns `out` (exceptions are
// said); `out` may be any of the inputs. Angles are in radians.
//
// All but the look-at and the perspective are reached through the math
// dispatch table (include/tx/math_dispatch.h): the variant that runs depends on
// the processor, and variants may differ in the lowest bits.
#pragma once

#include "math_types.h"

// out = m1 × m2.
TX_API D3DMATRIX* TxMatrixMultiply(D3DMATRIX* out, const D3DMATRIX* m1, const D3DMATRIX* m2);
// out = transpose(m1 × m2).
TX_API D3DMATRIX* TxMatrixMultiplyTranspose(D3DMATRIX* out, const D3DMATRIX* m1, const D3DMATRIX* m2);
// out = transpose(m).
TX_API D3DMATRIX* TxMatrixTranspose(D3DMATRIX* out, const D3DMATRIX* m);

// The determinant, by cofactor expansion along row 0.
TX_API float TxMatrixDeterminant(const D3DMATRIX* m);
// out = adjugate(m) / determinant. `determinant`, when not null, receives the
// determinant even when the matrix cannot be inverted; then (1 / determinant
// not finite) the result is null and `out` is left as it was.
TX_API D3DMATRIX* TxMatrixInverse(D3DMATRIX* out, float* determinant, const D3DMATRIX* m);

// Scaling by sx, sy, sz along the axes; the translation by (tx, ty, tz).
TX_API D3DMATRIX* TxMatrixScaling(D3DMATRIX* out, float sx, float sy, float sz);
TX_API D3DMATRIX* TxMatrixTranslation(D3DMATRIX* out, float tx, float ty, float tz);

// The rotation by `angle` about the X, Y or Z axis.
TX_API D3DMATRIX* TxMatrixRotationX(D3DMATRIX* out, float angle);
TX_API D3DMATRIX* TxMatrixRotationY(D3DMATRIX* out, float angle);
TX_API D3DMATRIX* TxMatrixRotationZ(D3DMATRIX* out, float angle);
// Rotation about an axis through the origin; the axis is normalised first.
TX_API D3DMATRIX* TxMatrixRotationAxis(D3DMATRIX* out, const D3DVECTOR* axis, float angle);
// The rotation of a unit quaternion.
TX_API D3DMATRIX* TxMatrixRotationQuaternion(D3DMATRIX* out, const Quaternion* q);
// Roll about Z, then pitch about X, then yaw about Y.
TX_API D3DMATRIX* TxMatrixRotationYawPitchRoll(D3DMATRIX* out, float yaw, float pitch, float roll);

// Uniform scaling, then the rotation (about `rotationCentre` when given),
// then the translation. Null rotation, centre or translation are left out.
TX_API D3DMATRIX* TxMatrixAffineTransformation(D3DMATRIX* out, float scaling,
                                        const D3DVECTOR* rotationCentre, const Quaternion* rotation,
                                        const D3DVECTOR* translation);
// Scaling along the axes of `scalingRotation` about `scalingCentre`, then
// `rotation` about `rotationCentre`, then `translation`. Any argument may be
// null: without `scaling` there is no scaling (and its centre and rotation
// are ignored); without `scalingRotation` the scaling is along the main axes
// and its centre is not used.
TX_API D3DMATRIX* TxMatrixTransformation(D3DMATRIX* out, const D3DVECTOR* scalingCentre,
                                  const Quaternion* scalingRotation, const D3DVECTOR* scaling,
                                  const D3DVECTOR* rotationCentre, const Quaternion* rotation,
                                  const D3DVECTOR* translation);

// Flattens geometry onto `plane` as seen from `light` (w = 0 for a
// directional light, 1 for a point light). The plane is normalised first.
TX_API D3DMATRIX* TxMatrixShadow(D3DMATRIX* out, const Vector4* light, const Plane* plane);
// Mirrors in `plane`, which is normalised first.
TX_API D3DMATRIX* TxMatrixReflect(D3DMATRIX* out, const Plane* plane);

// Left-handed view from `eye` towards `at`, with `up` giving the vertical.
// Not dispatched; it normalises through TxVec3Normalize, so that operation's
// variant applies.
TX_API D3DMATRIX* TxMatrixLookAtLH(D3DMATRIX* out, const D3DVECTOR* eye, const D3DVECTOR* at,
                            const D3DVECTOR* up);
// Left-handed perspective projection mapping zNear to depth 0 and zFar to 1.
// Not dispatched.
TX_API D3DMATRIX* TxMatrixPerspectiveFovLH(D3DMATRIX* out, float fovY, float aspect, float zNear,
                                    float zFar);
