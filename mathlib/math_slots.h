// The math dispatch table: its 57 slots in their fixed order, and which
// variant each processor set installs in each slot. Internal to the library
// and its tests.
#pragma once

#include "tx/math_dispatch.h"
#include "tx/math_matrix.h"
#include "tx/math_plane.h"
#include "tx/math_quaternion.h"
#include "tx/math_vector.h"

// One row per slot, in slot order: ROW(slot, operation, x86, SSE, SSE2,
// 3DNow!). A set column names the set whose variant that set installs (the
// SSE2 set installs the SSE variants where it has none of its own), or NONE
// when the set leaves the slot as the sets before it left it. Every slot's
// plain variant is txmath::plain::<operation>.
// clang-format off
#define TX_MATH_SLOT_TABLE(ROW)                                                 \
    ROW( 0, Vec2Transform,                X86,  SSE,  SSE,  N3D)                \
    ROW( 1, Vec3Transform,                X86,  SSE,  SSE,  N3D)                \
    ROW( 2, Vec4Transform,                X86,  SSE,  SSE,  N3D)                \
    ROW( 3, MatrixMultiply,               X86,  SSE,  SSE,  N3D)                \
    ROW( 4, MatrixMultiplyTranspose,      X86,  SSE,  SSE,  N3D)                \
    ROW( 5, Vec2TransformNormal,          X86,  SSE,  SSE,  N3D)                \
    ROW( 6, Vec3TransformNormal,          X86,  SSE,  SSE,  N3D)                \
    ROW( 7, Vec3Normalize,                X86,  SSE,  SSE2, N3D)                \
    ROW( 8, Vec4Normalize,                NONE, SSE,  SSE,  N3D)                \
    ROW( 9, Vec2TransformCoord,           NONE, SSE,  SSE,  N3D)                \
    ROW(10, Vec3TransformCoord,           NONE, SSE,  SSE,  N3D)                \
    ROW(11, MatrixDeterminant,            NONE, SSE,  SSE,  N3D)                \
    ROW(12, PlaneFromPointNormal,         NONE, NONE, NONE, N3D)                \
    ROW(13, PlaneFromPoints,              NONE, SSE,  SSE2, N3D)                \
    ROW(14, Vec3Project,                  NONE, NONE, NONE, N3D)                \
    ROW(15, Vec3Unproject,                NONE, NONE, NONE, N3D)                \
    ROW(16, Vec4Cross,                    NONE, SSE,  SSE2, N3D)                \
    ROW(17, Vec2Hermite,                  NONE, SSE,  SSE,  N3D)                \
    ROW(18, MatrixInverse,                NONE, SSE,  SSE,  N3D)                \
    ROW(19, QuaternionMultiply,           NONE, SSE,  SSE,  N3D)                \
    ROW(20, QuaternionNormalize,          NONE, SSE,  SSE,  N3D)                \
    ROW(21, PlaneNormalize,               NONE, SSE,  SSE2, N3D)                \
    ROW(22, PlaneIntersectLine,           NONE, SSE,  SSE,  N3D)                \
    ROW(23, QuaternionToAxisAngle,        NONE, NONE, NONE, N3D)                \
    ROW(24, QuaternionRotationMatrix,     NONE, SSE,  SSE2, N3D)                \
    ROW(25, QuaternionRotationYawPitchRoll, NONE, SSE, SSE2, N3D)               \
    ROW(26, MatrixTranslation,            NONE, NONE, NONE, N3D)                \
    ROW(27, MatrixShadow,                 NONE, SSE,  SSE2, N3D)                \
    ROW(28, MatrixReflect,                NONE, SSE,  SSE2, N3D)                \
    ROW(29, QuaternionRotationAxis,       NONE, NONE, NONE, N3D)                \
    ROW(30, MatrixRotationX,              NONE, NONE, SSE2, N3D)                \
    ROW(31, MatrixRotationY,              NONE, NONE, SSE2, N3D)                \
    ROW(32, MatrixRotationZ,              NONE, NONE, NONE, N3D)                \
    ROW(33, MatrixScaling,                NONE, NONE, NONE, N3D)                \
    ROW(34, PlaneTransform,               NONE, NONE, NONE, N3D)                \
    ROW(35, QuaternionSlerp,              NONE, NONE, NONE, N3D)                \
    ROW(36, QuaternionBaryCentric,        NONE, NONE, NONE, N3D)                \
    ROW(37, MatrixTranspose,              NONE, NONE, NONE, N3D)                \
    ROW(38, MatrixRotationQuaternion,     NONE, NONE, NONE, N3D)                \
    ROW(39, MatrixTransformation,         NONE, NONE, NONE, N3D)                \
    ROW(40, MatrixRotationYawPitchRoll,   NONE, NONE, NONE, N3D)                \
    ROW(41, MatrixAffineTransformation,   NONE, NONE, NONE, N3D)                \
    ROW(42, MatrixRotationAxis,           NONE, NONE, NONE, N3D)                \
    ROW(43, QuaternionSquad,              NONE, NONE, NONE, N3D)                \
    ROW(44, QuaternionInverse,            NONE, SSE,  NONE, N3D)                \
    ROW(45, QuaternionSquadSetup,         NONE, NONE, NONE, N3D)                \
    ROW(46, Vec2Normalize,                NONE, NONE, NONE, N3D)                \
    ROW(47, Vec2CatmullRom,               NONE, SSE,  SSE,  N3D)                \
    ROW(48, Vec2BaryCentric,              NONE, SSE,  SSE,  N3D)                \
    ROW(49, Vec3Hermite,                  NONE, SSE,  SSE,  N3D)                \
    ROW(50, Vec3CatmullRom,               NONE, SSE,  SSE,  N3D)                \
    ROW(51, Vec3BaryCentric,              NONE, SSE,  SSE,  N3D)                \
    ROW(52, Vec4Hermite,                  NONE, SSE,  SSE,  N3D)                \
    ROW(53, Vec4CatmullRom,               NONE, SSE,  SSE,  N3D)                \
    ROW(54, Vec4BaryCentric,              NONE, SSE,  SSE,  N3D)                \
    ROW(55, QuaternionLn,                 NONE, NONE, NONE, N3D)                \
    ROW(56, QuaternionExp,                NONE, NONE, NONE, N3D)
