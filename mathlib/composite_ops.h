// Operations that are compositions of other operations, written once and
// run on the parts in `ops`: the dispatch table itself for the plain
// variants (so the parts are whatever variants are installed), the 3DNow!
// set's own complete table for its variants.
#pragma once

#include "mathlib/math_slots.h"

namespace txmath::composite {

D3DVECTOR* Vec3Project(const MathTable& ops, D3DVECTOR* out, const D3DVECTOR* v,
                       const D3DVIEWPORT8* viewport, const D3DMATRIX* projection,
                       const D3DMATRIX* view, const D3DMATRIX* world);
D3DVECTOR* Vec3Unproject(const MathTable& ops, D3DVECTOR* out, const D3DVECTOR* v,
                         const D3DVIEWPORT8* viewport, const D3DMATRIX* projection,
                         const D3DMATRIX* view, const D3DMATRIX* world);

D3DMATRIX* MatrixRotationYawPitchRoll(const MathTable& ops, D3DMATRIX* out, float yaw, float pitch,
                                      float roll);
D3DMATRIX* MatrixAffineTransformation(const MathTable& ops, D3DMATRIX* out, float scaling,
                                      const D3DVECTOR* rotationCentre, const Quaternion* rotation,
                                      const D3DVECTOR* translation);
D3DMATRIX* MatrixTransformation(const MathTable& ops, D3DMATRIX* out,
                                const D3DVECTOR* scalingCentre, const Quaternion* scalingRotation,
                                const D3DVECTOR* scaling, const D3DVECTOR* rotationCentre,
                                const Quaternion* rotation, const D3DVECTOR* translation);

Quaternion* QuaternionSquad(const MathTable& ops, Quaternion* out, const Quaternion* q1,
                            const Quaternion* a, const Quaternion* b, const Quaternion* c, float t);
Quaternion* QuaternionBaryCentric(const MathTable& ops, Quaternion* out, const Quaternion* q1,
                                  const Quaternion* q2, const Quaternion* q3, float f, float g);
Quaternion* QuaternionSquadSetup(const MathTable& ops, Quaternion* outA, Quaternion* outB,
                                 Quaternion* outC, const Quaternion* q0, const Quaternion* q1,
                                 const Quaternion* q2, const Quaternion* q3);

} // namespace txmath::composite
