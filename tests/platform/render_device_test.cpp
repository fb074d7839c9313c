// Drawing through the device: clears, coverage, depth, culling, texture
// stages, the viewer's scene, and the refusals of the drawing calls.
#include <algorithm>
#include <cstring>

#include "tx/math_matrix.h"
#include "render_fixture.h"

// The project's internals, used unqualified.
using namespace txlib;
using namespace txwin32;

namespace txtest {
namespace {

using rastertest::At;
using rastertest::ScreenVertexData;

// Builds two triangles that together cover the rectangle from (x0,y0) to (x1,y1). They share the
// diagonal from top right to bottom left, and both have the winding of (x0,y0), (x1,y0), (x0,y1),
// so any culling mode removes both or neither. Texture coordinates run from 0 to 1 across the
// rectangle, and z defaults to 0.5.
std::vector<ScreenVertexData> Square(float x0, float y0, float x1, float y1, uint32_t color,
                                     float z = 0.5f) {
    return {At(x0, y0, color, z, 0, 0), At(x1, y0, color, z, 1, 0), At(x0, y1, color, z, 0, 1),
            At(x1, y0, color, z, 1, 0), At(x1, y1, color, z, 1, 1), At(x0, y1, color, z, 0, 1)};
}

// Pictures are stored row by row with no padding. In a 16-wide picture, pixel (4,4) is at index
// 4*16+4 = 68. The row is widened to size_t before the multiplication.
uint32_t PixelAt(const std::vector<uint32_t>& picture, int width, int x, int y) {
    return picture[static_cast<size_t>(y) * width + x];
}

class RenderDeviceTest : public RenderTest {};

TEST_F(RenderDeviceTest, ClearFillsTheViewportAndItsRectangles) {
    HWND window = MakeWindow(16, 16);
    Ref<IDirect3DDevice8> device = MakeDevice(window);
    ASSERT_TRUE(device);
    // The default viewport covers the whole back buffer, so red fills all 16*16 = 256 pixels.
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFFFF0000u, 1.0f, 0),
              D3D_OK);
    std::vector<uint32_t> shown = Shown(device.get(), window);
    EXPECT_EQ(std::count(shown.begin(), shown.end(), 0xFFFF0000u), 256);

    // Sets an 8 by 8 viewport at (4,4). The clears that follow are limited to this viewport.
    const D3DVIEWPORT8 viewport{4, 4, 8, 8, 0.0f, 1.0f};
    ASSERT_EQ(device->SetViewport(&viewport), D3D_OK);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00u, 1.0f, 0), D3D_OK);
    // The rectangle is given in back-buffer coordinates and clipped to the viewport, so only
    // pixels 4 and 5 in each direction turn blue. For example, (5,5) is blue, (7,7) is green and
    // (3,3) keeps the first red clear.
    const D3DRECT corner{0, 0, 6, 6};
    ASSERT_EQ(device->Clear(1, &corner, D3DCLEAR_TARGET, 0xFF0000FFu, 1.0f, 0), D3D_OK);
    shown = Shown(device.get(), window);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const bool inViewport = x >= 4 && x < 12 && y >= 4 && y < 12;
            const bool inRect = inViewport && x < 6 && y < 6;
            const uint32_t expected = inRect ? 0xFF0000FFu : inViewport ? 0xFF00FF00u : 0xFFFF0000u;
            ASSERT_EQ(PixelAt(shown, 16, x, y), expected) << x << "," << y;
        }

    // Each row here is a Clear call that must be refused. A depth of 1.5 is outside 0..1, a count
    // of 2 with no rectangle array gives nothing to read, and the case string says the default
    // device's depth buffer is D16, so there are no stencil bits to clear.
    struct Bad {
        const char* what;
        DWORD count;
        const D3DRECT* rects;
        DWORD flags;
        float z;
    } const bad[] = {
        {"no flags", 0, nullptr, 0, 1.0f},
        {"unknown flag", 0, nullptr, D3DCLEAR_TARGET | 0x100u, 1.0f},
        {"depth above one", 0, nullptr, D3DCLEAR_ZBUFFER, 1.5f},
        {"rectangles missing", 2, nullptr, D3DCLEAR_TARGET, 1.0f},
        {"stencil of a D16 buffer", 0, nullptr, D3DCLEAR_STENCIL, 1.0f},
    };
    for (const Bad& b : bad)
        EXPECT_EQ(device->Clear(b.count, b.rects, b.flags, 0, b.z, 0), D3DERR_INVALIDCALL)
            << b.what;

    // A device created without an automatic depth buffer must refuse a depth clear but still
    // accept a clear of its target.
    DeviceOptions noDepth;
    noDepth.depth = false;
    Ref<IDirect3DDevice8> flat = MakeDevice(window, noDepth);
    ASSERT_TRUE(flat);
    EXPECT_EQ(flat->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(flat->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0), D3D_OK);
}

