// Plane operations of the math layer. A plane (a, b, c, d) holds the points
// with a·x + b·y + c·z + d = 0. Every operation writes its result through
// `out` and returns `out` (the line intersection may return null); `out` may
// be any of the inputs. All are reached through the math dispatch table
// (include/tx/math_dispatch.h).
#pragma once

#include "math_types.h"

// The plane through `point` with the normal `normal` (used as given).
TX_API Plane* TxPlaneFromPointNormal(Plane* out, const D3DVECTOR* point, const D3DVECTOR* normal);
// The plane through three points, with the normal (p2 − p1) × (p3 − p1)
// normalised by TxVec3Normalize's rule.
TX_API Plane* TxPlaneFromPoints(Plane* out, const D3DVECTOR* p1, const D3DVECTOR* p2, const D3DVECTOR* p3);
// Scales (a, b, c) to unit length and d by the same factor; copies a plane
// whose normal is already of unit length (within 2^-23 in its square) and
// gives all zero for a normal whose squared length is at most 1.1754944e-38.
TX_API Plane* TxPlaneNormalize(Plane* out, const Plane* plane);
// (a, b, c, d) × m. To move a plane with the points it holds, pass the
// inverse transpose of the points' transform.
TX_API Plane* TxPlaneTransform(Plane* out, const Plane* plane, const D3DMATRIX* m);
// Where the line through p1 and p2 meets the plane; null when the line is
// parallel to the plane (or the meeting point is not a finite distance away).
TX_API D3DVECTOR* TxPlaneIntersectLine(D3DVECTOR* out, const Plane* plane, const D3DVECTOR* p1,
                                const D3DVECTOR* p2);
