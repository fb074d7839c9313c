// The blit's slot table: its columns as constant tables, and the table in
// use.
#include "blit/blit_slots.h"

#include "codec/slot_columns.h"
#include "mathlib/vector_sets.h"

namespace txlib {

#define TX_SLOT_NS blitslots
TX_DEFINE_SLOT_TABLE(TX_BLIT_SLOT_TABLE, BlitSlots, FilledBlitSlots, BlitSlotsInUse, ResetBlitSlots,
                     UseBlitSets)
#undef TX_SLOT_NS

} // namespace txlib