// The parameter is the sample count passed to DeviceOptions::samples, where 0 means no
// multisampling.
class RenderCoverageTest : public RenderTest, public ::testing::WithParamInterface<int> {};

TEST_P(RenderCoverageTest, TriangleCoversItsInsideAndSmoothsItsEdgeWithSamples) {
    const int samples = GetParam();
    HWND window = MakeWindow(16, 16);
    DeviceOptions options;
    options.samples = samples;
    Ref<IDirect3DDevice8> device = MakeDevice(window, options);
    ASSERT_TRUE(device);
    ShowVertexColors(device.get());
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0),
              D3D_OK);
    // The triangle is uneven and its corners have fractional coordinates, so many pixels along all
    // three edges are only partly covered.
    ASSERT_EQ(DrawScreenTriangles(device.get(),
                                  {At(1.3f, 1.1f, 0xFFFFFFFFu), At(14.2f, 2.6f, 0xFFFFFFFFu),
                                   At(2.4f, 14.7f, 0xFFFFFFFFu)}),
              D3D_OK);
    const std::vector<uint32_t> shown = Shown(device.get(), window);
    // Pixel (4,4) lies well inside the triangle, (13,13) lies beyond its long edge and (0,15) lies
    // to its left, whatever the sample count.
    EXPECT_EQ(PixelAt(shown, 16, 4, 4), 0xFFFFFFFFu);
    EXPECT_EQ(PixelAt(shown, 16, 13, 13), 0xFF000000u);
    EXPECT_EQ(PixelAt(shown, 16, 0, 15), 0xFF000000u);
    // A pixel that is neither white nor black can only come from partial coverage averaged over
    // samples.
    const long between = std::count_if(shown.begin(), shown.end(), [](uint32_t c) {
        return c != 0xFFFFFFFFu && c != 0xFF000000u;
    });
    if (samples == 0) {
        EXPECT_EQ(between, 0) << "hard edges without multisampling";
    } else {
        EXPECT_GT(between, 10) << "edge pixels between the two colours";
    }
}

// Counts 2, 4 and 16 run the multisampled path, and 0 runs the single-sample path.
INSTANTIATE_TEST_SUITE_P(SampleCounts, RenderCoverageTest, ::testing::Values(0, 2, 4, 16));

