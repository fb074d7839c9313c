// The runtime's debug output: one line per failing call, switched by the
// program or the environment and muted by the "DebugSetMute" export.
#include <cstdlib>
#include <functional>

#include "platform/runtime/debug_output.h"
#include "tx/win32_system.h"
#include "runtime_fixture.h"

// The project's internals, used unqualified.
using namespace txlib;
using namespace txwin32;

namespace txtest {
namespace {

using RuntimeDebugOutputTest = RuntimeTest;

// Runs one failing and one succeeding call and returns what they printed.
std::string OutputOfCalls(IDirect3DDevice8* device) {
    // The capture starts before both calls, so the text holds everything either call writes; a
    // succeeding second call that wrote anything would add to it and break the one-line checks.
    StderrCapture capture;
    Ref<IDirect3DTexture8> texture;
    // A width of zero makes CreateTexture fail with D3DERR_INVALIDCALL, giving the failing call
    // whose line the tests look for.
    EXPECT_EQ(device->CreateTexture(0, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, Out(texture)),
              D3DERR_INVALIDCALL);
    // Out(texture) empties the holder before the call, so this succeeding 8x8 creation starts
    // fresh and must print nothing.
    EXPECT_EQ(device->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, Out(texture)),
              D3D_OK);
    // Text stops the capture and puts standard error back before returning what was collected.
    return capture.Text();
}

// The runtime's "DebugSetMute" export, as a program finds it.
void (*RuntimeMuteExport())(DWORD) {
    // Callers assert the returned pointer is not null before calling through it, so the
    // program-visible export is what gets tested.
    return reinterpret_cast<void (*)(DWORD)>(
        reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleA("d3d8.dll"), "DebugSetMute")));
}

