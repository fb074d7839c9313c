// TxDebugMute: silences the Direct3D runtime's debug output around calls that
// are expected to fail, through the optional "DebugSetMute" export of the
// runtime ("d3d8.dll") and of its debug variant ("d3d8d.dll").
#include "format/debug_mute.h"

#include "tx/win32_system.h"

namespace txlib {

namespace {

using DebugSetMuteFunction = void (*)(DWORD);

DebugSetMuteFunction gReleaseRuntimeMute = nullptr;
DebugSetMuteFunction gDebugRuntimeMute = nullptr;

// The export of a module that the process has already loaded; a module that
// is not loaded is not loaded for this. The reference that LoadLibraryA adds
// is kept for the life of the process, so that the cached entry point stays
// valid.
DebugSetMuteFunction ResolveMute(const char* moduleName) {
    if (!GetModuleHandleA(moduleName)) return nullptr;
    const HMODULE module = LoadLibraryA(moduleName);
    if (!module) return nullptr;
    // Exports travel as FARPROC; the detour through the generic function
    // type says that the change back to the export's own type is meant.
    const FARPROC entry = GetProcAddress(module, "DebugSetMute");
    return reinterpret_cast<DebugSetMuteFunction>(reinterpret_cast<void (*)()>(entry));
}

} // namespace

} // namespace txlib

using namespace txlib;

void txlib::DebugMute(BOOL mute) {
    // Resolved once one of them is found; until then every call looks again.
    if (!gReleaseRuntimeMute && !gDebugRuntimeMute) {
        gReleaseRuntimeMute = ResolveMute("d3d8.dll");
        gDebugRuntimeMute = ResolveMute("d3d8d.dll");
    }
    if (gReleaseRuntimeMute) gReleaseRuntimeMute(static_cast<DWORD>(mute));
    if (gDebugRuntimeMute) gDebugRuntimeMute(static_cast<DWORD>(mute));
}

void TxDebugMute(BOOL mute) {
    DebugMute(mute);
}

namespace txlib {

void ResetDebugMuteEntryPoints() {
    gReleaseRuntimeMute = nullptr;
    gDebugRuntimeMute = nullptr;
}

} // namespace txlib
