/*
 * Sets up the window class, windows and devices that the drawing tests use, and reads back what a
 * device presented. SetUp registers a window class. MakeWindow creates windows of that class and
 * records them in windows_, so each window belongs to one test. MakeDevice turns DeviceOptions
 * into present parameters, and Shown presents before it reads the window back. TearDown undoes all
 * of this in a fixed order: it releases device_, destroys the windows, empties the message queue
 * and then unregisters the class.
 */
#include "render_fixture.h"

namespace txtest {

namespace {

const char kClassName[] = "Render Test Window";
// Registration, window creation and unregistration all pass this same instance handle together
// with kClassName, so each of the three finds the same class.
HINSTANCE const kInstance = reinterpret_cast<HINSTANCE>(0x400000);

} // namespace

void RenderTest::SetUp() {
    // The base set-up runs first. Then the window class that MakeWindow relies on is registered,
    // and a failed registration stops the test.
    RuntimeTest::SetUp();
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof(WNDCLASSEXA);
    // DefWindowProcA handles every message, so the windows add no behaviour of their own.
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = kInstance;
    wc.lpszClassName = kClassName;
    ASSERT_NE(RegisterClassExA(&wc), 0);
}

void RenderTest::TearDown() {
    // The device is released before the windows it may present into are destroyed.
    device_.reset();
    // Only windows that still exist are destroyed, because a test may already have destroyed one
    // of its own.
    for (HWND window : windows_)
        if (IsWindow(window)) DestroyWindow(window);
    MSG msg;
    // Takes out every message still in the queue, so that none is handled during the next test.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
    // This comes last because a class cannot be unregistered while windows of that class still
    // exist.
    UnregisterClassA(kClassName, kInstance);
    RuntimeTest::TearDown();
}

HWND RenderTest::MakeWindow(int width, int height, int x, int y) {
    // The window is a child of the desktop window and is placed at (x, y).
    HWND window = CreateWindowExA(0, kClassName, "render", WS_OVERLAPPEDWINDOW, x, y, width, height,
                                  GetDesktopWindow(), nullptr, kInstance, nullptr);
    EXPECT_NE(window, nullptr);
    // Only windows that were created are recorded, so TearDown never receives a null handle.
    if (window) {
        windows_.push_back(window);
        ShowWindow(window, SW_SHOW);
    }
    return window;
}

Ref<IDirect3DDevice8> RenderTest::MakeDevice(HWND window, const DeviceOptions& options) {
    D3DPRESENT_PARAMETERS p = OffscreenParameters(options.width, options.height);
    p.BackBufferFormat = options.format;
    // The sample count maps directly onto the enum: 0 means no multisampling and 4 means four
    // samples.
    p.MultiSampleType = static_cast<D3DMULTISAMPLE_TYPE>(options.samples);
    p.EnableAutoDepthStencil = options.depth ? TRUE : FALSE;
    p.Flags = options.lockable ? D3DPRESENTFLAG_LOCKABLE_BACKBUFFER : 0;
    p.Windowed = options.windowed ? TRUE : FALSE;
    Ref<IDirect3DDevice8> device;
    // A failed creation is only a non-fatal expectation. The empty Ref that comes back lets the
    // caller stop the test with ASSERT_TRUE.
    EXPECT_EQ(d3d_->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window,
                                 D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p, Out(device)),
              D3D_OK);
    return device;
}

std::vector<uint32_t> RenderTest::Shown(IDirect3DDevice8* device, HWND window, int* width,
                                        int* height) {
    // Present runs first so that the window shows the latest back buffer before it is read.
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    EXPECT_TRUE(txplatform::ReadWindowImage(window, &pixels, &w, &h));
    // Width and height are written only when the caller asks for them.
    if (width) *width = w;
    if (height) *height = h;
    return pixels;
}

HRESULT RenderTest::DrawScreenTriangles(IDirect3DDevice8* device,
                                        const std::vector<rastertest::ScreenVertexData>& v) {
    HRESULT hr = device->BeginScene();
    if (FAILED(hr)) return hr;
    hr = device->SetVertexShader(rastertest::kScreenFvf);
    // The triangle count is the vertex count divided by three, so leftover vertices are not drawn.
    // For example, 7 vertices give 2 triangles.
    if (SUCCEEDED(hr))
        hr = device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, static_cast<UINT>(v.size() / 3), v.data(),
                                     sizeof(rastertest::ScreenVertexData));
    // EndScene runs even when the draw failed, so a scene opened here is always closed. The draw's
    // error takes precedence over the result of EndScene.
    const HRESULT end = device->EndScene();
    return FAILED(hr) ? hr : end;
}

void RenderTest::ShowVertexColors(IDirect3DDevice8* device) {
    // Return values are ignored. The states turn culling and lighting off and make stage 0 pass
    // its argument 2, the diffuse colour, with alpha disabled.
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
}

} // namespace txtest