TEST_F(RenderDeviceTest, DepthTestKeepsTheNearerSquareUnlessDisabled) {
    HWND window = MakeWindow(8, 8);
    Ref<IDirect3DDevice8> device = MakeDevice(window);
    ASSERT_TRUE(device);
    ShowVertexColors(device.get());
    // Red is nearer (z 0.3) than blue (z 0.7), and both squares cover the whole 8 by 8 target.
    const auto red = Square(0, 0, 8, 8, 0xFFFF0000u, 0.3f);
    const auto blue = Square(0, 0, 8, 8, 0xFF0000FFu, 0.7f);
    // In the last case depth is cleared to 0.2, nearer than both squares, so neither passes the
    // depth test and the green clear colour remains.
    struct Case {
        const char* what;
        DWORD zEnable;
        float clearZ;
        bool redFirst;
        uint32_t expected;
    } const cases[] = {
        {"nearer first", D3DZB_TRUE, 1.0f, true, 0xFFFF0000u},
        {"nearer second", D3DZB_TRUE, 1.0f, false, 0xFFFF0000u},
        {"no depth test: last wins", D3DZB_FALSE, 1.0f, true, 0xFF0000FFu},
        {"cleared nearer than both", D3DZB_TRUE, 0.2f, true, 0xFF00FF00u},
    };
    // Each case clears both colour and depth first, so depth never carries over from one case to
    // the next. The z-enable state is set again every time.
    for (const Case& c : cases) {
        ASSERT_EQ(device->SetRenderState(D3DRS_ZENABLE, c.zEnable), D3D_OK);
        ASSERT_EQ(
            device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF00FF00u, c.clearZ, 0),
            D3D_OK);
        ASSERT_EQ(DrawScreenTriangles(device.get(), c.redFirst ? red : blue), D3D_OK);
        ASSERT_EQ(DrawScreenTriangles(device.get(), c.redFirst ? blue : red), D3D_OK);
        EXPECT_EQ(PixelAt(Shown(device.get(), window), 8, 4, 4), c.expected) << c.what;
    }
}

TEST_F(RenderDeviceTest, CullingRemovesCounterClockwiseFacesByDefault) {
    HWND window = MakeWindow(16, 16);
    Ref<IDirect3DDevice8> device = MakeDevice(window);
    ASSERT_TRUE(device);
    ShowVertexColors(device.get());
    ASSERT_EQ(device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW), D3D_OK);
    // Clockwise on the screen on the left, counter-clockwise on the right.
    const std::vector<ScreenVertexData> both = {At(1, 1, 0xFFFF0000u),  At(7, 1, 0xFFFF0000u),
                                                At(1, 14, 0xFFFF0000u), At(9, 1, 0xFF0000FFu),
                                                At(9, 14, 0xFF0000FFu), At(15, 1, 0xFF0000FFu)};
    // D3DCULL_CCW removes the counter-clockwise triangle on the right, D3DCULL_CW removes the
    // clockwise one on the left, and D3DCULL_NONE keeps both. Pixels (2,3) and (10,3) lie inside
    // the left and right triangles.
    struct Case {
        DWORD cull;
        bool left, right;
    } const cases[] = {
        {D3DCULL_CCW, true, false}, {D3DCULL_CW, false, true}, {D3DCULL_NONE, true, true}};
    for (const Case& c : cases) {
        ASSERT_EQ(device->SetRenderState(D3DRS_CULLMODE, c.cull), D3D_OK);
        ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0), D3D_OK);
        ASSERT_EQ(DrawScreenTriangles(device.get(), both), D3D_OK);
        const auto shown = Shown(device.get(), window);
        EXPECT_EQ(PixelAt(shown, 16, 2, 3) == 0xFFFF0000u, c.left) << "cull " << c.cull;
        EXPECT_EQ(PixelAt(shown, 16, 10, 3) == 0xFF0000FFu, c.right) << "cull " << c.cull;
    }
}

// A managed texture of any format, filled through LockRect.
Ref<IDirect3DTexture8> MakeTexture(IDirect3DDevice8* device, UINT width, UINT height,
                                   D3DFORMAT format, const void* bytes, size_t rowBytes,
                                   UINT rows) {
    Ref<IDirect3DTexture8> texture;
    // This uses EXPECT because gtest's ASSERT macros only work in functions that return void. A
    // failed creation returns an empty Ref, which callers check with ASSERT_TRUE.
    EXPECT_EQ(device->CreateTexture(width, height, 1, 0, format, D3DPOOL_MANAGED, Out(texture)),
              D3D_OK);
    if (!texture) return texture;
    D3DLOCKED_RECT locked{};
    EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    // The rows argument counts rows of memory, not rows of pixels. For DXT1, one 8-byte row holds
    // a row of 4x4 blocks, so a 4 by 4 texture needs a single row. Source rows are rowBytes long
    // and packed together, while destination rows start at multiples of the lock's Pitch.
    for (UINT y = 0; y < rows; ++y)
        std::memcpy(static_cast<BYTE*>(locked.pBits) + size_t(y) * locked.Pitch,
                    static_cast<const BYTE*>(bytes) + y * rowBytes, rowBytes);
    EXPECT_EQ(texture->UnlockRect(0), D3D_OK);
    return texture;
}

