// The processor-specific variants that the slot table (math_slots.h) names,
// each declared with the type of its public operation. Internal.
#pragma once

#include "mathlib/math_slots.h"

#define TX_MATH_VARIANT(op) decltype(Tx##op) op;

// Scalar code scheduled for the x87-era pipeline: the eight most used
// operations (x86_set.cpp).
namespace txmath::x86 {
TX_MATH_VARIANT(Vec2Transform)
TX_MATH_VARIANT(Vec3Transform)
TX_MATH_VARIANT(Vec4Transform)
TX_MATH_VARIANT(MatrixMultiply)
TX_MATH_VARIANT(MatrixMultiplyTranspose)
TX_MATH_VARIANT(Vec2TransformNormal)
TX_MATH_VARIANT(Vec3TransformNormal)
TX_MATH_VARIANT(Vec3Normalize)
} // namespace txmath::x86

#if defined(__SSE2__)
#define TX_MATH_HAVE_SSE 1

// Packed single precision with SSE (sse_*.cpp); the SSE2 set shares these
// where it has no variant of its own.
namespace txmath::sse {
TX_MATH_VARIANT(Vec2Transform)
TX_MATH_VARIANT(Vec3Transform)
TX_MATH_VARIANT(Vec4Transform)
TX_MATH_VARIANT(MatrixMultiply)
TX_MATH_VARIANT(MatrixMultiplyTranspose)
TX_MATH_VARIANT(Vec2TransformNormal)
TX_MATH_VARIANT(Vec3TransformNormal)
TX_MATH_VARIANT(Vec3Normalize)
TX_MATH_VARIANT(Vec4Normalize)
TX_MATH_VARIANT(Vec2TransformCoord)
TX_MATH_VARIANT(Vec3TransformCoord)
TX_MATH_VARIANT(MatrixDeterminant)
TX_MATH_VARIANT(PlaneFromPoints)
TX_MATH_VARIANT(Vec4Cross)
TX_MATH_VARIANT(Vec2Hermite)
TX_MATH_VARIANT(MatrixInverse)
TX_MATH_VARIANT(QuaternionMultiply)
TX_MATH_VARIANT(QuaternionNormalize)
TX_MATH_VARIANT(PlaneNormalize)
TX_MATH_VARIANT(PlaneIntersectLine)
TX_MATH_VARIANT(QuaternionRotationMatrix)
TX_MATH_VARIANT(QuaternionRotationYawPitchRoll)
TX_MATH_VARIANT(MatrixShadow)
TX_MATH_VARIANT(MatrixReflect)
TX_MATH_VARIANT(QuaternionInverse)
TX_MATH_VARIANT(Vec2CatmullRom)
TX_MATH_VARIANT(Vec2BaryCentric)
TX_MATH_VARIANT(Vec3Hermite)
TX_MATH_VARIANT(Vec3CatmullRom)
TX_MATH_VARIANT(Vec3BaryCentric)
TX_MATH_VARIANT(Vec4Hermite)
TX_MATH_VARIANT(Vec4CatmullRom)
TX_MATH_VARIANT(Vec4BaryCentric)
} // namespace txmath::sse

// The SSE2 set's own variants (sse2_set.cpp).
namespace txmath::sse2 {
TX_MATH_VARIANT(Vec3Normalize)
TX_MATH_VARIANT(PlaneFromPoints)
TX_MATH_VARIANT(Vec4Cross)
TX_MATH_VARIANT(PlaneNormalize)
TX_MATH_VARIANT(QuaternionRotationMatrix)
TX_MATH_VARIANT(QuaternionRotationYawPitchRoll)
TX_MATH_VARIANT(MatrixShadow)
TX_MATH_VARIANT(MatrixReflect)
TX_MATH_VARIANT(MatrixRotationX)
TX_MATH_VARIANT(MatrixRotationY)
} // namespace txmath::sse2
#endif

// The 3DNow! set, every slot, in portable code that keeps the instruction
// set's semantics (amd3dnow_*.cpp).
namespace txmath::amd3dnow {
#define TX_MATH_3DNOW_VARIANT(slot, op, ...) TX_MATH_VARIANT(op)
TX_MATH_SLOT_TABLE(TX_MATH_3DNOW_VARIANT)
#undef TX_MATH_3DNOW_VARIANT
} // namespace txmath::amd3dnow

#undef TX_MATH_VARIANT
