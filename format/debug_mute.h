// Internal side of TxDebugMute (declared in format/pixel_format.h).
#pragma once

#include "format/pixel_format.h"

namespace txlib {

// Forgets the two resolved "DebugSetMute" entry points, so that the next
// TxDebugMute looks for the modules again. For tests: a process otherwise
// resolves them once.
void ResetDebugMuteEntryPoints();

} // namespace txlib
