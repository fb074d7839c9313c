// Quaternion operations of the math layer. A quaternion is (x, y, z, w) with
// w the scalar part; rotations are unit quaternions. Every operation writes
// its result through its first argument and returns it (exceptions are said);
// outputs may be any of the inputs. All are reached through the math dispatch
// table (include/tx/math_dispatch.h).
#pragma once

#include "math_types.h"

// The rotation q1 followed by q2.
TX_API Quaternion* TxQuaternionMultiply(Quaternion* out, const Quaternion* q1, const Quaternion* q2);
// Scales to unit length: copied when the squared length is within 2^-23 of
// 1, zero when it is at most 1.1754944e-38 (processor variants differ, see
// docs/mathlib.md).
TX_API Quaternion* TxQuaternionNormalize(Quaternion* out, const Quaternion* q);
// (−x, −y, −z, w) / |q|²; all zero when |q|² ≤ 2^-63.
TX_API Quaternion* TxQuaternionInverse(Quaternion* out, const Quaternion* q);

// The rotation by `angle` radians about `axis` (normalised first).
TX_API Quaternion* TxQuaternionRotationAxis(Quaternion* out, const D3DVECTOR* axis, float angle);
// The rotation of the upper 3×3 part of a rotation matrix.
TX_API Quaternion* TxQuaternionRotationMatrix(Quaternion* out, const D3DMATRIX* m);
// Roll about Z, then pitch about X, then yaw about Y.
TX_API Quaternion* TxQuaternionRotationYawPitchRoll(Quaternion* out, float yaw, float pitch, float roll);
// Returns nothing. `axis` receives (x, y, z) / |q| and `angle` 2·acos(w);
// either may be null. A quaternion of squared length at most 1.1754944e-38
// gives the axis (1, 0, 0) and the angle 0.
TX_API void TxQuaternionToAxisAngle(const Quaternion* q, D3DVECTOR* axis, float* angle);

// Logarithm of a unit quaternion (w = 0 in the result), and exponential of a
// pure one (w ignored).
TX_API Quaternion* TxQuaternionLn(Quaternion* out, const Quaternion* q);
TX_API Quaternion* TxQuaternionExp(Quaternion* out, const Quaternion* q);

// Spherical interpolation from q1 (t = 0) to q2 (t = 1) along the shorter
// arc; nearly equal quaternions are interpolated linearly.
TX_API Quaternion* TxQuaternionSlerp(Quaternion* out, const Quaternion* q1, const Quaternion* q2, float t);
// Spherical quadrangle interpolation between q1 and c with the inner control
// points a and b (from TxQuaternionSquadSetup).
TX_API Quaternion* TxQuaternionSquad(Quaternion* out, const Quaternion* q1, const Quaternion* a,
                              const Quaternion* b, const Quaternion* c, float t);
// The control points for TxQuaternionSquad over the segment q1 → q2 of the
// sequence q0, q1, q2, q3, with the signs of q0, q2 and q3 chosen for the
// shorter arcs. Returns outA.
TX_API Quaternion* TxQuaternionSquadSetup(Quaternion* outA, Quaternion* outB, Quaternion* outC,
                                   const Quaternion* q0, const Quaternion* q1, const Quaternion* q2,
                                   const Quaternion* q3);
// Spherical barycentric interpolation: q1 at f = g = 0, q2 at f = 1, q3 at
// g = 1.
TX_API Quaternion* TxQuaternionBaryCentric(Quaternion* out, const Quaternion* q1, const Quaternion* q2,
                                    const Quaternion* q3, float f, float g);
