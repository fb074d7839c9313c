// A libtx built without windows (TX_WITH_WINDOWS=OFF): windows cannot be
// made and devices on one are refused with words, while windowless devices
// work. In a build with windows these tests have nothing to check.
#include <tx_runtime.h>

#include "platform/win32/window_host.h"
#include "runtime_fixture.h"

// The project's internals, used unqualified.
using namespace txlib;
using namespace txwin32;

namespace txtest {
namespace {

class WindowsAbsentTest : public RuntimeTest {
protected:
    void SetUp() override {
        if (txplatform::WindowsAvailable()) GTEST_SKIP() << "this build has windows";
        RuntimeTest::SetUp();
    }
};

TEST_F(WindowsAbsentTest, NoWindowCanBeMadeAndTheWordsSayWhy) {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "absent";
    EXPECT_EQ(RegisterClassExA(&wc), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_SUPPORTED));
    EXPECT_EQ(CreateWindowExA(0, "absent", "t", WS_OVERLAPPEDWINDOW, 0, 0, 64, 64, nullptr, nullptr,
                              nullptr, nullptr),
              nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_SUPPORTED));
    EXPECT_STREQ(TxGetLastErrorString(),
                 "CreateWindowExA: this libtx is built without windows (TX_WITH_WINDOWS=OFF)");
    MSG msg{};
    EXPECT_EQ(GetMessageA(&msg, nullptr, 0, 0), -1);
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_FALSE(txplatform::HasRealDisplay());
}

TEST_F(WindowsAbsentTest, ADeviceOnAWindowIsRefusedAndOneWithoutWorks) {
    // Whatever the caller passes as its window, there is none to show in.
    const HWND window = reinterpret_cast<HWND>(uintptr_t(0x1000));
    D3DPRESENT_PARAMETERS p = OffscreenParameters(32, 32);
    Ref<IDirect3DDevice8> device;
    EXPECT_EQ(d3d_->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window,
                                 D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p, Out(device)),
              D3DERR_NOTAVAILABLE);
    EXPECT_EQ(device, nullptr);
    EXPECT_STREQ(TxGetLastErrorString(),
                 "CreateDevice: this libtx is built without windows (TX_WITH_WINDOWS=OFF); a "
                 "device without window works");

    p = OffscreenParameters(32, 32);
    p.hDeviceWindow = window;
    EXPECT_EQ(d3d_->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, nullptr,
                                 D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p, Out(device)),
              D3DERR_NOTAVAILABLE);

    // A full-screen device needs a window, in any build.
    p = OffscreenParameters(640, 480);
    p.Windowed = FALSE;
    EXPECT_EQ(d3d_->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, nullptr,
                                 D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p, Out(device)),
              D3DERR_INVALIDCALL);

    // The fixture's device has no window: it draws into its back buffer, and
    // textures are made on it.
    ASSERT_NE(device_, nullptr);
    EXPECT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF204080u, 1.0f, 0), D3D_OK);
    Ref<IDirect3DSurface8> backBuffer;
    ASSERT_EQ(device_->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, Out(backBuffer)), D3D_OK);
    Ref<IDirect3DTexture8> texture;
    EXPECT_EQ(device_->CreateTexture(16, 16, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, Out(texture)),
              D3D_OK);
}

} // namespace
} // namespace txtest