TEST_F(RuntimeDebugOutputTest, EveryFailingCallWritesOneLineNamingCallAndReason) {
    // The fixture's SetUp leaves output off, so each test that needs it switches it on.
    txplatform::SetDebugOutput(true);
    const std::string text = OutputOfCalls(device_.get());
    // rfind with start position 0 can only match at the beginning, so this checks that the text
    // starts with the prefix rather than merely containing it.
    EXPECT_EQ(text.rfind("d3d8: CreateTexture: ", 0), 0u) << text;
    EXPECT_NE(text.find("zero"), std::string::npos) << text;
    // The first newline being the last character means the text is a single line ending in a
    // newline.
    EXPECT_EQ(text.find('\n'), text.size() - 1) << "exactly one line: " << text;

    // A fresh capture on another object shows that the prefix names whichever call failed, here
    // LockRect rather than CreateTexture.
    StderrCapture capture;
    D3DLOCKED_RECT locked{};
    Ref<IDirect3DSurface8> backBuffer;
    ASSERT_EQ(device_->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, Out(backBuffer)), D3D_OK);
    EXPECT_EQ(backBuffer->LockRect(&locked, nullptr, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(capture.Text().rfind("d3d8: LockRect: ", 0), 0u);

    // With the switch off again, the very same failing call writes nothing.
    txplatform::SetDebugOutput(false);
    EXPECT_EQ(OutputOfCalls(device_.get()), "");
}

TEST_F(RuntimeDebugOutputTest, TheEnvironmentTurnsItOnUntilTheProgramDecides) {
    // The value is copied into a string because the pointer getenv returns may not survive the
    // setenv calls below.
    const char* old = std::getenv("TX_D3D_DEBUG");
    const std::string saved = old ? old : "";
    struct Case {
        const char* value;
        bool on;
    };
    // Only "1" turns output on; "0", other text such as "yes", and an unset variable all leave it
    // off.
    for (const Case& c :
         {Case{"1", true}, Case{"0", false}, Case{"yes", false}, Case{nullptr, false}}) {
        SCOPED_TRACE(c.value ? c.value : "unset");
        if (c.value)
            setenv("TX_D3D_DEBUG", c.value, 1);
        else
            unsetenv("TX_D3D_DEBUG");
        // Each case resets the runtime's output state after changing the variable and only then
        // makes the calls.
        txruntime::ResetDebugOutput();
        EXPECT_EQ(OutputOfCalls(device_.get()).empty(), !c.on);
    }
    setenv("TX_D3D_DEBUG", "1", 1);
    txruntime::ResetDebugOutput();
    // The variable asks for output, but a later SetDebugOutput(false) from the program decides.
    txplatform::SetDebugOutput(false);
    EXPECT_EQ(OutputOfCalls(device_.get()), "");
    // The saved copy restores the variable, or it is unset when there was none before the test.
    if (old)
        setenv("TX_D3D_DEBUG", saved.c_str(), 1);
    else
        unsetenv("TX_D3D_DEBUG");
}

TEST_F(RuntimeDebugOutputTest, MutingSilencesWithoutChangingTheSwitch) {
    txplatform::SetDebugOutput(true);
    // The mute is reached through the exported function, the way a program would call it, rather
    // than through txruntime::SetDebugMuted.
    auto mute = RuntimeMuteExport();
    ASSERT_NE(mute, nullptr);
    mute(1);
    EXPECT_EQ(OutputOfCalls(device_.get()), "");
    // Turning output on again does not lift the mute.
    txplatform::SetDebugOutput(true);
    EXPECT_EQ(OutputOfCalls(device_.get()), "");
    // With the switch still on, unmuting brings the output back, showing that muting never turned
    // the switch off.
    mute(0);
    EXPECT_NE(OutputOfCalls(device_.get()), "");
}

// A refused interface is a failing call like any other; GetContainer reports
// its refusal once, under its own name, not as its container's.
TEST_F(RuntimeDebugOutputTest, RefusedInterfacesAndContainersWriteOneLine) {
    txplatform::SetDebugOutput(true);
    Ref<IDirect3DSurface8> image;
    ASSERT_EQ(device_->CreateImageSurface(4, 4, D3DFMT_A8R8G8B8, Out(image)), D3D_OK);
    Ref<IDirect3DTexture8> texture;
    ASSERT_EQ(device_->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, Out(texture)),
              D3D_OK);
    Ref<IDirect3DSurface8> level;
    ASSERT_EQ(texture->GetSurfaceLevel(0, Out(level)), D3D_OK);

    struct Case {
        const char* what;
        std::function<HRESULT()> call;
        HRESULT result;
        const char* line; // start of the line, or null for none
        const char* names;
    };
    // The answer slot points at itself as a marker, so each case can tell whether the call
    // overwrote it; it is restored after every case.
    void* answer = &answer;
    const Case cases[] = {
        {"container without the interface",
         [&] { return image->GetContainer(IID_IDirect3DBaseTexture8, &answer); }, E_NOINTERFACE,
         "d3d8: GetContainer: ", "IDirect3DBaseTexture8"},
        {"object without the interface",
         [&] { return texture->QueryInterface(IID_IDirect3DVolume8, &answer); }, E_NOINTERFACE,
         "d3d8: QueryInterface: ", "IDirect3DVolume8"},
        {"no place for the answer",
         [&] { return texture->QueryInterface(IID_IDirect3DTexture8, nullptr); }, E_POINTER,
         "d3d8: QueryInterface: ", "null"},
        {"container with the interface",
         [&] { return level->GetContainer(IID_IDirect3DTexture8, &answer); }, D3D_OK, nullptr,
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StderrCapture capture;
        EXPECT_EQ(c.call(), c.result);
        const std::string text = capture.Text();
        if (SUCCEEDED(c.result)) {
            EXPECT_EQ(text, "");
            // The level's container is the texture itself, and GetContainer hands out a reference
            // that is released here, or the fixture would fail on a live object at teardown.
            ASSERT_EQ(answer, texture.get());
            static_cast<IUnknown*>(answer)->Release();
        } else {
            // Only the E_NOINTERFACE cases must clear the slot; the E_POINTER case had no slot to
            // write.
            if (c.result == E_NOINTERFACE) {
                EXPECT_EQ(answer, nullptr);
            }
            EXPECT_EQ(text.rfind(c.line, 0), 0u) << text;
            // The line must name the interface that was asked for, or "null" when no place for the
            // answer was given.
            EXPECT_NE(text.find(c.names), std::string::npos) << text;
            EXPECT_EQ(text.find('\n'), text.size() - 1) << "exactly one line: " << text;
        }
        // The marker goes back so that the next case's check of the slot starts from a known
        // value.
        answer = &answer;
    }

    // The library mutes the runtime around the container questions it
    // expects to be refused.
    auto mute = RuntimeMuteExport();
    ASSERT_NE(mute, nullptr);
    // TearDown also clears the mute, but unmuting here keeps the rest of the test body unaffected.
    mute(1);
    {
        StderrCapture capture;
        // The same refused question that printed a line above now prints nothing while muted.
        EXPECT_EQ(image->GetContainer(IID_IDirect3DBaseTexture8, &answer), E_NOINTERFACE);
        EXPECT_EQ(capture.Text(), "");
    }
    mute(0);
}

} // namespace
} // namespace txtest
