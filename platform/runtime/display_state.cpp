/*
 * Keeps one process-wide owner pointer and its mode; the three functions below read and change
 * only these two globals.
 */
#include "platform/runtime/display_state.h"

namespace txruntime {

namespace {
const void* gHolder = nullptr;
D3DDISPLAYMODE gHeldMode{};
} // namespace

bool ClaimDisplay(const void* owner, const D3DDISPLAYMODE& mode) {
    if (gHolder && gHolder != owner) return false;
    gHolder = owner;
    gHeldMode = mode;
    return true;
}

void ReleaseDisplay(const void* owner) {
    if (gHolder == owner) gHolder = nullptr;
}

bool HeldDisplayMode(D3DDISPLAYMODE* mode) {
    // The held mode is read only while some owner holds the display.
    if (!gHolder) return false;
    *mode = gHeldMode;
    return true;
}

} // namespace txruntime
