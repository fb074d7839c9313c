// Rasterizer core: vertex format layouts, texel conversion and the sample
// buffer's storage, clearing and resolve.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/raster/image_ops.h"
#include "platform/raster/sample_buffer.h"
#include "platform/raster/texel_decode.h"
#include "platform/raster/vertex_format.h"

// The project's internals, used unqualified.
using namespace txlib;
using namespace txwin32;

namespace {

using txraster::ParseVertexFormat;
using txraster::VertexLayout;

// Checks the rasterizer's format and buffer helpers against hand-computed results. Vertex-format
// parsing is checked against byte offsets and strides found by summing each part's size in order.
// Every texel format family is decoded to 32-bit ARGB, and the multisample buffer's allocation,
// clipped clears, rounded resolve and deferred clears are exercised. The file also covers depth
// quantisation and the encode, fit and stretch image operations. Each test builds its own buffers
// and prefills outputs with a sentinel, so writes outside the requested area show up as
// mismatches.
TEST(VertexFormat, LaysOutEveryPartInOrder) {
    VertexLayout l;
    ASSERT_TRUE(ParseVertexFormat(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1, &l));
    // Position takes 12 bytes and diffuse 4, so diffuse sits at 12 and the single pair of floats
    // at 16, giving 12 + 4 + 8 = 24.
    EXPECT_EQ(l.stride, 24u);
    EXPECT_FALSE(l.pretransformed);
    EXPECT_EQ(l.diffuseOffset, 12);
    EXPECT_EQ(l.texCoordSets, 1);
    EXPECT_EQ(l.texCoordOffset[0], 16);
    EXPECT_EQ(l.texCoordFloats[0], 2);

    ASSERT_TRUE(ParseVertexFormat(D3DFVF_XYZRHW | D3DFVF_DIFFUSE, &l));
    // A pretransformed position is four floats (16 bytes), so diffuse moves to 16; an absent part
    // reports offset -1.
    EXPECT_EQ(l.stride, 20u);
    EXPECT_TRUE(l.pretransformed);
    EXPECT_EQ(l.diffuseOffset, 16);
    EXPECT_EQ(l.specularOffset, -1);
    EXPECT_EQ(l.texCoordSets, 0);

    // Normal, point size, both colours and three coordinate sets of one,
    // four and two floats.
    const DWORD rich = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_PSIZE | D3DFVF_DIFFUSE |
                       D3DFVF_SPECULAR | (3u << D3DFVF_TEXCOUNT_SHIFT) | (3u << 16) | (2u << 18);
    ASSERT_TRUE(ParseVertexFormat(rich, &l));
    // Running sum: position 0..12, normal 12..24, point size 24..28, diffuse 28..32, specular
    // 32..36, then sets of 1, 4 and 2 floats at 36, 40 and 56, ending at 64.
    EXPECT_EQ(l.normalOffset, 12);
    EXPECT_EQ(l.pointSizeOffset, 24);
    EXPECT_EQ(l.diffuseOffset, 28);
    EXPECT_EQ(l.specularOffset, 32);
    EXPECT_EQ(l.texCoordOffset[0], 36);
    EXPECT_EQ(l.texCoordFloats[0], 1);
    EXPECT_EQ(l.texCoordOffset[1], 40);
    EXPECT_EQ(l.texCoordFloats[1], 4);
    EXPECT_EQ(l.texCoordOffset[2], 56);
    EXPECT_EQ(l.texCoordFloats[2], 2);
    EXPECT_EQ(l.stride, 64u);

    // Two blend weights sit between the position and the rest.
    ASSERT_TRUE(ParseVertexFormat(0x008u | D3DFVF_TEX1, &l));
    // Position 12 bytes plus two 4-byte weights puts the coordinate pair at 20 and the stride at
    // 20 + 8 = 28.
    EXPECT_EQ(l.blendWeights, 2);
    EXPECT_EQ(l.texCoordOffset[0], 20);
    EXPECT_EQ(l.stride, 28u);

    // Each of these must be refused: no parts at all, no position, a reserved bit, and a
    // coordinate-set count of 9.
    const DWORD invalid[] = {0u, D3DFVF_NORMAL | D3DFVF_DIFFUSE, D3DFVF_XYZ | D3DFVF_RESERVED0,
                             D3DFVF_XYZ | (9u << D3DFVF_TEXCOUNT_SHIFT), D3DFVF_XYZ | 0x2000u};
    for (DWORD fvf : invalid)
        EXPECT_FALSE(ParseVertexFormat(fvf, &l)) << std::hex << fvf;
    // A null output pointer is refused rather than written through.
    EXPECT_FALSE(ParseVertexFormat(D3DFVF_XYZ, nullptr));

    // Vertex buffers may hold vertices without a position: described, with
    // their size, but never drawn.
    ASSERT_TRUE(txraster::DescribeVertexFormat(D3DFVF_NORMAL | D3DFVF_DIFFUSE, &l));
    // Unlike ParseVertexFormat, DescribeVertexFormat accepts a missing position and still sums the
    // sizes: normal at 0, diffuse at 12, stride 16.
    EXPECT_FALSE(l.hasPosition);
    EXPECT_EQ(l.normalOffset, 0);
    EXPECT_EQ(l.diffuseOffset, 12);
    EXPECT_EQ(l.stride, 16u);
    EXPECT_TRUE(txraster::DescribeVertexFormat(0u, &l));
    EXPECT_EQ(l.stride, 0u);
    // The reserved bit is refused even where a missing position is allowed.
    EXPECT_FALSE(txraster::DescribeVertexFormat(D3DFVF_DIFFUSE | D3DFVF_RESERVED0, &l));
}

// One row of encoded bytes and the ARGB value expected for each texel; the row's width is the
// number of expected values.
struct TexelCase {
    D3DFORMAT format;
    std::vector<uint8_t> bytes;
    std::vector<uint32_t> expected;
};

TEST(TexelDecode, EveryFormatFamilyReadsAsArgb) {
    // Multi-byte texels are little-endian: A8R8G8B8 bytes 44 33 22 11 read as 0x11223344. Formats
    // without alpha read as 0xFF. In R5G6B5, the third texel 0x8410 expands 16, 32, 16 to 0x84,
    // 0x82, 0x84. In DXT1, 0xE4 gives texels codes 0 to 3 in turn. In DXT5, 0x88 0x00 packs 3-bit
    // codes 0, 1 and 2, and code 2 is (6 * 255) / 7 = 218.6, expected as 0xDB.
    const TexelCase cases[] = {
        {D3DFMT_A8R8G8B8, {0x44, 0x33, 0x22, 0x11}, {0x11223344u}},
        {D3DFMT_X8R8G8B8, {0x44, 0x33, 0x22, 0x00}, {0xFF223344u}},
        {D3DFMT_R8G8B8, {0x44, 0x33, 0x22}, {0xFF223344u}},
        {D3DFMT_R5G6B5,
         {0x00, 0xF8, 0xE0, 0x07, 0x10, 0x84},
         {0xFFFF0000u, 0xFF00FF00u, 0xFF848284u}},
        {D3DFMT_A1R5G5B5, {0x00, 0x7C, 0x1F, 0x80}, {0x00FF0000u, 0xFF0000FFu}},
        {D3DFMT_X1R5G5B5, {0x00, 0x7C}, {0xFFFF0000u}},
        {D3DFMT_A4R4G4B4, {0x00, 0x8F}, {0x88FF0000u}},
        {D3DFMT_X4R4G4B4, {0x0F, 0x00}, {0xFF0000FFu}},
        {D3DFMT_R3G3B2, {0xE0, 0x03}, {0xFFFF0000u, 0xFF0000FFu}},
        {D3DFMT_A8R3G3B2, {0x1C, 0x40}, {0x4000FF00u}},
        {D3DFMT_A8, {0x80}, {0x80000000u}},
        {D3DFMT_L8, {0x40}, {0xFF404040u}},
        {D3DFMT_A8L8, {0x40, 0x80}, {0x80404040u}},
        {D3DFMT_A4L4, {0xF4}, {0xFF444444u}},
        {D3DFMT_A2B10G10R10, {0xFF, 0x03, 0x00, 0xC0}, {0xFFFF0000u}},
        {D3DFMT_G16R16, {0xFF, 0xFF, 0x00, 0x00}, {0xFFFF00FFu}},
        // Signed channels keep their positive part: u = 127, v = -128.
        {D3DFMT_V8U8, {0x7F, 0x80}, {0xFFFF00FFu}},
        {D3DFMT_Q8W8V8U8, {0x7F, 0x00, 0x81, 0x7F}, {0xFFFF0000u}},
        // The unsigned L beside signed fields samples as blue.
        {D3DFMT_L6V5U5, {0x21, 0xFC}, {0xFF1111FFu}},
        {D3DFMT_X8L8V8U8, {0x7F, 0x80, 0x40, 0x00}, {0xFFFF0040u}},
        {D3DFMT_V16U16, {0xFF, 0x7F, 0x00, 0x80}, {0xFFFF00FFu}},
        {D3DFMT_W11V11U10, {0x00, 0x00, 0xE0, 0x7F}, {0xFF0000FFu}},
        {D3DFMT_A2W10V10U10, {0xFF, 0x01, 0x00, 0xC0}, {0xFFFF0000u}},
        {D3DFMT_YUY2, {235, 128, 16, 128}, {0xFFFFFFFFu, 0xFF000000u}},
        {D3DFMT_UYVY, {128, 16, 128, 235}, {0xFF000000u, 0xFFFFFFFFu}},
        // Red and blue end points, then the two thirds between them.
        {D3DFMT_DXT1,
         {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0, 0, 0},
         {0xFFFF0000u, 0xFF0000FFu, 0xFFAA0055u, 0xFF5500AAu}},
        // End points in the other order: half-way colour and transparency.
        {D3DFMT_DXT1,
         {0x1F, 0x00, 0x00, 0xF8, 0xE4, 0, 0, 0},
         {0xFF0000FFu, 0xFFFF0000u, 0xFF800080u, 0x00000000u}},
        {D3DFMT_DXT3,
         {0x8F, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0},
         {0xFFFFFFFFu, 0x88FFFFFFu}},
        // Alpha end points 255 and 0; texels use alpha codes 0, 1, 2.
        {D3DFMT_DXT5,
         {0xFF, 0x00, 0x88, 0x00, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0},
         {0xFFFFFFFFu, 0x00FFFFFFu, 0xDBFFFFFFu}},
    };
    for (const TexelCase& c : cases) {
        const int width = static_cast<int>(c.expected.size());
        // Sixteen sentinel slots, more than any case's width, so the slot right after the last
        // texel can be checked.
        std::vector<uint32_t> out(16, 0xDEADBEEFu);
        ASSERT_TRUE(txraster::DecodeTexels(c.format, c.bytes.data(), c.bytes.size(), width, 1,
                                           out.data(), 16))
            << std::hex << c.format;
        for (int x = 0; x < width; ++x)
            EXPECT_EQ(out[x], c.expected[x])
                << "format " << std::hex << c.format << " texel " << x << ": " << out[x];
        // Nothing is written past the requested texels.
        EXPECT_EQ(out[width], 0xDEADBEEFu);
    }
}

TEST(TexelDecode, PalettesPartialBlocksAndUnknownFormats) {
    PALETTEENTRY palette[256] = {};
    // The entry's fields are red, green, blue and flags; P8 takes its alpha from the flags, so
    // index 3 reads 0x40102030.
    palette[3] = PALETTEENTRY{0x10, 0x20, 0x30, 0x40};
    const uint8_t indices[] = {3, 0x99, 3};
    uint32_t out[2] = {};
    ASSERT_TRUE(txraster::DecodeTexels(D3DFMT_P8, indices, 1, 1, 1, out, 1, palette));
    EXPECT_EQ(out[0], 0x40102030u);
    // A8P8 reads the index byte and then an alpha byte, here 0x99, replacing the palette's flags.
    ASSERT_TRUE(txraster::DecodeTexels(D3DFMT_A8P8, indices, 2, 1, 1, out, 1, palette));
    EXPECT_EQ(out[0], 0x99102030u);
    // Without a palette, as the library's codecs read them: opaque white.
    ASSERT_TRUE(txraster::DecodeTexels(D3DFMT_P8, indices, 1, 1, 1, out, 1, nullptr));
    EXPECT_EQ(out[0], 0xFFFFFFFFu);
    ASSERT_TRUE(txraster::DecodeTexels(D3DFMT_A8P8, indices, 2, 1, 1, out, 1, nullptr));
    EXPECT_EQ(out[0], 0x99FFFFFFu);

    // A 5 x 5 DXT1 image has 2 x 2 blocks, of which only the texels inside
    // the image are written.
    std::vector<uint8_t> blocks(4 * 8, 0);
    // Byte 1 is the high byte of the first end point, making it 0xF800 (pure red); the second end
    // point and all index bits stay 0, so every texel selects red.
    for (int b = 0; b < 4; ++b) {
        blocks[8 * b + 1] = 0xF8; // red
    }
    const size_t pitch = 7;
    std::vector<uint32_t> image(pitch * 6, 0xDEADBEEFu);
    // The destination pitch of 7 texels leaves columns 5 and 6 and row 5 as sentinel, which shows
    // that texels of the edge blocks lying outside 5 x 5 are dropped.
    ASSERT_TRUE(txraster::DecodeTexels(D3DFMT_DXT1, blocks.data(), 16, 5, 5, image.data(), pitch));
    for (int y = 0; y < 6; ++y)
        for (size_t x = 0; x < pitch; ++x)
            EXPECT_EQ(image[y * pitch + x], y < 5 && x < 5 ? 0xFFFF0000u : 0xDEADBEEFu)
                << x << "," << y;

    // Depth, unknown and index formats are neither reported decodable nor decoded.
    for (D3DFORMAT format : {D3DFMT_D16, D3DFMT_D24S8, D3DFMT_UNKNOWN, D3DFMT_INDEX16}) {
        EXPECT_FALSE(txraster::CanDecodeFormat(format)) << format;
        EXPECT_FALSE(txraster::DecodeTexels(format, indices, 4, 1, 1, out, 1));
    }
    EXPECT_TRUE(txraster::CanDecodeFormat(D3DFMT_DXT5));
    EXPECT_TRUE(txraster::CanDecodeFormat(D3DFMT_R5G6B5));
}

TEST(SampleBuffer, AllocatesClearsAndResolvesWithRounding) {
    txraster::SampleBuffer buffer;
    // Zero width and sample counts of 0 or 17 are refused; 1 to 16 are accepted.
    EXPECT_EQ(buffer.Allocate(0, 4, 1, false), E_INVALIDARG);
    EXPECT_EQ(buffer.Allocate(4, 4, 17, false), E_INVALIDARG);
    EXPECT_EQ(buffer.Allocate(4, 4, 0, false), E_INVALIDARG);
    ASSERT_EQ(buffer.Allocate(4, 3, 4, true), S_OK);
    EXPECT_TRUE(buffer.HasDepth());
    // A new depth plane starts at 0xFFFF, and new colour samples at 0.
    EXPECT_EQ(*buffer.DepthAt(3, 2), 0xFFFF);

    // Clearing clips the rectangle to the buffer.
    buffer.ClearColor(RECT{-5, 1, 2, 100}, 0xFF00FF00u);
    // The colour rectangle clips to x 0..2 and y 1..3, and the depth one to x 2..4 and y 0..1;
    // right and bottom are exclusive, so pixel (2,1) keeps 0 and depth at (1,0) keeps 0xFFFF.
    buffer.ClearDepth(RECT{2, -1, 9, 1}, 0x1234);
    EXPECT_EQ(buffer.ColorAt(1, 2)[3], 0xFF00FF00u);
    EXPECT_EQ(buffer.ColorAt(2, 1)[0], 0u);
    EXPECT_EQ(buffer.ColorAt(0, 0)[0], 0u);
    EXPECT_EQ(buffer.DepthAt(3, 0)[2], 0x1234);
    EXPECT_EQ(buffer.DepthAt(1, 0)[2], 0xFFFF);

    // Averages round to nearest: 255 / 4 = 63.75 -> 64; 510 / 4 = 127.5 ->
    // 128; 3 * 255 / 4 = 191.25 -> 191.
    uint32_t* s = buffer.ColorAt(3, 0);
    // Per channel: alpha (255 * 3) / 4 gives 0xBF, red 255 / 4 gives 0x40, green 510 / 4 gives
    // 0x80 and blue (255 * 3) / 4 gives 0xBF.
    s[0] = 0xFFFFFFFFu;
    s[1] = 0xFF00FFFFu;
    s[2] = 0xFF0000FFu;
    s[3] = 0x00000000u;
    std::vector<uint32_t> out(4 * 3, 0xDEADBEEFu);
    // The pitch is in bytes: 16 bytes is 4 pixels per row, so pixel (3,0) lands in out[3].
    buffer.Resolve(RECT{3, 0, 4, 1}, out.data(), 16);
    EXPECT_EQ(out[3], 0xBF4080BFu);
    EXPECT_EQ(out[2], 0xDEADBEEFu) << "only the asked rectangle is written";

    // Every sample count resolves a uniform pixel to itself.
    for (int n = 1; n <= 16; ++n) {
        // Allocating again replaces the previous size and sample count.
        ASSERT_EQ(buffer.Allocate(2, 2, n, false), S_OK);
        buffer.ClearColor(buffer.Bounds(), 0x80FF7F01u);
        // An 8-byte pitch is 2 pixels per row, so out[3] is pixel (1,1).
        buffer.Resolve(buffer.Bounds(), out.data(), 8);
        EXPECT_EQ(out[3], 0x80FF7F01u) << n;
    }
}

// Clears are deferred per tile; a random mix of clears with rectangles
// that cover, cut or miss tiles, single-pixel writes and value changes must
// read back exactly like a buffer that clears eagerly.
TEST(SampleBuffer, DeferredClearsMatchAnEagerModel) {
    // Odd sizes and an odd sample count keep tiles from lining up exactly with the buffer's edges.
    const int width = 21, height = 19, samples = 3;
    txraster::SampleBuffer buffer;
    ASSERT_EQ(buffer.Allocate(width, height, samples, true), S_OK);
    // The eager model stores samples as ((y * width + x) * samples + s), mirroring what ColorAt(x,
    // y)[s] addresses.
    std::vector<uint32_t> color(static_cast<size_t>(width) * height * samples, 0u);
    std::vector<uint16_t> depth(color.size(), 0xFFFF);
    uint32_t seed = 12345;
    // A fixed-seed linear congruential generator keeps the sequence, and so any failing step,
    // reproducible.
    auto next = [&seed](int range) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 16) % static_cast<uint32_t>(range));
    };
    for (int step = 0; step < 400; ++step) {
        // Kinds 0 and 1 clear colour, so colour clears are twice as frequent; 2 clears depth; 3
        // and 4 write one sample.
        const int kind = next(5);
        // Corners fall in -2..width+1, so rectangles can overhang every edge, and left >= right or
        // top >= bottom gives an empty clear.
        const RECT r{next(width + 4) - 2, next(height + 4) - 2, next(width + 4), next(height + 4)};
        // Values are 0, 0x01010101 or 0x02020202; depth keeps the low 16 bits, for example 0x0101.
        const uint32_t value = static_cast<uint32_t>(next(3)) * 0x01010101u;
        for (int y = std::max<LONG>(r.top, 0); y < std::min<LONG>(r.bottom, height); ++y)
            for (int x = std::max<LONG>(r.left, 0); x < std::min<LONG>(r.right, width); ++x)
                for (int s = 0; s < samples; ++s) {
                    const size_t i = (static_cast<size_t>(y) * width + x) * samples + s;
                    if (kind == 0 || kind == 1) color[i] = value;
                    if (kind == 2) depth[i] = static_cast<uint16_t>(value);
                }
        if (kind == 0 || kind == 1) buffer.ClearColor(r, value);
        if (kind == 2) buffer.ClearDepth(r, static_cast<uint16_t>(value));
        if (kind >= 3) {
            // A write through the writable accessor.
            const int x = next(width), y = next(height), s = next(samples);
            const size_t i = (static_cast<size_t>(y) * width + x) * samples + s;
            // Values tied to the step differ from every clear value, so a deferred clear that
            // overwrites a later write would show.
            color[i] = 0xFF000000u | static_cast<uint32_t>(step);
            depth[i] = static_cast<uint16_t>(step);
            buffer.ColorAt(x, y)[s] = color[i];
            buffer.DepthAt(x, y)[s] = depth[i];
        }
        // The const overloads are read after every step, so pending clears must be visible through
        // them as well.
        const txraster::SampleBuffer& view = buffer;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                for (int s = 0; s < samples; ++s) {
                    const size_t i = (static_cast<size_t>(y) * width + x) * samples + s;
                    ASSERT_EQ(view.ColorAt(x, y)[s], color[i])
                        << "step " << step << " pixel " << x << "," << y;
                    ASSERT_EQ(view.DepthAt(x, y)[s], depth[i])
                        << "step " << step << " pixel " << x << "," << y;
                }
    }
}

