// The filters' and converters' slot table: the processor-specific routines
// of the blit engine, their slots in a fixed order, and which vector set has
// a variant of each (mathlib/vector_sets.h has the pattern, the codecs' table
// codec/codec_slots.h the same shape). A slot whose plain column is NONE is
// a shortcut that only a set has: where no set installed it, the slot is
// null and the blit goes through the codecs.
#pragma once

#include "blit/box_filter.h"
#include "blit/packed_convert_rows.h"
#include "codec/slot_columns.h"

namespace txlib {

struct RgbShifts;

namespace blitslots {

// Slot types, by the operation's name.
// The box filter's routine of A8R8G8B8 or X8R8G8B8 (`format`).
using BoxAverage32 = BoxPackedRoutine(D3DFORMAT format);
// Row `row` of `pairs` pairs of whole DXT1 blocks from block `block` on into
// a 4-byte format, each block's four stored colours at `palette`.
using Dxt1PairsRow4 = void(BYTE* out, const BYTE* palette, const DWORD* indices, UINT64 block,
                           UINT pairs, UINT row);
// The largest multiple of eight of `width` 32-bit RGB pixels to UYVY or YUY2
// pairs; returns how many pixels it did.
using RgbToYuvEights = UINT64(const BYTE* from, BYTE* to, UINT64 width, const RgbShifts& shifts,
                              UINT lumaShift, UINT chromaShift);
// The vector row loops of a packed conversion, by the pixels' sizes in bytes
// (null for sizes a loop does not take).
using PackedByteMove = packedrows::RowFunction(UINT sourceBytes, UINT destBytes);
using PackedArithmetic16 = packedrows::RowFunction(UINT sourceBytes, UINT destBytes, bool wide);
using PackedArithmetic32 = packedrows::RowFunction(UINT sourceBytes, UINT destBytes, bool wide);

} // namespace blitslots

// One row per slot, in slot order: ROW(slot, operation, PLAIN, MMX, SSE2,
// AVX2), as in the codecs' table.
// clang-format off
#define TX_BLIT_SLOT_TABLE(ROW)                                                 \
    ROW(0, BoxAverage32,       PLAIN, MMX,  NONE, NONE)                         \
    ROW(1, Dxt1PairsRow4,      NONE,  NONE, NONE, AVX2)                         \
    ROW(2, RgbToYuvEights,     NONE,  NONE, NONE, AVX2)                         \
    ROW(3, PackedByteMove,     NONE,  NONE, NONE, AVX2)                         \
    ROW(4, PackedArithmetic16, NONE,  NONE, NONE, AVX2)                         \
    ROW(5, PackedArithmetic32, NONE,  NONE, NONE, AVX2)
// clang-format on

enum BlitSlot : int {
#define TX_BLIT_SLOT_ENUM(slot, op, ...) kBlitSlot##op,
    TX_BLIT_SLOT_TABLE(TX_BLIT_SLOT_ENUM)
#undef TX_BLIT_SLOT_ENUM
        kBlitSlotCount
};
static_assert(kBlitSlotCount == 6, "the blit's slot table has 6 slots");
#define TX_BLIT_SLOT_ORDER(slot, op, ...)                                                          \
    static_assert(kBlitSlot##op == (slot), "blit slot " #slot " (" #op ") is out of order");
TX_BLIT_SLOT_TABLE(TX_BLIT_SLOT_ORDER)
#undef TX_BLIT_SLOT_ORDER

// One entry per slot.
struct BlitSlots {
#define TX_BLIT_SLOT_MEMBER(slot, op, ...) blitslots::op* op;
    TX_BLIT_SLOT_TABLE(TX_BLIT_SLOT_MEMBER)
#undef TX_BLIT_SLOT_MEMBER
};

// The variants, declared from the slots' types.
namespace blitslots {
TX_DECLARE_SLOT_VARIANTS(TX_BLIT_SLOT_TABLE)
} // namespace blitslots

// The table in use: filled on first use for the sets the processor runs.
const BlitSlots& BlitSlotsInUse();

// The table for `sets` (txmath::VectorSets), whatever the processor.
BlitSlots FilledBlitSlots(unsigned sets);

// For tests, as for the codecs' table: back to "not filled", the next use
// asking `probe` (the processor when null) which sets to install; or the
// table of only those of `sets` that the processor runs, until the next
// reset.
void ResetBlitSlots(unsigned (*probe)() = nullptr);
void UseBlitSets(unsigned sets);

} // namespace txlib