// clang-format on

namespace txmath {

// Slot numbers, in the table's order.
enum MathSlot : int {
#define TX_MATH_SLOT_ENUM(slot, op, ...) kSlot##op,
    TX_MATH_SLOT_TABLE(TX_MATH_SLOT_ENUM)
#undef TX_MATH_SLOT_ENUM
        kSlotCount
};
static_assert(kSlotCount == 57, "the math dispatch table has 57 slots");
#define TX_MATH_SLOT_ORDER(slot, op, ...)                                                          \
    static_assert(kSlot##op == (slot), "slot " #slot " (" #op ") is out of order");
TX_MATH_SLOT_TABLE(TX_MATH_SLOT_ORDER)
#undef TX_MATH_SLOT_ORDER

// One entry per slot, typed as the public operation of that slot.
struct MathTable {
#define TX_MATH_SLOT_MEMBER(slot, op, ...) decltype(&Tx##op) op;
    TX_MATH_SLOT_TABLE(TX_MATH_SLOT_MEMBER)
#undef TX_MATH_SLOT_MEMBER
};

// The dispatch table itself; the public entries jump through it. Hidden
// from other modules, so that an entry is a single jump through it even in
// position-independent code.
extern __attribute__((visibility("hidden"))) MathTable gDispatch;

// The plain variants, declared from the public operations' own types.
namespace plain {
#define TX_MATH_PLAIN_VARIANT(slot, op, ...) decltype(Tx##op) op;
TX_MATH_SLOT_TABLE(TX_MATH_PLAIN_VARIANT)
#undef TX_MATH_PLAIN_VARIANT
} // namespace plain

// Optimisation levels reported by TxCpuOptimizations.
constexpr int kLevelNotChosen = 0xFFFF;
constexpr int kLevelPlain = 0;
constexpr int kLevel3dNow = 1;
constexpr int kLevelSse2 = 2;
constexpr int kLevelSse = 3;

enum class VariantSet { kPlain, kX86, kSse, kSse2, k3dNow };

// Every slot's plain variant.
const MathTable& PlainTable();
// What a set installs: its column of the slot table, null where the set
// leaves the slot alone (and everywhere for a set this build cannot run).
const MathTable& VariantTable(VariantSet set);

// `base` with a set installed over it: the set's variants in the slots its
// column marks, the rest as in `base`.
MathTable Overlaid(const MathTable& base, const MathTable& set);

// A slot's entry as an untyped code address, for comparing tables.
using AnyEntry = void (*)();
AnyEntry SlotEntry(const MathTable& table, int slot);
// True when the slot holds its initialising stub.
bool SlotHoldsStub(int slot);

// What TxCpuOptimizations does, for the library's own callers: 0 puts the
// plain variants in every slot; otherwise the sets of this processor are
// installed on the first call, and every call returns the level chosen.
int ChooseMathSets(int enable);

// For tests: the initialising stubs back in every slot and the level back
// to "not chosen", as at process start.
void ResetMathDispatch();

} // namespace txmath
