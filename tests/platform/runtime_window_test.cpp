// Devices on real windows: back buffers sized from the client area, and
// full-screen devices holding the display.
#include "tx/win32_ui.h"
#include "runtime_fixture.h"

// The project's internals, used unqualified.
using namespace txlib;
using namespace txwin32;

namespace txtest {
namespace {

const char kClassName[] = "Runtime Window Test";

// Window class that the fixture registers in SetUp, that every window from Window belongs to, and
// that TearDown unregisters.
class RuntimeWindowTest : public RuntimeTest {
protected:
    // The base SetUp runs first, so the runtime is ready before any window exists. A failed
    // registration stops the setup, because every Window call names this class.
    void SetUp() override {
        RuntimeTest::SetUp();
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof(WNDCLASSEXA);
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = GetModuleHandleInstance();
        wc.lpszClassName = kClassName;
        ASSERT_NE(RegisterClassExA(&wc), 0);
    }

    // Teardown runs in a fixed order. The fixture's device is released before the windows are
    // destroyed, so no device outlives its window. The message queue is then emptied, and only
    // then is the class unregistered, since Win32 refuses to unregister a class while windows of
    // it remain.
    void TearDown() override {
        device_.reset();
        for (HWND window : windows_)
            DestroyWindow(window);
        MSG msg;
        // Pulls every pending message off this thread's queue, so nothing posted during the test
        // is left for the next one.
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        }
        UnregisterClassA(kClassName, GetModuleHandleInstance());
        RuntimeTest::TearDown();
    }

    // Fixed instance value used to register, create and unregister. Win32 finds a class by its
    // name together with its instance, so all three calls must pass the same value.
    static HINSTANCE GetModuleHandleInstance() { return reinterpret_cast<HINSTANCE>(0x400000); }

    // Creates an overlapped window at (10, 10) with the given outer size, as a child of the
    // desktop window. Only a window that was really created is kept for TearDown. On failure the
    // test is marked failed but keeps running, and null is returned.
    HWND Window(int width, int height) {
        HWND window =
            CreateWindowExA(0, kClassName, "runtime", WS_OVERLAPPEDWINDOW, 10, 10, width, height,
                            GetDesktopWindow(), nullptr, GetModuleHandleInstance(), nullptr);
        EXPECT_NE(window, nullptr);
        if (window) windows_.push_back(window);
        return window;
    }

    // The parameters are passed by reference because the runtime writes its chosen values back
    // into them; the first test reads p.BackBufferWidth after creation.
    HRESULT Create(HWND focus, D3DPRESENT_PARAMETERS& p, Ref<IDirect3DDevice8>& device) {
        return d3d_->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, focus,
                                  D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p, Out(device));
    }

    // Returns the width of back buffer 0 and writes its height through the out-pointer. If
    // GetBackBuffer fails, desc stays zeroed, so both values read 0 and the failure is recorded.
    static UINT BackBufferWidth(IDirect3DDevice8* device, UINT* height) {
        Ref<IDirect3DSurface8> backBuffer;
        D3DSURFACE_DESC desc{};
        EXPECT_EQ(device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, Out(backBuffer)), D3D_OK);
        if (backBuffer) backBuffer->GetDesc(&desc);
        *height = desc.Height;
        return desc.Width;
    }

    std::vector<HWND> windows_;
};

TEST_F(RuntimeWindowTest, AWindowedBackBufferOfSizeZeroTakesTheClientArea) {
    HWND focus = Window(100, 100);
    HWND other = Window(400, 300);
    struct Case {
        const char* what;
        HWND deviceWindow;
        UINT width, height;
        UINT expectedWidth, expectedHeight;
    };
    // Each size of 0 is taken from the client area of the device window, or of the focus window
    // when there is none. "only the width" keeps its height of 50 and takes 100 from the focus
    // window. "only the height" keeps its width of 20 and takes 300 from the other window.
    const Case cases[] = {
        {"focus window", nullptr, 0, 0, 100, 100},   {"device window", other, 0, 0, 400, 300},
        {"only the width", nullptr, 0, 50, 100, 50}, {"only the height", other, 20, 0, 20, 300},
        {"explicit size", other, 64, 48, 64, 48},
    };
    // Each case makes a fresh device. The focus window stays the recorded focus even when a
    // different device window supplies the size.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        D3DPRESENT_PARAMETERS p = OffscreenParameters(c.width, c.height);
        p.hDeviceWindow = c.deviceWindow;
        Ref<IDirect3DDevice8> device;
        ASSERT_EQ(Create(focus, p, device), D3D_OK);
        UINT height = 0;
        EXPECT_EQ(BackBufferWidth(device.get(), &height), c.expectedWidth);
        EXPECT_EQ(height, c.expectedHeight);
        EXPECT_EQ(p.BackBufferWidth, c.expectedWidth);
        D3DDEVICE_CREATION_PARAMETERS creation{};
        ASSERT_EQ(device->GetCreationParameters(&creation), D3D_OK);
        EXPECT_EQ(creation.hFocusWindow, focus);
    }

    // The size is read when the device is made; a later change of the window
    // does not change the back buffer.
    D3DPRESENT_PARAMETERS p = OffscreenParameters(0, 0);
    Ref<IDirect3DDevice8> device;
    ASSERT_EQ(Create(focus, p, device), D3D_OK);
    ASSERT_TRUE(SetWindowPos(focus, nullptr, 0, 0, 400, 400, SWP_NOZORDER | SWP_NOMOVE));
    UINT height = 0;
    EXPECT_EQ(BackBufferWidth(device.get(), &height), 100u);
    device.reset();
    // p is rebuilt because the first Create wrote 100 back into it; reusing it would ask for an
    // explicit 100 by 100.
    p = OffscreenParameters(0, 0);
    ASSERT_EQ(Create(focus, p, device), D3D_OK);
    EXPECT_EQ(BackBufferWidth(device.get(), &height), 400u);
}