TEST_F(RenderDeviceTest, TextureStageShowsTexelsDiffuseOrTheirProduct) {
    HWND window = MakeWindow(16, 16);
    Ref<IDirect3DDevice8> device = MakeDevice(window);
    ASSERT_TRUE(device);
    ShowVertexColors(device.get());
    // These are 2 by 2 texels in row order: red and green on top, blue and white below. The
    // top-left quarter of the picture is therefore red and the bottom-right quarter white.
    const uint32_t texels[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};
    Ref<IDirect3DTexture8> texture = MakeTexture(device.get(), 2, 2, D3DFMT_A8R8G8B8, texels, 8, 2);
    ASSERT_TRUE(texture);
    ASSERT_EQ(device->SetTexture(0, texture.get()), D3D_OK);
    // Argument 1 is the texture; ShowVertexColors has already made argument 2 the diffuse colour.
    ASSERT_EQ(device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE), D3D_OK);
    // The square's corners lie half a pixel outside the pixel centres, so
    // texel quadrants map onto pixel quadrants.
    const auto square = Square(-0.5f, -0.5f, 15.5f, 15.5f, 0xFF808080u);
    // SELECTARG1 gives the texel and SELECTARG2 gives the grey diffuse colour. MODULATE multiplies
    // each channel: red 0xFF times 0x80, divided by 0xFF, gives 0x80, and white times grey stays
    // grey.
    struct Case {
        DWORD op;
        uint32_t topLeft, bottomRight;
    } const cases[] = {
        {D3DTOP_SELECTARG1, 0xFFFF0000u, 0xFFFFFFFFu},
        {D3DTOP_SELECTARG2, 0xFF808080u, 0xFF808080u},
        {D3DTOP_MODULATE, 0xFF800000u, 0xFF808080u},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(device->SetTextureStageState(0, D3DTSS_COLOROP, c.op), D3D_OK);
        // There is no clear between cases because the square covers every pixel centre, so each
        // draw replaces the whole picture.
        ASSERT_EQ(DrawScreenTriangles(device.get(), square), D3D_OK);
        const auto shown = Shown(device.get(), window);
        EXPECT_EQ(PixelAt(shown, 16, 3, 3), c.topLeft) << "op " << c.op;
        EXPECT_EQ(PixelAt(shown, 16, 12, 12), c.bottomRight) << "op " << c.op;
    }

    // New texels written through a lock show at the next draw.
    ASSERT_EQ(device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1), D3D_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    // Texel 0 is the top-left texel, the one that pixel (3,3) samples.
    static_cast<uint32_t*>(locked.pBits)[0] = 0xFF123456u;
    ASSERT_EQ(texture->UnlockRect(0), D3D_OK);
    ASSERT_EQ(DrawScreenTriangles(device.get(), square), D3D_OK);
    EXPECT_EQ(PixelAt(Shown(device.get(), window), 16, 3, 3), 0xFF123456u);

    // Textures of other formats are read through their own layout.
    const uint16_t red565[4] = {0xF800, 0xF800, 0xF800, 0xF800};
    const uint8_t dxt1Green[8] = {0xE0, 0x07, 0x00, 0x00, 0, 0, 0, 0};
    const uint8_t luminance[4] = {0x40, 0x40, 0x40, 0x40};
    // Every texel in each of these formats has the same colour, so pixel (7,7) shows the expected
    // colour whichever texel it samples.
    struct Other {
        D3DFORMAT format;
        UINT size;
        const void* bytes;
        size_t rowBytes;
        UINT rows;
        uint32_t expected;
    } const others[] = {
        {D3DFMT_R5G6B5, 2, red565, 4, 2, 0xFFFF0000u},
        {D3DFMT_DXT1, 4, dxt1Green, 8, 1, 0xFF00FF00u},
        {D3DFMT_L8, 2, luminance, 2, 2, 0xFF404040u},
    };
    for (const Other& o : others) {
        Ref<IDirect3DTexture8> other =
            MakeTexture(device.get(), o.size, o.size, o.format, o.bytes, o.rowBytes, o.rows);
        ASSERT_TRUE(other);
        ASSERT_EQ(device->SetTexture(0, other.get()), D3D_OK);
        ASSERT_EQ(DrawScreenTriangles(device.get(), square), D3D_OK);
        EXPECT_EQ(PixelAt(Shown(device.get(), window), 16, 7, 7), o.expected)
            << "format " << o.format;
    }
    ASSERT_EQ(device->SetTexture(0, nullptr), D3D_OK);
}

