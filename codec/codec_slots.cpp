// The codecs' slot table: its columns as constant tables, and the table in
// use.
#include "codec/codec_slots.h"

#include "codec/slot_columns.h"
#include "format/compile_checks.h"
#include "mathlib/vector_sets.h"

namespace txlib {

#define TX_SLOT_NS codecslots
TX_DEFINE_SLOT_TABLE(TX_CODEC_SLOT_TABLE, CodecSlots, FilledCodecSlots, CodecSlotsInUse,
                     ResetCodecSlots, UseCodecSets)

// Every codec slot has its plain variant.
#define TX_CODEC_PLAIN_REQUIRED(slot, op, plain, ...)                                              \
    static_assert(TX_FUNCTION_PRESENT(kPlainColumn.op), "codec slot " #op " has no plain variant");
TX_CODEC_SLOT_TABLE(TX_CODEC_PLAIN_REQUIRED)
#undef TX_CODEC_PLAIN_REQUIRED
#undef TX_SLOT_NS

} // namespace txlib