TEST_F(RuntimeWindowTest, AFullScreenDeviceHoldsTheDisplayInItsMode) {
    HWND window = Window(100, 100);
    D3DPRESENT_PARAMETERS p = OffscreenParameters(640, 480);
    p.Windowed = FALSE;
    p.MultiSampleType = D3DMULTISAMPLE_2_SAMPLES;
    Ref<IDirect3DDevice8> device;
    ASSERT_EQ(Create(window, p, device), D3D_OK);
    D3DDISPLAYMODE mode{};
    ASSERT_EQ(device->GetDisplayMode(&mode), D3D_OK);
    EXPECT_EQ(mode.Width, 640u);
    EXPECT_EQ(mode.Height, 480u);
    EXPECT_EQ(mode.Format, D3DFMT_X8R8G8B8);
    // The adapter reports 640 as well, so the display itself changed mode and not just the
    // device's view of it.
    ASSERT_EQ(d3d_->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode), D3D_OK);
    EXPECT_EQ(mode.Width, 640u);

    // One full-screen device at a time; windowed devices still work.
    D3DPRESENT_PARAMETERS second = OffscreenParameters(800, 600);
    second.Windowed = FALSE;
    Ref<IDirect3DDevice8> other;
    // The first device still holds the display, so a second full-screen device is refused. A
    // windowed device with no focus window is still accepted.
    EXPECT_EQ(Create(window, second, other), D3DERR_INVALIDCALL);
    D3DPRESENT_PARAMETERS windowed = OffscreenParameters(32, 32);
    EXPECT_EQ(Create(nullptr, windowed, other), D3D_OK);
    other.reset();

    // Back to windowed: the desktop returns.
    D3DPRESENT_PARAMETERS back = OffscreenParameters(0, 0);
    // Resetting to windowed parameters gives the display back. The adapter and the device then
    // both report the 1024-wide desktop mode, and the 800 by 600 full-screen request that was
    // refused before now succeeds.
    ASSERT_EQ(device->Reset(&back), D3D_OK);
    ASSERT_EQ(d3d_->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode), D3D_OK);
    EXPECT_EQ(mode.Width, 1024u);
    ASSERT_EQ(device->GetDisplayMode(&mode), D3D_OK);
    EXPECT_EQ(mode.Width, 1024u);
    ASSERT_EQ(Create(window, second, other), D3D_OK);
    other.reset();
    device.reset();
}

TEST_F(RuntimeWindowTest, FullScreenNeedsOneOfTheModes) {
    HWND window = Window(100, 100);
    struct Case {
        const char* what;
        UINT width, height, refresh;
        D3DFORMAT format;
        HRESULT expected;
    };
    // Only listed modes are accepted. A refresh of 0 accepts any rate, while 75 is not listed for
    // 640 by 480. Unlike windowed devices, a full-screen size of 0 is not filled in from anywhere
    // and is refused.
    const Case cases[] = {
        {"640x480 X8R8G8B8", 640, 480, 0, D3DFMT_X8R8G8B8, D3D_OK},
        {"with alpha", 640, 480, 0, D3DFMT_A8R8G8B8, D3D_OK},
        {"16-bit mode", 800, 600, 60, D3DFMT_R5G6B5, D3D_OK},
        {"no such size", 641, 480, 0, D3DFMT_X8R8G8B8, D3DERR_INVALIDCALL},
        {"no such refresh rate", 640, 480, 75, D3DFMT_X8R8G8B8, D3DERR_INVALIDCALL},
        {"no such format", 640, 480, 0, D3DFMT_X1R5G5B5, D3DERR_INVALIDCALL},
        {"size left to the runtime", 0, 0, 0, D3DFMT_X8R8G8B8, D3DERR_INVALIDCALL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        D3DPRESENT_PARAMETERS p = OffscreenParameters(c.width, c.height);
        p.Windowed = FALSE;
        p.BackBufferFormat = c.format;
        p.FullScreen_RefreshRateInHz = c.refresh;
        Ref<IDirect3DDevice8> device;
        EXPECT_EQ(Create(window, p, device), c.expected);
    }
}

} // namespace
} // namespace txtest
