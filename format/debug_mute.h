// Internal side of TxDebugMute (declared in include/tx/format_table.h).
#pragma once

#include "format/pixel_format.h"

namespace txlib {

// What TxDebugMute does, for the library's own callers: silences (TRUE) or
// restores (FALSE) the runtime's debug output around calls that are expected
// to fail. Does not nest.
void DebugMute(BOOL mute);

// Forgets the two resolved "DebugSetMute" entry points, so that the next
// TxDebugMute looks for the modules again. For tests: a process otherwise
// resolves them once.
void ResetDebugMuteEntryPoints();

} // namespace txlib
