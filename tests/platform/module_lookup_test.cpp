// Module lookup: the process's module, the runtime's two modules and their
// "DebugSetMute" export.
#include "platform/runtime/debug_output.h"
#include "tx/win32_system.h"
#include "runtime_fixture.h"

// The project's internals, used unqualified.
using namespace txlib;
using namespace txwin32;

namespace txtest {
namespace {

// Signature the test casts the "DebugSetMute" export to before calling it; the DWORD it takes is
// what DebugSetMuteLastValue later reports.
typedef void (*DebugSetMuteFunction)(DWORD);

class ModuleLookupTest : public ::testing::Test {
protected:
    // Puts module presence, muting and debug output back to the runtime present, the debug module
    // absent, unmuted and silent, so a test that changes any of them does not carry it into the
    // next one.
    void TearDown() override {
        txplatform::SetModulePresent("d3d8.dll", true);
        txplatform::SetModulePresent("d3d8d.dll", false);
        txruntime::SetDebugMuted(false);
        txplatform::SetDebugOutput(false);
    }
};

TEST_F(ModuleLookupTest, ModulesAreFoundByNameWithoutCase) {
    // A null name gives the process's own module, the same handle on each call and distinct from
    // the runtime's.
    const HMODULE process = GetModuleHandleA(nullptr);
    ASSERT_NE(process, nullptr);
    EXPECT_EQ(GetModuleHandleA(nullptr), process);
    const HMODULE runtime = GetModuleHandleA("d3d8.dll");
    ASSERT_NE(runtime, nullptr);
    EXPECT_NE(runtime, process);
    // Lookup ignores case and accepts the name without ".dll".
    for (const char* name : {"D3D8.DLL", "D3d8.Dll", "d3d8"})
        EXPECT_EQ(GetModuleHandleA(name), runtime) << name;
    // A near match (truncated, trailing space, prefix), an empty name, an unknown module or the
    // debug module while absent all give null.
    for (const char* name : {"d3d8d.dll", "d3d8.dl", "d3d8.dll ", "kernel32.dll", "", "d3d"})
        EXPECT_EQ(GetModuleHandleA(name), nullptr) << name;
    // Cleared first, so the check below shows the failed LoadLibraryA set ERROR_MOD_NOT_FOUND
    // itself.
    SetLastError(0);
    EXPECT_EQ(LoadLibraryA("d3d8d.dll"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    EXPECT_EQ(LoadLibraryA(nullptr), nullptr);

    // Presence is set by name without case too: "D3D8D.DLL" makes "d3d8d.dll" findable.
    txplatform::SetModulePresent("D3D8D.DLL", true);
    const HMODULE debug = GetModuleHandleA("d3d8d.dll");
    ASSERT_NE(debug, nullptr);
    EXPECT_NE(debug, runtime);
    EXPECT_EQ(LoadLibraryA("d3d8d.dll"), debug);
    EXPECT_EQ(LoadLibraryA("d3d8.dll"), runtime);
    // Each module was loaded once here, so one FreeLibrary each succeeds and a second is refused;
    // the process module cannot be freed at all.
    EXPECT_EQ(FreeLibrary(debug), TRUE);
    EXPECT_EQ(FreeLibrary(runtime), TRUE);
    EXPECT_EQ(FreeLibrary(runtime), FALSE) << "more frees than loads";
    EXPECT_EQ(FreeLibrary(process), FALSE);

    // Marking the runtime absent hides it from both lookups, and the handle kept from before no
    // longer resolves exports.
    txplatform::SetModulePresent("d3d8.dll", false);
    EXPECT_EQ(GetModuleHandleA("d3d8.dll"), nullptr);
    EXPECT_EQ(LoadLibraryA("d3d8.dll"), nullptr);
    // A module that is gone exports nothing, even through an old handle.
    EXPECT_EQ(GetProcAddress(runtime, "DebugSetMute"), nullptr);
}

TEST_F(ModuleLookupTest, ExportsAreFoundByExactName) {
    const HMODULE runtime = GetModuleHandleA("d3d8.dll");
    EXPECT_NE(GetProcAddress(runtime, "DebugSetMute"), nullptr);
    // The export is the very Direct3DCreate8 the test links against.
    EXPECT_EQ(reinterpret_cast<IDirect3D8* (*)(UINT)>(
                  reinterpret_cast<void (*)()>(GetProcAddress(runtime, "Direct3DCreate8"))),
              &Direct3DCreate8);
    // Export names match exactly: wrong case, an added suffix, an empty name or another function's
    // name give null.
    for (const char* name : {"debugsetmute", "DebugSetMute2", "", "GetProcAddress"})
        EXPECT_EQ(GetProcAddress(runtime, name), nullptr) << name;
    SetLastError(0);
    EXPECT_EQ(GetProcAddress(runtime, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
    // A small integer in place of a name, read as an ordinal, is refused.
    EXPECT_EQ(GetProcAddress(runtime, reinterpret_cast<LPCSTR>(1)), nullptr) << "ordinal";
    EXPECT_EQ(GetProcAddress(nullptr, "DebugSetMute"), nullptr);
    EXPECT_EQ(GetProcAddress(GetModuleHandleA(nullptr), "DebugSetMute"), nullptr);
}

TEST_F(ModuleLookupTest, EachModulesDebugSetMuteCountsItsCallsAndMutesTheRuntime) {
    txplatform::SetModulePresent("d3d8d.dll", true);
    txplatform::SetDebugOutput(true);
    for (const char* module : {"d3d8.dll", "d3d8d.dll"}) {
        SCOPED_TRACE(module);
        // The other module's counter must not move, showing each module counts only its own calls.
        const char* other = std::string(module) == "d3d8.dll" ? "d3d8d.dll" : "d3d8.dll";
        auto mute = reinterpret_cast<DebugSetMuteFunction>(
            reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleA(module), "DebugSetMute")));
        ASSERT_NE(mute, nullptr);
        // Counts are read rather than assumed zero, since calls from the first pass stay counted.
        const unsigned calls = txplatform::DebugSetMuteCallCount(module);
        const unsigned otherCalls = txplatform::DebugSetMuteCallCount(other);

        mute(1);
        EXPECT_EQ(txplatform::DebugSetMuteCallCount(module), calls + 1);
        EXPECT_EQ(txplatform::DebugSetMuteLastValue(module), 1u);
        EXPECT_EQ(txplatform::DebugSetMuteCallCount(other), otherCalls);
        {
            // While muted, the failing create writes nothing to stderr; after mute(0) the same
            // failure prints, as debug output was enabled above.
            StderrCapture capture;
            EXPECT_EQ(Direct3DCreate8(1), nullptr);
            EXPECT_EQ(capture.Text(), "");
        }
        mute(0);
        EXPECT_EQ(txplatform::DebugSetMuteCallCount(module), calls + 2);
        EXPECT_EQ(txplatform::DebugSetMuteLastValue(module), 0u);
        {
            StderrCapture capture;
            EXPECT_EQ(Direct3DCreate8(1), nullptr);
            EXPECT_NE(capture.Text(), "");
        }
    }
    // An unknown module or a null name reports zero rather than failing.
    EXPECT_EQ(txplatform::DebugSetMuteCallCount("other.dll"), 0u);
    EXPECT_EQ(txplatform::DebugSetMuteLastValue(nullptr), 0u);
}

} // namespace
} // namespace txtest
