// Where the signed, depth and wide-channel codecs meet the others: the
// channel-type conversion between decoding and encoding, the clamp of +1.0
// into a signed field, and the depth format's luminance.
#include <cmath>
#include <limits>

#include "codec/pixel_fields.h"
#include "codec_test_util.h"
#include "platform/pixel_layout.h"

// The project's internals, used unqualified.
using namespace txlib;
using namespace txwin32;

namespace {

using codectest::SameColor;
using codectest::TestImage;

UINT BytesOf(D3DFORMAT format) {
    return FindPixelLayout(format)->bytesPerPixel;
}

// One row of `pixels` in `from` decoded and encoded into `to` as a blit does
// it (PrepareConversion, then DecodeRow and EncodeRow); the destination's
// bytes.
std::vector<BYTE> Convert(D3DFORMAT from, const std::vector<BYTE>& pixels, D3DFORMAT to) {
    const UINT width = UINT(pixels.size() / BytesOf(from));
    TestImage source(from, BytesOf(from), width);
    source.bytes = pixels;
    source.block.data = source.bytes.data();
    TestImage dest(to, BytesOf(to), width);
    auto decoder = source.Codec();
    auto encoder = dest.Codec();
    EXPECT_EQ(encoder->PrepareConversion(*decoder), S_OK);
    std::vector<ColorF> row(width);
    decoder->DecodeRow(0, 0, row.data());
    encoder->EncodeRow(0, 0, row.data());
    return dest.bytes;
}

// The bytes that a row of unsigned channels encodes to in `to`, converted
// from Unsigned as a blit from an unsigned format would.
std::vector<BYTE> EncodeUnsigned(D3DFORMAT to, const std::vector<ColorF>& row) {
    TestImage unsignedSource(D3DFMT_A8R8G8B8, 4, UINT(row.size()));
    TestImage dest(to, BytesOf(to), UINT(row.size()));
    auto encoder = dest.Codec();
    EXPECT_EQ(encoder->PrepareConversion(*unsignedSource.Codec()), S_OK);
    encoder->EncodeRow(0, 0, row.data());
    return dest.bytes;
}

TEST(SignedFields, QuantiseClampsAtTheTopAndStoresNanAsZero) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        float c;
        float scale;
        float t;
        int32_t stored;
    } cases[] = {
        // +1.0 and everything from (2^(k-1) - 0.5) / 2^(k-1) up store the
        // largest value instead of wrapping to -1.0.
        {1.0f, 128, 0.5f, 127},
        {127.5f / 128, 128, 0.5f, 127},
        {1.0f, 16, 0.5f, 15},
        {1.0f, 32768, 31 / 32.0f, 32767},
        {3.0f, 1024, 0.5f, 1023},
        {inf, 512, 0.5f, 511},
        // In range: -1.0 stores -127, one step inside; the threshold moves
        // negative values toward zero.
        {-1.0f, 128, 0.5f, -127},
        {-0.5f, 32768, 0.5f, -16383},
        {-64 / 128.0f, 128, 1 / 32.0f, -63},
        {126 / 128.0f, 128, 0.5f, 126},
        // Below the range: the most negative value.
        {-2.0f, 128, 0.5f, -128},
        {-inf, 16, 0.5f, -16},
        // NaN: the middle.
        {nan, 128, 0.5f, 0},
        {nan, 16, 31 / 32.0f, 0},
    };
    codectest::TowardZero towardZero;
    for (const auto& c : cases) {
        EXPECT_EQ(QuantiseSnorm(c.c, c.scale, c.t), c.stored)
            << c.c << " x " << c.scale << " + " << c.t;
    }
}

// An unsigned row into a signed format: 2x - 1 before encoding. Exactly 0.5
// is the middle, 0; an 8-bit 128 (slightly above 0.5) gives 1, 127 gives 0;
// white gives the largest value, not the wrap to -1.0.
TEST(SignedConversion, UnsignedMiddleMeetsTheSignedZero) {
    EXPECT_EQ(EncodeUnsigned(D3DFMT_V8U8, {{0.5f, 0.5f, 0.5f, 0.5f}}), (std::vector<BYTE>{0, 0}));
    EXPECT_EQ(Convert(D3DFMT_A8R8G8B8, {0, 127, 128, 255}, D3DFMT_V8U8),
              (std::vector<BYTE>{0x01, 0x00}));
    EXPECT_EQ(Convert(D3DFMT_A8R8G8B8, {0, 255, 255, 255}, D3DFMT_V8U8),
              (std::vector<BYTE>{0x7F, 0x7F}));
    EXPECT_EQ(Convert(D3DFMT_A8R8G8B8, {0, 0, 0, 255}, D3DFMT_V8U8),
              (std::vector<BYTE>{0x81, 0x81}));
    // Five-bit fields clamp at 15.
    EXPECT_EQ(Convert(D3DFMT_A8R8G8B8, {0, 255, 255, 0}, D3DFMT_L6V5U5),
              (std::vector<BYTE>{0xEF, 0x01}));
}