// The layout is a position, a packed colour and one pair of texture coordinates, 24 bytes in all.
// This is the stride given to SetStreamSource. Both the buffer and SetVertexShader use 0x142 as
// the vertex format.
struct SceneVertex {
    float x, y, z;
    uint32_t color;
    float u, v;
};

// The multisample viewer's scene drawn the way the viewer draws it.
TEST_F(RenderDeviceTest, ViewerSceneShowsBothTrianglesAndTheirIntersection) {
    // The white triangle lies in the z = 0 plane and the black one in the x = 0 plane. They share
    // the top vertex (0,1,0), so when the world is turned they cut through each other along the y
    // axis.
    const SceneVertex scene[6] = {{-1, -1, 0, 0xFFFFFFFFu, 0, 0},  {1, -1, 0, 0xFFFFFFFFu, 1, 0},
                                  {0, 1, 0, 0xFFFFFFFFu, 0.5f, 1}, {0, -1, -1, 0xFF000000u, 0, 0},
                                  {0, -1, 1, 0xFF000000u, 1, 0},   {0, 1, 0, 0xFF000000u, 0.5f, 1}};
    HWND window = MakeWindow(64, 64);
    DeviceOptions options;
    options.samples = 4;
    Ref<IDirect3DDevice8> device = MakeDevice(window, options);
    ASSERT_TRUE(device);
    Ref<IDirect3DVertexBuffer8> buffer;
    ASSERT_EQ(device->CreateVertexBuffer(sizeof scene, 0, 0x142, D3DPOOL_DEFAULT, Out(buffer)),
              D3D_OK);
    BYTE* bytes = nullptr;
    ASSERT_EQ(buffer->Lock(0, sizeof scene, &bytes, 0), D3D_OK);
    std::memcpy(bytes, scene, sizeof scene);
    ASSERT_EQ(buffer->Unlock(), D3D_OK);
    ASSERT_EQ(device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE), D3D_OK);
    ASSERT_EQ(device->SetRenderState(D3DRS_LIGHTING, FALSE), D3D_OK);
    ASSERT_EQ(device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE), D3D_OK);

    D3DMATRIX world, view, projection;
    // The eye sits in the x = 0 plane, which is why the black triangle is seen edge on until the
    // world is rotated.
    const D3DVECTOR eye{0, 3, -5}, at{0, 0, 0}, up{0, 1, 0};
    TxMatrixLookAtLH(&view, &eye, &at, &up);
    // Sets a quarter-pi field of view with a square aspect for the 64 by 64 window, a near plane
    // of 1 and a far plane of 100.
    TxMatrixPerspectiveFovLH(&projection, 0.785398185f, 1.0f, 1.0f, 100.0f);
    // Draws one frame the way the viewer does. It rotates the world about y, clears to dark red,
    // sets every transform and state inside the scene, and draws the triangles from vertices 0 and
    // 3 as two separate one-triangle draws. It then presents. Inside the lambda it uses EXPECT,
    // because the lambda returns the picture.
    auto frame = [&](float angleY, DWORD colorOp) {
        TxMatrixRotationY(&world, angleY);
        EXPECT_EQ(
            device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF700000u, 1.0f, 0),
            D3D_OK);
        EXPECT_EQ(device->BeginScene(), D3D_OK);
        device->SetTransform(D3DTS_WORLD, &world);
        device->SetTransform(D3DTS_VIEW, &view);
        device->SetTransform(D3DTS_PROJECTION, &projection);
        device->SetStreamSource(0, buffer.get(), sizeof(SceneVertex));
        device->SetVertexShader(0x142);
        device->SetTextureStageState(0, D3DTSS_COLOROP, colorOp);
        device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
        EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3D_OK);
        EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 3, 1), D3D_OK);
        EXPECT_EQ(device->EndScene(), D3D_OK);
        return Shown(device.get(), window);
    };

    // Facing the camera the white triangle fills the middle; the black one
    // is seen edge on and covers nothing.
    std::vector<uint32_t> shown = frame(0.0f, D3DTOP_SELECTARG2);
    // Two opposite corners show the clear colour, which confirms the triangle stays inside the
    // picture.
    EXPECT_EQ(PixelAt(shown, 64, 0, 0), 0xFF700000u);
    EXPECT_EQ(PixelAt(shown, 64, 63, 63), 0xFF700000u);
    EXPECT_EQ(PixelAt(shown, 64, 28, 36), 0xFFFFFFFFu);
    EXPECT_EQ(PixelAt(shown, 64, 36, 36), 0xFFFFFFFFu);
    // Not a single pixel reads pure black, so the edge-on triangle covers no pixel fully.
    EXPECT_EQ(std::count(shown.begin(), shown.end(), 0xFF000000u), 0);

    // Turned, both show; where they cut each other, one hides the other.
    shown = frame(0.7f, D3DTOP_SELECTARG2);
    // These two counts also bound the last frame below.
    const long white = std::count(shown.begin(), shown.end(), 0xFFFFFFFFu);
    const long black = std::count(shown.begin(), shown.end(), 0xFF000000u);
    EXPECT_GT(white, 100);
    EXPECT_GT(black, 40);

    // Texture colour without textures: both triangles read opaque black.
    shown = frame(0.7f, D3DTOP_SELECTARG1);
    EXPECT_EQ(std::count(shown.begin(), shown.end(), 0xFFFFFFFFu), 0);
    // With no texture bound, SELECTARG1 turns every triangle pixel black. The black count must
    // therefore reach almost all pixels that were white or black in the turned frame, with a slack
    // of 20 pixels for edges.
    EXPECT_GT(std::count(shown.begin(), shown.end(), 0xFF000000u), white + black - 20);
}

