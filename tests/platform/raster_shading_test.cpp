// Rasterizer core: the colour of covered pixels (stage 0 operations,
// texture addressing, perspective-correct interpolation, vertex formats).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "tx/math_matrix.h"
#include "raster_test_helpers.h"

// The project's internals, used unqualified.
using namespace txlib;
using namespace txwin32;

namespace {

using namespace rastertest;
using txraster::PipelineState;
using txraster::Rasterizer;
using txraster::SampleBuffer;
using txraster::TextureImage;

// Draws small primitives through the rastertest helpers and checks the colour of covered pixels
// read back from a fresh SampleBuffer. Each case starts from PlainState, which shows the vertex
// diffuse colour unchanged, and changes only the stage 0, texture, lighting or shading setting
// under test. The cases cover stage 0 colour and alpha operations, lighting without lights, the
// four texture address modes, perspective-correct interpolation, flat shading, finding parts in a
// vertex with many parts, and one colour for all covered samples of a pixel. Square returns two
// triangles spanning (0,0) to (size,size) with one colour and one coordinate pair.
std::vector<ScreenVertexData> Square(int size, uint32_t color, float u = 0.5f, float v = 0.5f) {
    const float s = static_cast<float>(size);
    return {At(0, 0, color, 0.5f, u, v), At(s, 0, color, 0.5f, u, v), At(0, s, color, 0.5f, u, v),
            At(s, 0, color, 0.5f, u, v), At(s, s, color, 0.5f, u, v), At(0, s, color, 0.5f, u, v)};
}

TEST(RasterShading, StageZeroOperationsCombineTextureAndDiffuse) {
    // Distinct channel values let each operation's arithmetic be told apart channel by channel.
    const uint32_t diffuse = 0x80C04020u;
    const uint32_t texel = 0x40FF8010u;
    const TextureImage texture{&texel, 1, 1, 1};
    struct Case {
        const char* what;
        DWORD colorOp, arg1, arg2, alphaOp, alphaArg1;
        bool withTexture;
        uint32_t expected;
    } const cases[] = {
        {"texture", D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_DISABLE, 0, true,
         0x80FF8010u},
        {"diffuse", D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_DISABLE, 0, true,
         0x80C04020u},
        // Products rounded: C0*FF/FF = C0, 40*80/FF = 20, 20*10/FF = 2.
        {"modulate", D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_DISABLE, 0, true,
         0x80C02002u},
        {"modulate 2x saturates", D3DTOP_MODULATE2X, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_DISABLE,
         0, true, 0x80FF4004u},
        {"add saturates", D3DTOP_ADD, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_DISABLE, 0, true,
         0x80FFC030u},
        {"disabled stage shows diffuse", D3DTOP_DISABLE, D3DTA_TEXTURE, D3DTA_DIFFUSE,
         D3DTOP_SELECTARG1, D3DTA_TEXTURE, true, 0x80C04020u},
        {"complemented factor", D3DTOP_SELECTARG1, D3DTA_TFACTOR | 0x10u, D3DTA_DIFFUSE,
         D3DTOP_DISABLE, 0, true, 0x80CBA987u},
        {"alpha from the texture", D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_DIFFUSE,
         D3DTOP_SELECTARG1, D3DTA_TEXTURE, true, 0x40C04020u},
        {"no texture reads opaque black", D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE,
         D3DTOP_SELECTARG1, D3DTA_TEXTURE, false, 0xFF000000u},
    };
    // One rasterizer is reused across cases, while the state and target are rebuilt for each, so
    // nothing carries over between cases.
    Rasterizer rasterizer;
    for (const Case& c : cases) {
        PipelineState state = PlainState(4, 4);
        state.stage0.colorOp = c.colorOp;
        state.stage0.colorArg1 = c.arg1;
        state.stage0.colorArg2 = c.arg2;
        state.stage0.alphaOp = c.alphaOp;
        state.stage0.alphaArg1 = c.alphaArg1;
        // A complemented factor inverts its RGB: 0x34, 0x56 and 0x78 become 0xCB, 0xA9 and 0x87.
        // With the alpha operation disabled, alpha stays at the diffuse 0x80. Modulate 2x doubles
        // 0xC0 to 0x180, which saturates at 0xFF. Disabling the colour operation also ignores the
        // alpha operation that selects the texture.
        state.textureFactor = 0x12345678u;
        state.texture = c.withTexture ? &texture : nullptr;
        SampleBuffer target;
        ASSERT_EQ(target.Allocate(4, 4, 1, false), S_OK);
        ASSERT_EQ(DrawList(rasterizer, state, target, Square(4, diffuse), kScreenFvf), S_OK);
        // Pixel (1,1) lies well inside the square, away from any edge rule.
        EXPECT_EQ(*target.ColorAt(1, 1), c.expected)
            << c.what << ": got " << std::hex << *target.ColorAt(1, 1);
    }
}

TEST(RasterShading, LightingWithoutLightsIsBlackAndKeepsAlpha) {
    PipelineState state = PlainState(4, 4);
    state.lighting = true;
    const std::vector<ModelVertex> quad = {
        {-1, -1, 0.5f, 0x80FFFFFFu, 0, 0}, {-1, 1, 0.5f, 0x80FFFFFFu, 0, 0},
        {1, 1, 0.5f, 0x80FFFFFFu, 0, 0},   {-1, -1, 0.5f, 0x80FFFFFFu, 0, 0},
        {1, 1, 0.5f, 0x80FFFFFFu, 0, 0},   {1, -1, 0.5f, 0x80FFFFFFu, 0, 0}};
    SampleBuffer target;
    ASSERT_EQ(target.Allocate(4, 4, 1, false), S_OK);
    // Clearing to a distinct colour first means an undrawn quad would show as 0xFF123456 instead
    // of the expected value.
    target.ClearColor(target.Bounds(), 0xFF123456u);
    Rasterizer rasterizer;
    ASSERT_EQ(DrawList(rasterizer, state, target, quad, kModelFvf), S_OK);
    // With no lights, the lit RGB is zero while alpha still comes from the vertex diffuse 0x80.
    EXPECT_EQ(*target.ColorAt(2, 2), 0x80000000u);
    // Pretransformed vertices are never lit.
    ASSERT_EQ(DrawList(rasterizer, state, target, Square(4, 0x80FFFFFFu), kScreenFvf), S_OK);
    EXPECT_EQ(*target.ColorAt(2, 2), 0x80FFFFFFu);
}

TEST(RasterShading, TextureAddressModesRepeatMirrorClampOrBorder) {
    // Four texels; u runs from 0 at the left edge of pixel 0 to 2 at the
    // right edge of pixel 7, so pixel p samples u = (p + 0.5) / 4.
    const uint32_t texels[4] = {0xFF000010u, 0xFF000020u, 0xFF000030u, 0xFF000040u};
    // Blue channels 0x10 to 0x40 identify which of the four texels each pixel sampled.
    const TextureImage texture{texels, 4, 1, 4};
    const std::vector<ScreenVertexData> band = {
        At(-0.5f, -0.5f, 0, 0.5f, 0, 0), At(7.5f, -0.5f, 0, 0.5f, 2, 0),
        At(-0.5f, 1.5f, 0, 0.5f, 0, 0),  At(7.5f, -0.5f, 0, 0.5f, 2, 0),
        At(7.5f, 1.5f, 0, 0.5f, 2, 0),   At(-0.5f, 1.5f, 0, 0.5f, 0, 0)};
    struct Case {
        DWORD mode;
        uint32_t blue[8];
    } const cases[] = {
        {D3DTADDRESS_WRAP, {0x10, 0x20, 0x30, 0x40, 0x10, 0x20, 0x30, 0x40}},
        {D3DTADDRESS_MIRROR, {0x10, 0x20, 0x30, 0x40, 0x40, 0x30, 0x20, 0x10}},
        {D3DTADDRESS_CLAMP, {0x10, 0x20, 0x30, 0x40, 0x40, 0x40, 0x40, 0x40}},
        {D3DTADDRESS_BORDER, {0x10, 0x20, 0x30, 0x40, 0, 0, 0, 0}},
    };
    Rasterizer rasterizer;
    for (const Case& c : cases) {
        PipelineState state = PlainState(8, 1);
        state.stage0.colorOp = D3DTOP_SELECTARG1;
        state.stage0.colorArg1 = D3DTA_TEXTURE;
        state.stage0.addressU = c.mode;
        state.texture = &texture;
        SampleBuffer target;
        ASSERT_EQ(target.Allocate(8, 1, 1, false), S_OK);
        ASSERT_EQ(DrawList(rasterizer, state, target, band, kScreenFvf), S_OK);
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(*target.ColorAt(x, 0) & 0xFF, c.blue[x]) << "mode " << c.mode << " x " << x;
    }
}

// A plane turned away from the eye: texture coordinate and colour must
// follow the perspective, not the screen.
TEST(RasterShading, InterpolationIsPerspectiveCorrect) {
    const int width = 64, height = 4;
    std::vector<uint32_t> texels(64);
    for (int i = 0; i < 64; ++i)
        texels[i] = 0xFF000000u | static_cast<uint32_t>(i);
    const TextureImage texture{texels.data(), 64, 1, 64};

    PipelineState state = PlainState(width, height);
    // A quarter-turn field of view with aspect 1 makes the screen position x / z.
    TxMatrixPerspectiveFovLH(&state.projection, 1.57079637f, 1.0f, 1.0f, 100.0f);
    // Left edge at x = -1, z = 1.5; right edge at x = 3, z = 6. With a 90
    // degree field of view the screen position is x / z, and the ray through
    // screen position s meets the plane at t = (1 + 1.5 s) / (4 - 4.5 s).
    const std::vector<ModelVertex> plane = {
        {-1, -10, 1.5f, 0xFF000000u, 0, 0}, {3, -10, 6, 0xFFFF0000u, 1, 0},
        {-1, 10, 1.5f, 0xFF000000u, 0, 0},  {3, -10, 6, 0xFFFF0000u, 1, 0},
        {3, 10, 6, 0xFFFF0000u, 1, 0},      {-1, 10, 1.5f, 0xFF000000u, 0, 0}};
    Rasterizer rasterizer;
    for (bool textured : {true, false}) {
        state.stage0.colorOp = textured ? D3DTOP_SELECTARG1 : D3DTOP_SELECTARG2;
        state.stage0.colorArg1 = D3DTA_TEXTURE;
        state.texture = &texture;
        SampleBuffer target;
        ASSERT_EQ(target.Allocate(width, height, 1, false), S_OK);
        ASSERT_EQ(DrawList(rasterizer, state, target, plane, kModelFvf), S_OK);
        int checked = 0;
        for (int x = 0; x < width; ++x) {
            // At x = 32, s = 0 and t = 1 / 4, so the texel should be 16 and red about 64.
            // Interpolating across the screen would instead give about 0.57, since the edges
            // project to -0.67 and 0.5.
            const double s = (x - width / 2.0) / (width / 2.0); // pixel centre
            const double t = (1 + 1.5 * s) / (4 - 4.5 * s);
            // Columns near the plane's ends are skipped, and the count check after the loop still
            // requires more than 30 tested columns.
            if (t < 0.01 || t > 0.99) continue;
            const uint32_t c = *target.ColorAt(x, 2);
            if (textured) {
                EXPECT_NEAR(static_cast<double>(c & 0xFF), std::floor(t * 64), 1.0) << x;
            } else {
                // Untextured, the colour argument is the diffuse from PlainState, whose red runs
                // from 0 to 255 across the plane.
                EXPECT_NEAR(static_cast<double>((c >> 16) & 0xFF), 255 * t, 1.0) << x;
            }
            ++checked;
        }
        EXPECT_GT(checked, 30);
    }
}

TEST(RasterShading, FlatShadingTakesTheFirstVertexColor) {
    PipelineState state = PlainState(8, 8);
    state.flatShading = true;
    // The three vertices differ, so any pixel showing something other than the first vertex's
    // colour would mean interpolation took place.
    const std::vector<ScreenVertexData> tri = {At(0, 0, 0xFF112233u), At(8, 0, 0xFFFFFFFFu),
                                               At(0, 8, 0xFF000000u)};
    SampleBuffer target;
    ASSERT_EQ(target.Allocate(8, 8, 1, false), S_OK);
    Rasterizer rasterizer;
    ASSERT_EQ(DrawList(rasterizer, state, target, tri, kScreenFvf), S_OK);
    EXPECT_EQ(*target.ColorAt(1, 1), 0xFF112233u);
    EXPECT_EQ(*target.ColorAt(5, 1), 0xFF112233u);
    EXPECT_EQ(*target.ColorAt(1, 5), 0xFF112233u);
}

// A vertex carrying a normal, a specular colour and two coordinate sets of
// different sizes: the rasterizer must find each part at its offset.
TEST(RasterShading, ReadsEveryPartOfARichVertexFormat) {
    struct RichVertex {
        float x, y, z, rhw;
        uint32_t diffuse, specular;
        float s0, t0, r0; // set 0: three floats
        float s1, t1;     // set 1: two floats
    };
    const DWORD fvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX2 |
                      (1u << 16); // set 0 has three coordinates
    txraster::VertexLayout layout;
    ASSERT_TRUE(txraster::ParseVertexFormat(fvf, &layout));
    // Sizes add to 16 + 4 + 4 + 12 + 8 = 44 bytes, so the struct has no padding and matches the
    // parsed stride.
    ASSERT_EQ(layout.stride, sizeof(RichVertex));

    const uint32_t texels[2] = {0xFF0000AAu, 0xFF0000BBu};
    const TextureImage texture{texels, 2, 1, 2};
    auto corner = [](float x, float y) {
        // Set 0 has u = 0.25, which falls in texel 0 (0xAA), and set 1 has u = 0.75, which falls
        // in texel 1 (0xBB); the extra coordinates are 0.
        return RichVertex{x, y, 0.5f, 1.0f, 0xFF102030u, 0xFF405060u, 0.25f, 0, 0, 0.75f, 0};
    };
    const std::vector<RichVertex> tri = {corner(0, 0), corner(8, 0), corner(0, 8)};
    Rasterizer rasterizer;
    struct Case {
        DWORD arg, texCoordIndex;
        uint32_t expected;
    } const cases[] = {{D3DTA_DIFFUSE, 0, 0xFF102030u},
                       {D3DTA_SPECULAR, 0, 0xFF405060u},
                       {D3DTA_TEXTURE, 0, 0xFF0000AAu},
                       {D3DTA_TEXTURE, 1, 0xFF0000BBu}};
    for (const Case& c : cases) {
        PipelineState state = PlainState(8, 8);
        state.stage0.colorOp = D3DTOP_SELECTARG1;
        state.stage0.colorArg1 = c.arg;
        state.stage0.texCoordIndex = c.texCoordIndex;
        state.texture = &texture;
        SampleBuffer target;
        ASSERT_EQ(target.Allocate(8, 8, 1, false), S_OK);
        ASSERT_EQ(DrawList(rasterizer, state, target, tri, fvf), S_OK);
        // The comparison ignores alpha by forcing its byte to 0xFF.
        EXPECT_EQ(*target.ColorAt(2, 2) | 0xFF000000u, c.expected)
            << "argument " << c.arg << ", set " << c.texCoordIndex;
    }
}

TEST(RasterShading, ColorIsComputedOncePerPixel) {
    // A colour gradient over a triangle with sloped edges: the samples of a
    // pixel that the triangle covers all carry the same value.
    PipelineState state = PlainState(16, 16);
    const std::vector<ScreenVertexData> tri = {
        At(1.3f, 0.7f, 0xFFFF0000u), At(14.6f, 5.2f, 0xFF00FF00u), At(4.1f, 15.3f, 0xFF0000FFu)};
    SampleBuffer target;
    // Sixteen samples per pixel give the sloped edges many partly covered pixels.
    ASSERT_EQ(target.Allocate(16, 16, 16, false), S_OK);
    Rasterizer rasterizer;
    ASSERT_EQ(DrawList(rasterizer, state, target, tri, kScreenFvf), S_OK);
    int partial = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const uint32_t* s = target.ColorAt(x, y);
            uint32_t value = 0;
            int covered = 0;
            for (int i = 0; i < 16; ++i) {
                // Samples start at 0 and every vertex colour is opaque, so a zero sample is one
                // the triangle missed.
                if (s[i] == 0) continue;
                if (covered++ == 0) value = s[i];
                EXPECT_EQ(s[i], value) << "pixel " << x << "," << y;
            }
            if (covered > 0 && covered < 16) ++partial;
        }
    // Requiring more than 10 partly covered pixels keeps the check from passing on interior pixels
    // alone.
    EXPECT_GT(partial, 10);
}

} // namespace