// The other way, U, V and W come back as (x + 1) / 2: a V8U8 source gives
// blue 128 (its missing W, 0) and alpha 255 in every pixel.
TEST(SignedConversion, SignedIntoUnsignedCentresWhatIsMissing) {
    const std::vector<BYTE> uv = {0x00, 0x00, 0x7F, 0x81, 0x80, 0x40};
    const std::vector<BYTE> argb = Convert(D3DFMT_V8U8, uv, D3DFMT_A8R8G8B8);
    for (size_t x = 0; x < 3; ++x) {
        EXPECT_EQ(argb[4 * x + 0], 128) << x; // blue
        EXPECT_EQ(argb[4 * x + 3], 255) << x; // alpha
    }
    // U 0 -> 128; U 127 -> 254; V -127 -> 1; U -128 -> 0; V 64 -> 191.
    EXPECT_EQ(argb[2], 128);
    EXPECT_EQ(argb[6], 254);
    EXPECT_EQ(argb[5], 1);
    EXPECT_EQ(argb[10], 0);
    EXPECT_EQ(argb[9], 191);
}

// Luminance beside signed fields is alpha: from an unsigned source it comes
// from the source's alpha, and it goes back there.
TEST(SignedConversion, LuminanceBesideSignedFieldsTravelsAsAlpha) {
    // Alpha 255 and 0x80 with mid-grey colour: U, V 0; L 63 / 32 and 255 / 128.
    EXPECT_EQ(Convert(D3DFMT_A8R8G8B8, {0x80, 0x80, 0x80, 0xFF}, D3DFMT_L6V5U5),
              (std::vector<BYTE>{0x00, 0xFC}));
    EXPECT_EQ(Convert(D3DFMT_A8R8G8B8, {0x80, 0x80, 0x80, 0x80}, D3DFMT_X8L8V8U8),
              (std::vector<BYTE>{0x01, 0x01, 0x80, 0x00}));
    EXPECT_EQ(Convert(D3DFMT_X8L8V8U8, {0x00, 0x00, 0x42, 0xFF}, D3DFMT_A8R8G8B8),
              (std::vector<BYTE>{0x80, 0x80, 0x80, 0x42}));
}

// Q8W8V8U8 is Signed in all four channels: its Q meets an unsigned alpha
// through 2a - 1 and (a + 1) / 2.
TEST(SignedConversion, SignedAlphaOfQ8W8V8U8) {
    EXPECT_EQ(Convert(D3DFMT_A8R8G8B8, {0xFF, 0x80, 0x00, 0xFF}, D3DFMT_Q8W8V8U8),
              (std::vector<BYTE>{0x81, 0x01, 0x7F, 0x7F}));
    EXPECT_EQ(Convert(D3DFMT_Q8W8V8U8, {0x81, 0x00, 0x7F, 0x80}, D3DFMT_A8R8G8B8),
              (std::vector<BYTE>{0xFE, 0x80, 0x01, 0x00}));
    // Between Signed and SignedColor only alpha changes range: U -127 / 128
    // stores -507 in 10 bits, V 0.5 stores 256, Q 0 becomes alpha 0.5, 2 in
    // two bits.
    EXPECT_EQ(Convert(D3DFMT_Q8W8V8U8, {0x81, 0x40, 0x00, 0x00}, D3DFMT_A2W10V10U10),
              (std::vector<BYTE>{0x05, 0x02, 0x04, 0x80}));
}

// D16_LOCKABLE stores the luminance of the colour and reads it into red,
// green and blue; it and L16 share their arithmetic.
TEST(DepthCodec, StoresTheLuminanceOfTheColour) {
    const std::vector<ColorF> row = {
        {1, 1, 1, 1}, {1, 0, 0, 1}, {0.5f, 0.5f, 0.5f, 0}, {0, 0, 0, 1}};
    const std::vector<BYTE> depth = EncodeUnsigned(D3DFMT_D16_LOCKABLE, row);
    EXPECT_EQ(depth, EncodeUnsigned(TXFMT_L16, row));
    EXPECT_EQ(depth[0] | depth[1] << 8, 65535);
    EXPECT_EQ(depth[2] | depth[3] << 8, 13926); // 0.2125 x 65535 + 0.5
    EXPECT_EQ(depth[6] | depth[7] << 8, 0);

    TestImage image(D3DFMT_D16_LOCKABLE, 2, 1);
    image.bytes = {0x00, 0x80};
    image.block.data = image.bytes.data();
    ColorF c;
    image.Codec()->DecodeRow(0, 0, &c);
    const float d = float(0x8000) * (1.0f / 65535.0f);
    EXPECT_TRUE(SameColor(c, {d, d, d, 1.0f}));
}

// A colour key on a signed format keys pixels out as (0, 0, 0, 0), which is
// the middle of the signed range.
TEST(SignedConversion, KeyedSignedPixelsBecomeZero) {
    TestImage image(D3DFMT_V8U8, 2, 2);
    image.bytes = {0x7F, 0x7F, 0x10, 0x20};
    image.block.data = image.bytes.data();
    image.block.colorKey = 0xFFFFFFFF; // white: U, V +1.0, stored 127
    std::vector<ColorF> row(2);
    image.Codec()->DecodeRow(0, 0, row.data());
    EXPECT_TRUE(SameColor(row[0], {0, 0, 0, 0}));
    EXPECT_TRUE(SameColor(row[1], {16 / 128.0f, 32 / 128.0f, 0, 1}));
}

} // namespace