TEST_F(RenderDeviceTest, DrawingCallsRefuseWhatTheyCannotDraw) {
    HWND window = MakeWindow(8, 8);
    Ref<IDirect3DDevice8> device = MakeDevice(window);
    ASSERT_TRUE(device);
    const auto tri = Square(0, 0, 8, 8, 0xFFFFFFFFu);
    // This is the vertex size. The stride of 8 used later is smaller than this.
    const UINT stride = sizeof(ScreenVertexData);

    EXPECT_EQ(device->SetVertexShader(rastertest::kScreenFvf), D3D_OK);
    // Drawing before BeginScene is refused.
    EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tri.data(), stride),
              D3DERR_INVALIDCALL)
        << "outside a scene";
    EXPECT_EQ(device->EndScene(), D3DERR_INVALIDCALL);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    // A second BeginScene inside an open scene is refused. The scene opened just before stays open
    // for the rest of the test.
    EXPECT_EQ(device->BeginScene(), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_INVALIDCALL)
        << "inside a scene";
    EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, nullptr, stride), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tri.data(), 8), D3DERR_INVALIDCALL)
        << "stride below the vertex size";
    // A point list returns "not implemented" rather than an invalid-call error.
    EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_POINTLIST, 1, tri.data(), stride), E_NOTIMPL);
    // Nothing has been bound to stream 0 yet.
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3DERR_INVALIDCALL)
        << "no vertex buffer";

    Ref<IDirect3DVertexBuffer8> buffer;
    // The buffer has room for the six vertices of tri. Its contents are never written, and no
    // picture is checked here.
    ASSERT_EQ(device->CreateVertexBuffer(static_cast<UINT>(stride * tri.size()), 0,
                                         rastertest::kScreenFvf, D3DPOOL_MANAGED, Out(buffer)),
              D3D_OK);
    ASSERT_EQ(device->SetStreamSource(0, buffer.get(), stride), D3D_OK);
    // Two triangles starting at vertex 0 use vertices 0..5, which is exactly the buffer.
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2), D3D_OK);
    // Starting at vertex 1, two triangles would need vertices 1..6, one more than the six the
    // buffer holds.
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 1, 2), D3DERR_INVALIDCALL)
        << "past the buffer's end";
    // A start this close to 2^32 would wrap around once the three vertices are added, and the call
    // must still be refused.
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0xFFFFFFF0u, 1), D3DERR_INVALIDCALL);
    // A strip of 2 triangles needs 4 vertices, here vertices 2..5, which fit in the buffer.
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 2, 2), D3D_OK);
    BYTE* bytes = nullptr;
    // A size of 0 locks the whole buffer. Drawing from the buffer while it is locked is refused.
    ASSERT_EQ(buffer->Lock(0, 0, &bytes, 0), D3D_OK);
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3DERR_INVALIDCALL) << "locked";
    ASSERT_EQ(buffer->Unlock(), D3D_OK);

    // Drawing from memory leaves stream 0 empty.
    EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, tri.data(), stride), D3D_OK);
    IDirect3DVertexBuffer8* bound = nullptr;
    // The stride starts at 1, so reading back 0 proves that GetStreamSource wrote it. A null
    // buffer needs no Release.
    UINT boundStride = 1;
    ASSERT_EQ(device->GetStreamSource(0, &bound, &boundStride), D3D_OK);
    EXPECT_EQ(bound, nullptr);
    EXPECT_EQ(boundStride, 0u);
    // Closes the scene that was opened before the refusals.
    EXPECT_EQ(device->EndScene(), D3D_OK);
}

