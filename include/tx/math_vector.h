// Vector operations of the math layer, for vectors of 2, 3 (D3DVECTOR) and 4
// floats. Every operation writes its result through `out` and returns `out`
// (the unprojection may return null); `out` may be any of the inputs. All
// are reached through the math dispatch table (include/tx/math_dispatch.h).
#pragma once

#include "math_types.h"

// (x, y, 0, 1) × m, (x, y, z, 1) × m and v × m.
TX_API Vector4* TxVec2Transform(Vector4* out, const Vector2* v, const D3DMATRIX* m);
TX_API Vector4* TxVec3Transform(Vector4* out, const D3DVECTOR* v, const D3DMATRIX* m);
TX_API Vector4* TxVec4Transform(Vector4* out, const Vector4* v, const D3DMATRIX* m);
// The point v × m brought back to w = 1: divided by w' unless w' is within
// 2^-23 of 1. w' = 0 gives infinities.
TX_API Vector2* TxVec2TransformCoord(Vector2* out, const Vector2* v, const D3DMATRIX* m);
TX_API D3DVECTOR* TxVec3TransformCoord(D3DVECTOR* out, const D3DVECTOR* v, const D3DMATRIX* m);
// The direction v × m: the translation row is left out.
TX_API Vector2* TxVec2TransformNormal(Vector2* out, const Vector2* v, const D3DMATRIX* m);
TX_API D3DVECTOR* TxVec3TransformNormal(D3DVECTOR* out, const D3DVECTOR* v, const D3DMATRIX* m);

// Scales to unit length. A vector whose squared length is within 2^-23 of 1
// is copied unchanged; one whose squared length is at most 1.1754944e-38 (the
// smallest normal float) becomes zero. Processor variants of the 3- and
// 4-component forms draw these two lines elsewhere (docs/mathlib.md).
TX_API Vector2* TxVec2Normalize(Vector2* out, const Vector2* v);
TX_API D3DVECTOR* TxVec3Normalize(D3DVECTOR* out, const D3DVECTOR* v);
TX_API Vector4* TxVec4Normalize(Vector4* out, const Vector4* v);

// The vector orthogonal to u, v and w: the signed 3×3 minors of the matrix
// with rows u, v, w.
TX_API Vector4* TxVec4Cross(Vector4* out, const Vector4* u, const Vector4* v, const Vector4* w);

// Hermite spline from p1 (tangent t1) to p2 (tangent t2) at s in 0 … 1.
TX_API Vector2* TxVec2Hermite(Vector2* out, const Vector2* p1, const Vector2* t1, const Vector2* p2,
                       const Vector2* t2, float s);
TX_API D3DVECTOR* TxVec3Hermite(D3DVECTOR* out, const D3DVECTOR* p1, const D3DVECTOR* t1,
                         const D3DVECTOR* p2, const D3DVECTOR* t2, float s);
TX_API Vector4* TxVec4Hermite(Vector4* out, const Vector4* p1, const Vector4* t1, const Vector4* p2,
                       const Vector4* t2, float s);
// Catmull-Rom spline through p1 (s = 0) and p2 (s = 1), shaped by p0 and p3.
TX_API Vector2* TxVec2CatmullRom(Vector2* out, const Vector2* p0, const Vector2* p1, const Vector2* p2,
                          const Vector2* p3, float s);
TX_API D3DVECTOR* TxVec3CatmullRom(D3DVECTOR* out, const D3DVECTOR* p0, const D3DVECTOR* p1,
                            const D3DVECTOR* p2, const D3DVECTOR* p3, float s);
TX_API Vector4* TxVec4CatmullRom(Vector4* out, const Vector4* p0, const Vector4* p1, const Vector4* p2,
                          const Vector4* p3, float s);
// p1 + f·(p2 − p1) + g·(p3 − p1).
TX_API Vector2* TxVec2BaryCentric(Vector2* out, const Vector2* p1, const Vector2* p2, const Vector2* p3,
                           float f, float g);
TX_API D3DVECTOR* TxVec3BaryCentric(D3DVECTOR* out, const D3DVECTOR* p1, const D3DVECTOR* p2,
                             const D3DVECTOR* p3, float f, float g);
TX_API Vector4* TxVec4BaryCentric(Vector4* out, const Vector4* p1, const Vector4* p2, const Vector4* p3,
                           float f, float g);

// Object space to the screen: v transformed by world × view × projection
// (null matrices left out) and divided by w, then mapped into the viewport
// when one is given.
TX_API D3DVECTOR* TxVec3Project(D3DVECTOR* out, const D3DVECTOR* v, const D3DVIEWPORT8* viewport,
                         const D3DMATRIX* projection, const D3DMATRIX* view,
                         const D3DMATRIX* world);
// The way back: the viewport mapping undone, then the inverse of
// world × view × projection. Returns null and leaves `out` as it was when
// that product cannot be inverted.
TX_API D3DVECTOR* TxVec3Unproject(D3DVECTOR* out, const D3DVECTOR* v, const D3DVIEWPORT8* viewport,
                           const D3DMATRIX* projection, const D3DMATRIX* view,
                           const D3DMATRIX* world);