TEST(SampleBuffer, DepthQuantisesToSixteenBits) {
    const struct {
        double z;
        uint16_t d16;
    } cases[] = {{-1.0, 0},
                 {0.0, 0},
                 {0.5, 32768},
                 {1.0, 65535},
                 {7.0, 65535},
                 {1.0 / 65535.0, 1},
                 {0.49999 / 65535.0, 0},
                 {std::numeric_limits<double>::quiet_NaN(), 0}};
    // Inputs are clamped to 0..1, scaled by 65535 and rounded: 0.5 gives 32767.5 and then 32768,
    // 1/65535 gives 1, 0.49999/65535 gives 0, and NaN yields 0.
    for (const auto& c : cases)
        EXPECT_EQ(txraster::DepthToD16(c.z), c.d16) << c.z;
}

} // namespace

namespace {

TEST(ImageOps, EncodingRoundsToTheFormatAndDecodesBack) {
    const uint32_t colors[] = {0xFF000000u, 0xFFFFFFFFu, 0x80FF7F01u, 0x00123456u, 0xC0808080u};
    // Bits per channel; alpha 0 means the format is opaque.
    const struct {
        D3DFORMAT format;
        int alpha, red, green, blue;
    } formats[] = {
        {D3DFMT_A8R8G8B8, 8, 8, 8, 8}, {D3DFMT_X8R8G8B8, 0, 8, 8, 8}, {D3DFMT_R8G8B8, 0, 8, 8, 8},
        {D3DFMT_R5G6B5, 0, 5, 6, 5},   {D3DFMT_X1R5G5B5, 0, 5, 5, 5}, {D3DFMT_A1R5G5B5, 1, 5, 5, 5},
        {D3DFMT_A4R4G4B4, 4, 4, 4, 4}, {D3DFMT_X4R4G4B4, 0, 4, 4, 4},
    };
    // Within half a step of the channel's precision.
    auto close = [](uint32_t want, uint32_t got, int bits) {
        // The step is 255 / (2^bits - 1): 8 bits give step 1 and no tolerance; 6 bits give 4,
        // allowing 2; 5 bits give 8, allowing 4; 4 bits give 17, allowing 8.
        const int step = 255 / ((1 << bits) - 1);
        return std::abs(static_cast<int>(want) - static_cast<int>(got)) <= step / 2;
    };
    for (const auto& f : formats) {
        ASSERT_TRUE(txraster::CanEncodeFormat(f.format));
        // Twenty bytes hold five texels at up to 4 bytes each, which is the largest format listed.
        unsigned char bytes[5 * 4] = {};
        ASSERT_TRUE(txraster::EncodeTexels(f.format, colors, 5, 5, 1, bytes, sizeof bytes));
        uint32_t back[5] = {};
        ASSERT_TRUE(txraster::DecodeTexels(f.format, bytes, sizeof bytes, 5, 1, back, 5));
        for (int i = 0; i < 5; ++i) {
            const uint32_t want = colors[i], got = back[i];
            SCOPED_TRACE(testing::Message() << "format " << f.format << " colour " << std::hex
                                            << want << " read " << got);
            EXPECT_TRUE(close((want >> 16) & 0xFF, (got >> 16) & 0xFF, f.red));
            EXPECT_TRUE(close((want >> 8) & 0xFF, (got >> 8) & 0xFF, f.green));
            EXPECT_TRUE(close(want & 0xFF, got & 0xFF, f.blue));
            const uint32_t alpha = want >> 24, gotAlpha = got >> 24;
            if (f.alpha == 0) {
                EXPECT_EQ(gotAlpha, 255u);
            } else if (f.alpha == 1) {
                // A single alpha bit keeps only whether alpha is at least 128, so 0x80 reads back
                // as 255 and 0x00 or 0x12 as 0.
                EXPECT_EQ(gotAlpha, alpha >= 128 ? 255u : 0u);
            } else {
                EXPECT_TRUE(close(alpha, gotAlpha, f.alpha));
            }
        }
    }
    // DXT1 decodes but cannot be encoded, and depth formats do neither.
    EXPECT_FALSE(txraster::CanEncodeFormat(D3DFMT_DXT1));
    EXPECT_FALSE(txraster::CanEncodeFormat(D3DFMT_D16));
}

TEST(ImageOps, FitKeepsTheAspectCentred) {
    const struct {
        int sw, sh, w, h;
        RECT expected;
    } cases[] = {
        {640, 480, 1024, 768, {0, 0, 1024, 768}},     // same shape
        {640, 480, 1920, 1080, {240, 0, 1680, 1080}}, // bars left and right
        {640, 480, 800, 1000, {0, 200, 800, 800}},    // bars above and below
        {100, 100, 401, 400, {0, 0, 400, 400}},       // odd spare column on the right
        {0, 480, 800, 600, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        // For 640 x 480 into 1920 x 1080, height limits the scale to 2.25, giving 1440 wide with
        // 480 spare, split as 240 on each side. For 401 x 400, the one spare column is not split,
        // so left stays 0. A zero source size gives an empty rectangle.
        const RECT r = txraster::FitKeepingAspect(c.sw, c.sh, c.w, c.h);
        EXPECT_EQ(r.left, c.expected.left) << c.w << "x" << c.h;
        EXPECT_EQ(r.top, c.expected.top) << c.w << "x" << c.h;
        EXPECT_EQ(r.right, c.expected.right) << c.w << "x" << c.h;
        EXPECT_EQ(r.bottom, c.expected.bottom) << c.w << "x" << c.h;
    }
}

TEST(ImageOps, StretchTakesThePixelUnderEachCentre) {
    // Three source columns onto seven destination columns and back.
    const uint32_t source[3] = {1, 2, 3};
    uint32_t wide[7] = {};
    // Each destination centre maps back as (d + 0.5) * 3 / 7 and is truncated: 0.21, 0.64, 1.07,
    // 1.5, 1.93, 2.36 and 2.79 pick columns 0, 0, 1, 1, 1, 2, 2.
    txraster::StretchNearest(source, 3, RECT{0, 0, 3, 1}, wide, 7, RECT{0, 0, 7, 1});
    const uint32_t expectedWide[7] = {1, 1, 2, 2, 2, 3, 3};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(wide[i], expectedWide[i]) << i;
    uint32_t narrow[3] = {};
    // Going back, centres (d + 0.5) * 7 / 3 are 1.17, 3.5 and 5.83, which pick wide[1], wide[3]
    // and wide[5], recovering 1, 2 and 3.
    txraster::StretchNearest(wide, 7, RECT{0, 0, 7, 1}, narrow, 3, RECT{0, 0, 3, 1});
    EXPECT_EQ(narrow[0], 1u);
    EXPECT_EQ(narrow[1], 2u);
    EXPECT_EQ(narrow[2], 3u);
}

} // namespace