TEST_F(RenderDeviceTest, WhatTheProgramWritesIntoTheBackBufferStays) {
    HWND window = MakeWindow(8, 8);
    DeviceOptions options;
    // A lockable 16-bit R5G6B5 back buffer lets the test read and write pixels in their stored
    // form.
    options.lockable = true;
    options.format = D3DFMT_R5G6B5;
    Ref<IDirect3DDevice8> device = MakeDevice(window, options);
    ASSERT_TRUE(device);
    ShowVertexColors(device.get());
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FFu, 1.0f, 0), D3D_OK);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    ASSERT_EQ(device->EndScene(), D3D_OK);

    Ref<IDirect3DSurface8> backBuffer;
    ASSERT_EQ(device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, Out(backBuffer)), D3D_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(backBuffer->LockRect(&locked, nullptr, 0), D3D_OK);
    // Pixel 0 holds the blue clear colour packed into 16 bits.
    EXPECT_EQ(static_cast<uint16_t*>(locked.pBits)[0], 0x001F) << "the clear reached memory";
    static_cast<uint16_t*>(locked.pBits)[0] = 0xF800; // red
    ASSERT_EQ(backBuffer->UnlockRect(), D3D_OK);

    // Drawing the right half keeps the program's pixel on the left.
    ASSERT_EQ(DrawScreenTriangles(device.get(), Square(4, 0, 8, 8, 0xFF00FF00u)), D3D_OK);
    ASSERT_EQ(backBuffer->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    const uint16_t* row = static_cast<uint16_t*>(locked.pBits);
    // Pixel 0 keeps the program's red and pixel 1 the blue clear. Pixel 5 lies in the drawn half,
    // columns 4..7, so it holds green in 16-bit form.
    EXPECT_EQ(row[0], 0xF800);
    EXPECT_EQ(row[1], 0x001F);
    EXPECT_EQ(row[5], 0x07E0);
    ASSERT_EQ(backBuffer->UnlockRect(), D3D_OK);
    const auto shown = Shown(device.get(), window);
    // Presenting widens the 16-bit pixels to 32 bits, so the written pixel shows as full red.
    EXPECT_EQ(PixelAt(shown, 8, 0, 0), 0xFFFF0000u);
    EXPECT_EQ(PixelAt(shown, 8, 6, 0), 0xFF00FF00u);
}

