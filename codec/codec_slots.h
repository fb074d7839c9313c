// The codecs' slot table: the processor-specific routines of the codecs,
// their slots in a fixed order, and which vector set has a variant of each
// (mathlib/vector_sets.h has the pattern). Declarations only, so that the
// one file built for AVX2 as a whole (dxt_level_avx2.cpp) can define its
// variants without compiling any inline code of the table's.
#pragma once

#include <cstddef>
#include <cstdint>

#include "codec/slot_columns.h"
#include "tx/win32_types.h"

namespace txlib {

struct ColorF;
struct DxtFormatRow;
struct PlanarPalette;
namespace dxtq {
struct ColorJob;
struct AlphaJob;
} // namespace dxtq

// A packed layout's row loops: `width` pixels of a row decoded, or encoded
// with the thresholds `t` of the row (pixel x takes t[(x + z) & 3]).
struct PackedRowLoops {
    void (*decode)(const BYTE* row, ColorF* out, UINT width);
    void (*encode)(const ColorF* in, const float* t, UINT z, BYTE* row, UINT width);
};

// The nearest palette entry of a colour (with or without alpha in the
// distance): over the whole palette, and over a cell's list of candidates.
using PaletteNearestEntry = BYTE (*)(const PlanarPalette& palette, const ColorF& c);
using PaletteListScan = BYTE (*)(const float* list, uint32_t length, const ColorF& c);

namespace codecslots {

// Slot types, by the operation's name. The row loops of the layout
// kPixelLayouts[layout]: compiled per layout, so the slot gives each
// layout's loops of its variant.
using PackedRows = PackedRowLoops(size_t layout);
// `count` UYVY or YUY2 pairs (four bytes, two pixels each) to and from
// 2 x `count` ColorF.
using YuvDecodePairs = void(const BYTE* pairs, ColorF* out, UINT64 count, UINT lumaShift,
                            UINT chromaShift);
using YuvEncodePairs = void(const ColorF* in, BYTE* pairs, UINT64 count, UINT lumaShift,
                            UINT chromaShift);
using PaletteNearest = PaletteNearestEntry(bool withAlpha);
using PaletteScan = PaletteListScan(bool withAlpha);
// `count` blocks of 16 pixels each in the legacy encoder's way.
using DxtEncodeBlocks = void(const DxtFormatRow& row, BYTE* out, const ColorF* pixels,
                             size_t count);
// The quality levels' colour and alpha searches over prepared block groups.
using DxtLevelColor = void(const dxtq::ColorJob& job);
using DxtLevelAlpha = void(const dxtq::AlphaJob& job);
// `count` BC7 blocks side by side, decoded into the four rows of A8R8G8B8
// words from `out`, `pitch` bytes apart, each word and'ed with `keep`.
using Bc7DecodeBlocks = void(const BYTE* blocks, UINT64 count, BYTE* out, size_t pitch,
                             uint32_t keep);

} // namespace codecslots

// One row per slot, in slot order: ROW(slot, operation, PLAIN, MMX, SSE2,
// AVX2). A set column names the set when the set has a variant of its own
// (codecslots::<set>::<operation>), NONE when it keeps what the sets before it
// installed. Every slot has its plain variant.
// clang-format off
#define TX_CODEC_SLOT_TABLE(ROW)                                                \
    ROW(0, PackedRows,      PLAIN, NONE, SSE2, AVX2)                            \
    ROW(1, YuvDecodePairs,  PLAIN, NONE, SSE2, AVX2)                            \
    ROW(2, YuvEncodePairs,  PLAIN, NONE, SSE2, AVX2)                            \
    ROW(3, PaletteNearest,  PLAIN, NONE, SSE2, AVX2)                            \
    ROW(4, PaletteScan,     PLAIN, NONE, SSE2, AVX2)                            \
    ROW(5, DxtEncodeBlocks, PLAIN, NONE, NONE, AVX2)                            \
    ROW(6, DxtLevelColor,   PLAIN, NONE, NONE, AVX2)                            \
    ROW(7, DxtLevelAlpha,   PLAIN, NONE, NONE, AVX2)                            \
    ROW(8, Bc7DecodeBlocks, PLAIN, NONE, NONE, AVX2)
// clang-format on

enum CodecSlot : int {
#define TX_CODEC_SLOT_ENUM(slot, op, ...) kCodecSlot##op,
    TX_CODEC_SLOT_TABLE(TX_CODEC_SLOT_ENUM)
#undef TX_CODEC_SLOT_ENUM
        kCodecSlotCount
};
static_assert(kCodecSlotCount == 9, "the codecs' slot table has 9 slots");
#define TX_CODEC_SLOT_ORDER(slot, op, ...)                                                         \
    static_assert(kCodecSlot##op == (slot), "codec slot " #slot " (" #op ") is out of order");
TX_CODEC_SLOT_TABLE(TX_CODEC_SLOT_ORDER)
#undef TX_CODEC_SLOT_ORDER

// One entry per slot.
struct CodecSlots {
#define TX_CODEC_SLOT_MEMBER(slot, op, ...) codecslots::op* op;
    TX_CODEC_SLOT_TABLE(TX_CODEC_SLOT_MEMBER)
#undef TX_CODEC_SLOT_MEMBER
};

// The variants, declared from the slots' types: every plain one, and those
// that a set's column names. A build without the set's instructions defines
// none of that set's and leaves its column empty.
namespace codecslots {
TX_DECLARE_SLOT_VARIANTS(TX_CODEC_SLOT_TABLE)
} // namespace codecslots

// The table in use: filled on first use for the sets the processor runs.
const CodecSlots& CodecSlotsInUse();

// The table for `sets` (txmath::VectorSets), whatever the processor: the
// plain variants with each set's column installed over them.
CodecSlots FilledCodecSlots(unsigned sets);

// For tests: the table back to "not filled", so that the next use asks
// `probe` (the processor, a presented one too, when null) which sets to
// install; or the table of only those of `sets` that the processor runs,
// until the next reset. Codecs take their routines when they are created.
void ResetCodecSlots(unsigned (*probe)() = nullptr);
void UseCodecSets(unsigned sets);

} // namespace txlib