TEST_F(RenderDeviceTest, MultisampleStatesTurnSmoothingOffAndMaskSamples) {
    HWND window = MakeWindow(16, 16);
    DeviceOptions options;
    options.samples = 4;
    Ref<IDirect3DDevice8> device = MakeDevice(window, options);
    ASSERT_TRUE(device);
    ShowVertexColors(device.get());
    const std::vector<ScreenVertexData> tri = {At(1.3f, 1.1f), At(14.2f, 2.6f), At(2.4f, 14.7f)};
    // Counts pixels that are neither pure white nor pure black, which marks partial coverage.
    auto between = [](const std::vector<uint32_t>& shown) {
        return std::count_if(shown.begin(), shown.end(),
                             [](uint32_t c) { return c != 0xFFFFFFFFu && c != 0xFF000000u; });
    };
    // With antialiasing off, even the 4-sample device draws hard edges.
    ASSERT_EQ(device->SetRenderState(D3DRS_MULTISAMPLEANTIALIAS, FALSE), D3D_OK);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0), D3D_OK);
    ASSERT_EQ(DrawScreenTriangles(device.get(), tri), D3D_OK);
    EXPECT_EQ(between(Shown(device.get(), window)), 0);

    // Only sample 0 written: a covered pixel is a quarter white.
    ASSERT_EQ(device->SetRenderState(D3DRS_MULTISAMPLEANTIALIAS, TRUE), D3D_OK);
    // Mask 0x1 lets only sample 0 of the 4 be written, and the other samples keep the black clear.
    // A fully covered pixel then resolves to a quarter of white: 255/4 rounds to 64, which is 0x40
    // in each channel.
    ASSERT_EQ(device->SetRenderState(D3DRS_MULTISAMPLEMASK, 0x1), D3D_OK);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0), D3D_OK);
    ASSERT_EQ(DrawScreenTriangles(device.get(), tri), D3D_OK);
    EXPECT_EQ(PixelAt(Shown(device.get(), window), 16, 4, 4), 0xFF404040u);
}

TEST_F(RenderDeviceTest, ALockableDepthSurfaceHoldsTheDrawnDepth) {
    HWND window = MakeWindow(8, 8);
    // The device is built by hand because DeviceOptions has no field for the depth format.
    D3DPRESENT_PARAMETERS p = OffscreenParameters(0, 0);
    p.AutoDepthStencilFormat = D3DFMT_D16_LOCKABLE;
    Ref<IDirect3DDevice8> device;
    ASSERT_EQ(d3d_->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window,
                                 D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p, Out(device)),
              D3D_OK);
    ShowVertexColors(device.get());
    // Only depth is cleared. The value 1.0 is stored in D16 as 65535.
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3D_OK);
    // Covers columns 0..3 of every row at depth 0.5.
    ASSERT_EQ(DrawScreenTriangles(device.get(), Square(0, 0, 4, 8, 0xFFFFFFFFu, 0.5f)), D3D_OK);
    Ref<IDirect3DSurface8> depth;
    ASSERT_EQ(device->GetDepthStencilSurface(Out(depth)), D3D_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(depth->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    const uint16_t* row = static_cast<uint16_t*>(locked.pBits);
    // Column 1 is covered: 0.5 times 65535 is 32767.5, which is stored as 32768. Column 6 lies
    // outside the square and keeps the cleared 65535.
    EXPECT_EQ(row[1], 32768);
    EXPECT_EQ(row[6], 65535);
    ASSERT_EQ(depth->UnlockRect(), D3D_OK);
}

} // namespace
} // namespace txtest
