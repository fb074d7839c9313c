// The codec base: addressing, thresholds, palette, channel-type conversion,
// colour keys and the rounding frame.
#include <cfenv>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "codec/pixel_fields.h"
#include "codec_test_util.h"
#include "format/pixel_format.h"

// The project's internals, used unqualified.
using namespace txlib;
using namespace txwin32;

namespace {

using codectest::SameColor;
using codectest::TestImage;

// A codec that stores ColorF as they are (128 bits per pixel), in any channel
// type: it isolates what the base class does from any pixel layout.
class RawFloatCodec final : public PixelCodec {
public:
    // Passing 128 bits per pixel makes the base class set bytesPerPixel to 16 and rowBytes to
    // width times 16, so each row is width ColorF values laid end to end.
    RawFloatCodec(const PixelBlock& block, ChannelType type) : PixelCodec(block, 128, type) {}

    // Copies width pixels straight from the row's address and applies the key only when colorKey
    // is non-zero, so any change in the decoded row comes from ApplyColorKey alone.
    void DecodeRow(UINT y, UINT z, ColorF* out) override {
        std::memcpy(out, RowAddress(y, z), sizeof(ColorF) * width);
        if (colorKey != 0) ApplyColorKey(out);
    }
    // ConvertRow runs only after PrepareConversion has set convertFrom to a type other than None;
    // its result then replaces the caller's row, so the stored pixels are the converted ones and
    // the caller's array is not written.
    void EncodeRow(UINT y, UINT z, const ColorF* in) override {
        if (convertFrom != ChannelType::None) in = ConvertRow(in);
        std::memcpy(RowAddress(y, z), in, sizeof(ColorF) * width);
    }
};

// Pixels are packed with rowPitch of width times 16 and slicePitch of rowPitch times height, and
// the box starts as the whole bounds. The format is A8R8G8B8 unless a test changes it;
// RawFloatCodec's layout ignores it, but the base class reads it, as the palette test shows.
struct RawImage {
    RawImage(UINT width, UINT height = 1, UINT depth = 1) : pixels(size_t(width) * height * depth) {
        block.data = pixels.data();
        block.format = D3DFMT_A8R8G8B8;
        block.rowPitch = width * sizeof(ColorF);
        block.slicePitch = block.rowPitch * height;
        block.bounds = {0, 0, width, height, 0, depth};
        block.box = block.bounds;
    }
    std::vector<ColorF> pixels;
    PixelBlock block{};
};

// Each dither threshold is an odd number from 1 to 31 over 32, so it sits at the centre of one of
// 16 equal steps. For example, row 0, column 0 is 31/32 = 0.96875, while every neutral threshold
// is 0.5.
TEST(CodecThresholds, NeutralIsOneHalfAndDitherIsTheOrderedMatrixIn32nds) {
    const int expected[4][4] = {{31, 15, 27, 11}, {7, 23, 3, 19}, {25, 9, 29, 13}, {1, 17, 5, 21}};
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 4; ++col) {
            EXPECT_EQ(NeutralThresholds[row][col], 0.5f);
            EXPECT_EQ(DitherThresholds[row][col], expected[row][col] / 32.0f) << row << "," << col;
        }
    }
}

// With a non-zero bytes per pixel, the base moves bits to the box's first pixel and rebases the
// box to start at 0. For box {2,1,7,4,1,3} in an 8x5x3 image, that gives width 5, height 3, depth
// 2 and rowBytes 5 * 16 = 80. Setting dither to 1 selects the ordered thresholds.
TEST(CodecConstruction, RebasesBitsAndBoxOnTheFirstPixelOfTheBox) {
    RawImage image(8, 5, 3);
    image.block.box = {2, 1, 7, 4, 1, 3};
    image.block.dither = 1;
    const ColorF marker{0.25f, 0.5f, 0.75f, 1.0f};
    // The index is slice 1 times 8*5 pixels, plus row 1 times 8, plus column 2, which is 50.
    image.pixels[1 * 8 * 5 + 1 * 8 + 2] = marker; // pixel (2, 1, 1)

    RawFloatCodec codec(image.block, ChannelType::Unsigned);
    EXPECT_EQ(codec.bits, reinterpret_cast<BYTE*>(&image.pixels[1 * 8 * 5 + 1 * 8 + 2]));
    EXPECT_EQ(codec.box.Left, 0u);
    EXPECT_EQ(codec.box.Top, 0u);
    EXPECT_EQ(codec.box.Right, 5u);
    EXPECT_EQ(codec.box.Bottom, 3u);
    EXPECT_EQ(codec.box.Front, 0u);
    EXPECT_EQ(codec.box.Back, 2u);
    EXPECT_EQ(codec.width, 5u);
    EXPECT_EQ(codec.height, 3u);
    EXPECT_EQ(codec.depth, 2u);
    EXPECT_EQ(codec.bytesPerPixel, 16u);
    EXPECT_EQ(codec.rowBytes, 80u);
    EXPECT_TRUE(codec.byteAddressable);
    EXPECT_EQ(codec.thresholds, DitherThresholds);
    EXPECT_EQ(codec.convertFrom, ChannelType::None);
    EXPECT_EQ(codec.convertBuffer, nullptr);

    ColorF row[5];
    codec.DecodeRow(0, 0, row);
    EXPECT_TRUE(SameColor(row[0], marker));
    // Row and slice count from the box.
    image.pixels[2 * 8 * 5 + 3 * 8 + 6] = marker; // pixel (6, 3, 2)
    codec.DecodeRow(2, 1, row);
    EXPECT_TRUE(SameColor(row[4], marker));
}

// With 0 bits per pixel, the codec is not byte-addressable: bits stays at the block's data and the
// box keeps its original coordinates. Width is still Right minus Left, 4. Dither is left at 0, so
// the thresholds are the neutral ones.
TEST(CodecConstruction, FormatsWithoutBytesPerPixelKeepTheBlocksBitsAndBox) {
    RawImage image(8, 8);
    image.block.box = {4, 4, 8, 8, 0, 1};
    PixelCodec codec(image.block, 0, ChannelType::Unsigned);
    EXPECT_FALSE(codec.byteAddressable);
    EXPECT_EQ(codec.bits, static_cast<BYTE*>(image.block.data));
    EXPECT_EQ(codec.box.Left, 4u);
    EXPECT_EQ(codec.box.Bottom, 8u);
    EXPECT_EQ(codec.width, 4u);
    EXPECT_EQ(codec.bytesPerPixel, 0u);
    EXPECT_EQ(codec.thresholds, NeutralThresholds);
}

// Right and Left are unsigned, so 1 - 3 would wrap to a huge width. The base gives 0 instead, and
// rowBytes follows as 0.
TEST(CodecConstruction, AnInvertedBoxIsEmptyRatherThanHuge) {
    RawImage image(4, 4);
    image.block.box = {3, 3, 1, 1, 0, 1};
    RawFloatCodec codec(image.block, ChannelType::Unsigned);
    EXPECT_EQ(codec.width, 0u);
    EXPECT_EQ(codec.height, 0u);
    EXPECT_EQ(codec.rowBytes, 0u);
}

// The four PALETTEENTRY bytes become red, green, blue and alpha divided by 255, with the flags
// byte used as alpha. So entry 0, {255, 0, 51, 128}, decodes to {1, 0, 51/255, 128/255}.
TEST(CodecConstruction, PaletteBecomesColorFWithFlagsAsAlphaOnlyForPaletteFormats) {
    PALETTEENTRY entries[256] = {};
    entries[0] = {255, 0, 51, 128};
    entries[255] = {1, 2, 3, 0};
    const float k = 1.0f / 255; // nearest single-precision 1/255

    for (D3DFORMAT format : {D3DFMT_P8, D3DFMT_A8P8}) {
        RawImage image(1);
        image.block.format = format;
        image.block.palette = entries;
        RawFloatCodec withPalette(image.block, ChannelType::Unsigned);
        EXPECT_TRUE(withPalette.palettized);
        EXPECT_TRUE(SameColor(withPalette.palette[0], {1.0f, 0.0f, 51 * k, 128 * k}));
        EXPECT_TRUE(SameColor(withPalette.palette[255], {1 * k, 2 * k, 3 * k, 0.0f}));

        image.block.palette = nullptr;
        RawFloatCodec withoutPalette(image.block, ChannelType::Unsigned);
        // With no palette given, every one of the 256 entries is opaque white.
        for (const ColorF& entry : withoutPalette.palette) {
            ASSERT_TRUE(SameColor(entry, {1.0f, 1.0f, 1.0f, 1.0f}));
        }
    }

    // Under the default A8R8G8B8 format, a palette is present but palettized stays false.
    RawImage image(1);
    image.block.palette = entries;
    RawFloatCodec notPalettized(image.block, ChannelType::Unsigned);
    EXPECT_FALSE(notPalettized.palettized);
}

// ---------------------------------------------------------------------------
// Channel-type conversion
// ---------------------------------------------------------------------------

struct ConversionCase {
    // The channel type of the destination codec; from is that of the source. Expected is the
    // converted value of in under round-to-nearest.
    ChannelType to;
    ChannelType from;
    ColorF in;
    ColorF expected;
};

class CodecConversion : public ::testing::TestWithParam<ConversionCase> {};

// Seven pixels are encoded under each of four rounding modes. The expected row is computed while
// the same mode is in force, so the conversion must match those two formulas evaluated under that
// mode.
TEST_P(CodecConversion, EncodeRowConvertsIncomingRowsWithoutClamping) {
    const ConversionCase& c = GetParam();
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Beyond the first: outside every range (conversion does not clamp),
    // signed zeros, infinities, NaN and values whose rounding depends on the
    // mode, in every rounding mode of the caller.
    const ColorF in[] = {c.in,
                         {0.0f, 0.0f, 0.0f, 0.0f},
                         {1.5f, -3.0f, 2.0f, -2.0f},
                         {-0.0f, -0.0f, 0.0f, -0.0f},
                         {inf, -inf, nan, nan},
                         {0.1f, 1e-30f, -0.7f, 0.3f},
                         {0.33333334f, 3e38f, -3e38f, 1e-45f}};
    constexpr UINT kCount = sizeof in / sizeof in[0];
    // The saved mode is put back before any assertion, so the checks and later tests run under it.
    const int saved = std::fegetround();
    for (int mode : {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
        SCOPED_TRACE(mode);
        RawImage sourceImage(kCount);
        RawFloatCodec source(sourceImage.block, c.from);
        RawImage destImage(kCount);
        RawFloatCodec dest(destImage.block, c.to);
        // Between different channel types, PrepareConversion records the source's type in
        // convertFrom and allocates convertBuffer.
        ASSERT_EQ(dest.PrepareConversion(source), S_OK);
        EXPECT_EQ(dest.convertFrom, c.from);
        ASSERT_NE(dest.convertBuffer, nullptr);

        std::fesetround(mode);
        dest.EncodeRow(0, 0, in);
        std::vector<ColorF> expected(in, in + kCount);
        // The colour channels are signed under both SignedColor and Signed, but alpha is signed
        // only under Signed. So converting between SignedColor and Unsigned leaves alpha
        // unchanged.
        const bool colorSignedTo = c.to != ChannelType::Unsigned;
        const bool colorSignedFrom = c.from != ChannelType::Unsigned;
        const bool alphaSignedTo = c.to == ChannelType::Signed;
        const bool alphaSignedFrom = c.from == ChannelType::Signed;
        // Signed to unsigned is (x + 1) * 0.5, and unsigned to signed is 2x - 1, with no clamp.
        // For example, 0.25 becomes -0.5, -0.5 becomes 0.25, and 1.5 becomes 2.0.
        auto map = [](float x, bool fromSigned, bool toSigned) {
            if (fromSigned == toSigned) return x;
            return fromSigned ? (x + 1.0f) * 0.5f : 2.0f * x - 1.0f;
        };
        for (ColorF& e : expected) {
            e.r = map(e.r, colorSignedFrom, colorSignedTo);
            e.g = map(e.g, colorSignedFrom, colorSignedTo);
            e.b = map(e.b, colorSignedFrom, colorSignedTo);
            e.a = map(e.a, alphaSignedFrom, alphaSignedTo);
        }
        std::fesetround(saved);
        // Only the first pixel has a hand-written expected value, and it is checked only under
        // round-to-nearest.
        if (mode == FE_TONEAREST) {
            EXPECT_TRUE(SameColor(destImage.pixels[0], c.expected));
        }
        for (UINT i = 0; i < kCount; ++i)
            EXPECT_TRUE(SameColor(destImage.pixels[i], expected[i])) << "pixel " << i;
    }
}

constexpr ChannelType kU = ChannelType::Unsigned;
constexpr ChannelType kSC = ChannelType::SignedColor;
constexpr ChannelType kS = ChannelType::Signed;

// Covers all six ordered pairs of distinct types. Unsigned alpha 0.25 stays 0.25 into SignedColor
// but becomes 2 * 0.25 - 1 = -0.5 into Signed.
INSTANTIATE_TEST_SUITE_P(
    AllPairs, CodecConversion,
    ::testing::Values(
        // Unsigned 0.5 is the middle of the signed range, 1.0 its top.
        ConversionCase{kSC, kU, {0.5f, 1.0f, 0.0f, 0.25f}, {0.0f, 1.0f, -1.0f, 0.25f}},
        ConversionCase{kS, kU, {0.5f, 1.0f, 0.0f, 0.25f}, {0.0f, 1.0f, -1.0f, -0.5f}},
        ConversionCase{kU, kSC, {-1.0f, 0.0f, 1.0f, 0.25f}, {0.0f, 0.5f, 1.0f, 0.25f}},
        ConversionCase{kU, kS, {-1.0f, 0.0f, 1.0f, -0.5f}, {0.0f, 0.5f, 1.0f, 0.25f}},
        ConversionCase{kSC, kS, {-1.0f, 0.0f, 1.0f, -0.5f}, {-1.0f, 0.0f, 1.0f, 0.25f}},
        ConversionCase{kS, kSC, {-1.0f, 0.0f, 1.0f, 0.25f}, {-1.0f, 0.0f, 1.0f, -0.5f}}));

// When both types are the same, no conversion is set up: convertFrom stays None, no buffer is
// allocated, and the rows are stored as given.
TEST(CodecConversionSameType, AllocatesNothingAndStoresTheInputAsItIs) {
    RawImage sourceImage(2);
    RawFloatCodec source(sourceImage.block, ChannelType::SignedColor);
    RawImage destImage(2);
    RawFloatCodec dest(destImage.block, ChannelType::SignedColor);
    ASSERT_EQ(dest.PrepareConversion(source), S_OK);
    EXPECT_EQ(dest.convertFrom, ChannelType::None);
    EXPECT_EQ(dest.convertBuffer, nullptr);
    const ColorF in[2] = {{-1.0f, 0.5f, 0.25f, 0.75f}, {1.0f, -0.5f, 0.0f, 1.0f}};
    dest.EncodeRow(0, 0, in);
    EXPECT_TRUE(SameColor(destImage.pixels[0], in[0]));
    EXPECT_TRUE(SameColor(destImage.pixels[1], in[1]));
}

// ---------------------------------------------------------------------------
// Colour keys
// ---------------------------------------------------------------------------

TEST(CodecColorKey, KeyedPixelsBecomeTransparentBlackInEveryChannelType) {
    // Read as a D3DCOLOR, the key has alpha 0xC0, red 0x80, green 0x40 and blue 0x20, as
    // unsignedKey spells out.
    const D3DCOLOR key = 0xC0804020;
    const float k = 1.0f / 255;
    const ColorF unsignedKey{0x80 * k, 0x40 * k, 0x20 * k, 0xC0 * k};
    // Under the signed types, colour maps by 2x - 1; alpha maps too only under Signed, matching
    // the conversion rule above.
    const struct {
        ChannelType type;
        ColorF stored; // the key as this channel type stores it
    } cases[] = {
        {ChannelType::Unsigned, unsignedKey},
        {ChannelType::SignedColor,
         {2.0f * unsignedKey.r - 1.0f, 2.0f * unsignedKey.g - 1.0f, 2.0f * unsignedKey.b - 1.0f,
          unsignedKey.a}},
        {ChannelType::Signed,
         {2.0f * unsignedKey.r - 1.0f, 2.0f * unsignedKey.g - 1.0f, 2.0f * unsignedKey.b - 1.0f,
          2.0f * unsignedKey.a - 1.0f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        RawImage image(4);
        image.block.colorKey = key;
        // A pixel that differs from the key in alpha alone is kept.
        const ColorF almost{c.stored.r, c.stored.g, c.stored.b, c.stored.a + 0.25f};
        const ColorF other{0.5f, 0.5f, 0.5f, 1.0f};
        image.pixels = {c.stored, almost, other, c.stored};

        // PrepareColorKey turns colorKey into colorKeyValue in the codec's own channel type.
        // DecodeRow then makes pixels equal to it transparent black, comparing all four channels,
        // so the pixel that differs only in alpha survives.
        RawFloatCodec codec(image.block, c.type);
        codec.PrepareColorKey();
        EXPECT_TRUE(SameColor(codec.colorKeyValue, c.stored));
        EXPECT_EQ(codec.colorKey, key);

        ColorF row[4];
        codec.DecodeRow(0, 0, row);
        EXPECT_TRUE(SameColor(row[0], {0.0f, 0.0f, 0.0f, 0.0f}));
        EXPECT_TRUE(SameColor(row[1], almost));
        EXPECT_TRUE(SameColor(row[2], other));
        EXPECT_TRUE(SameColor(row[3], {0.0f, 0.0f, 0.0f, 0.0f}));
    }
}

// Under Signed, 0xFF000000 gives colour 2 * 0 - 1 = -1 and alpha 2 * 1 - 1 = 1. The checks confirm
// that bits, width, rowBytes, thresholds, colorKey and the conversion set up earlier all stay
// unchanged.
TEST(CodecColorKey, PrepareColorKeyLeavesTheCodecAsItFoundIt) {
    RawImage sourceImage(3);
    RawFloatCodec source(sourceImage.block, ChannelType::Unsigned);
    RawImage image(3, 2);
    image.block.colorKey = 0xFF000000;
    image.block.dither = 1;
    RawFloatCodec codec(image.block, ChannelType::Signed);
    ASSERT_EQ(codec.PrepareConversion(source), S_OK);
    BYTE* const bits = codec.bits;

    codec.PrepareColorKey();
    EXPECT_TRUE(SameColor(codec.colorKeyValue, {-1.0f, -1.0f, -1.0f, 1.0f}));
    EXPECT_EQ(codec.bits, bits);
    EXPECT_EQ(codec.width, 3u);
    EXPECT_EQ(codec.rowBytes, 48u);
    EXPECT_EQ(codec.thresholds, DitherThresholds);
    EXPECT_EQ(codec.colorKey, 0xFF000000u);
    EXPECT_EQ(codec.convertFrom, ChannelType::Unsigned);
    // The key's round trip wrote nothing into the block.
    for (const ColorF& p : image.pixels)
        EXPECT_TRUE(SameColor(p, {0, 0, 0, 0}));
}

// A zero colorKey stays 0 in the codec, so DecodeRow skips ApplyColorKey.
TEST(CodecColorKey, AZeroKeyMeansNoKey) {
    TestImage image(D3DFMT_A8R8G8B8, 4, 1);
    image.block.colorKey = 0;
    auto codec = image.Codec();
    ASSERT_NE(codec, nullptr);
    ColorF row[1];
    codec->DecodeRow(0, 0, row); // the pixel is 0x00000000, transparent black
    EXPECT_TRUE(SameColor(row[0], {0.0f, 0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(codec->colorKey, 0u);
}

// ---------------------------------------------------------------------------
// The rounding frame
// ---------------------------------------------------------------------------

// Every encoder that quantises gives the same bytes whatever the caller's
// rounding mode, and hands that mode back. The P8 encoder quantises nothing
// and leaves the mode alone.
TEST(CodecRounding, EncodeRowRestoresTheCallersModeAndDoesNotDependOnIt) {
    // Values next to the steps of the 8-bit fields, where the rounding of the
    // multiply and the add decides the stored value.
    codectest::Random random(7);
    std::vector<ColorF> row(37);
    for (ColorF& c : row) {
        c = {codectest::NearFieldStep(random, 8, 0.5f), codectest::NearFieldStep(random, 8, 0.5f),
             codectest::NearFieldStep(random, 8, 0.5f), codectest::NearFieldStep(random, 8, 0.5f)};
    }
    // The palette is random and shared by the reference and every mode, so the P8 and A8P8 outputs
    // can be compared byte for byte.
    std::vector<PALETTEENTRY> palette(256);
    for (PALETTEENTRY& e : palette) {
        e = {BYTE(random.Next()), BYTE(random.Next()), BYTE(random.Next()), BYTE(random.Next())};
    }
    const struct {
        D3DFORMAT format;
        UINT bytes;
    } formats[] = {
        {D3DFMT_A8R8G8B8, 4}, {D3DFMT_R5G6B5, 2}, {D3DFMT_L8, 1}, {D3DFMT_A8P8, 2}, {D3DFMT_P8, 1}};
    for (const auto& f : formats) {
        for (UINT dither = 0; dither < 2; ++dither) {
            SCOPED_TRACE(::testing::Message() << "format " << f.format << " dither " << dither);
            // The reference row is encoded under the rounding mode in force when the test starts,
            // once for each format and dither setting.
            TestImage reference(f.format, f.bytes, 37);
            reference.block.palette = palette.data();
            reference.block.dither = dither;
            reference.Codec()->EncodeRow(0, 0, row.data());

            for (int mode : {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
                TestImage image(f.format, f.bytes, 37);
                image.block.palette = palette.data();
                image.block.dither = dither;
                auto codec = image.Codec();
                // fesetround returns 0 when the mode is accepted; otherwise the run stops here.
                ASSERT_EQ(std::fesetround(mode), 0);
                codec->EncodeRow(0, 0, row.data());
                // The mode is read before round-to-nearest is restored, so it is what EncodeRow
                // left behind.
                const int after = std::fegetround();
                std::fesetround(FE_TONEAREST);
                EXPECT_EQ(after, mode);
                if (f.format != D3DFMT_P8) {
                    EXPECT_EQ(image.bytes, reference.bytes) << "mode " << mode;
                }
            }
        }
    }
}

// The byte-addressed formats with a codec, their pixel sizes and the
// channel types of their rows.
const struct {
    // The format, its bytes per pixel, and the channel type its codec reports.
    D3DFORMAT format;
    UINT bytes;
    ChannelType type;
} kFormatsWithCodec[] = {
    {D3DFMT_R8G8B8, 3, kU},       {D3DFMT_A8R8G8B8, 4, kU},     {D3DFMT_X8R8G8B8, 4, kU},
    {D3DFMT_R5G6B5, 2, kU},       {D3DFMT_X1R5G5B5, 2, kU},     {D3DFMT_A1R5G5B5, 2, kU},
    {D3DFMT_A4R4G4B4, 2, kU},     {D3DFMT_R3G3B2, 1, kU},       {D3DFMT_A8, 1, kU},
    {D3DFMT_A8R3G3B2, 2, kU},     {D3DFMT_X4R4G4B4, 2, kU},     {D3DFMT_A8P8, 2, kU},
    {D3DFMT_P8, 1, kU},           {D3DFMT_L8, 1, kU},           {D3DFMT_A8L8, 2, kU},
    {D3DFMT_A4L4, 1, kU},         {D3DFMT_A2B10G10R10, 4, kU},  {D3DFMT_G16R16, 4, kU},
    {D3DFMT_V8U8, 2, kSC},        {D3DFMT_L6V5U5, 2, kSC},      {D3DFMT_X8L8V8U8, 4, kSC},
    {D3DFMT_Q8W8V8U8, 4, kS},     {D3DFMT_V16U16, 4, kSC},      {D3DFMT_W11V11U10, 4, kSC},
    {D3DFMT_A2W10V10U10, 4, kSC}, {D3DFMT_D16_LOCKABLE, 2, kU}, {TXFMT_L16, 2, kU},
    {TXFMT_A16L16, 4, kU},        {TXFMT_R16G16B16, 6, kU},     {TXFMT_A16R16G16B16, 8, kU},
};

// A box with Left equal to Right gives width 0. The sentinel pixel and the 0xAB bytes must both
// survive decode and encode, with and without dither.
TEST(CodecRows, RowsOfWidthZeroTouchNothing) {
    for (const auto& f : kFormatsWithCodec) {
        for (UINT dither = 0; dither < 2; ++dither) {
            SCOPED_TRACE(::testing::Message() << "format " << f.format << " dither " << dither);
            std::vector<BYTE> bytes(4 * f.bytes, 0xAB);
            PixelBlock block{};
            block.data = bytes.data();
            block.format = f.format;
            block.rowPitch = 4 * f.bytes;
            block.box = {2, 0, 2, 1, 0, 1};
            block.bounds = {0, 0, 4, 1, 0, 1};
            block.dither = dither;
            auto codec = CreatePixelCodec(block);
            ASSERT_NE(codec, nullptr);
            EXPECT_EQ(codec->width, 0u);
            EXPECT_EQ(codec->rowBytes, 0u);
            ColorF sentinel{9, 9, 9, 9};
            codec->DecodeRow(0, 0, &sentinel);
            EXPECT_TRUE(SameColor(sentinel, {9, 9, 9, 9}));
            const ColorF in{0, 0, 0, 0};
            codec->EncodeRow(0, 0, &in);
            EXPECT_EQ(bytes, std::vector<BYTE>(4 * f.bytes, 0xAB));
        }
    }
}

// The codec is chosen by the format alone and carries the format's constants:
// pixel size, channel type, palette flag.
TEST(CodecFactory, MakesACodecOfTheFormatsConstantsForEachFormatWithCodec) {
    // For each format, the 5x3 image must give rowBytes of 5 times the pixel size. Palettized
    // holds only for P8 and A8P8, and dither 1 selects the ordered thresholds.
    for (const auto& f : kFormatsWithCodec) {
        SCOPED_TRACE(::testing::Message() << "format " << f.format);
        TestImage image(f.format, f.bytes, 5, 3);
        image.block.dither = 1;
        auto codec = image.Codec();
        ASSERT_NE(codec, nullptr);
        EXPECT_EQ(codec->format, f.format);
        EXPECT_EQ(codec->channelType, f.type);
        EXPECT_EQ(codec->bytesPerPixel, f.bytes);
        EXPECT_EQ(codec->rowBytes, 5 * f.bytes);
        EXPECT_TRUE(codec->byteAddressable);
        EXPECT_EQ(bool(codec->palettized), f.format == D3DFMT_P8 || f.format == D3DFMT_A8P8);
        EXPECT_EQ(codec->thresholds, DitherThresholds);
        EXPECT_EQ(codec->convertFrom, ChannelType::None);
    }
}

// Depth formats other than D16_LOCKABLE and formats outside the table have
// no codec: null, and the reason E_FAIL.
TEST(CodecFactory, FormatsWithoutCodecGiveNull) {
    // Each of these formats must make CreatePixelCodec return null and set the returned HRESULT to
    // E_FAIL.
    const DWORD never[] = {DWORD(D3DFMT_UNKNOWN), DWORD(D3DFMT_D32),        DWORD(D3DFMT_D24S8),
                           DWORD(D3DFMT_D16),     DWORD(D3DFMT_D15S1),      DWORD(D3DFMT_D24X8),
                           DWORD(D3DFMT_D24X4S4), DWORD(D3DFMT_VERTEXDATA), DWORD(D3DFMT_INDEX16),
                           DWORD(0x12345678u)};
    for (DWORD format : never) {
        TestImage image(static_cast<D3DFORMAT>(format), 4, 2);
        HRESULT hr = S_OK;
        EXPECT_EQ(CreatePixelCodec(image.block, &hr), nullptr) << std::hex << format;
        EXPECT_EQ(hr, E_FAIL) << std::hex << format;
    }
}

// The decode factors are the single-precision values nearest to
// 1 / (2^k - 1), so that the largest value of every field decodes to exactly
// 1.0; the encode scales are 2^k - 1.
TEST(CodecFields, DecodeFactorsAreTheNearestFloatsAndTheLargestValueIsOne) {
    // For 5 bits, the largest value is 31, the factor is float(1/31) and the scale is 31. 31 times
    // the factor must round to exactly 1.0f.
    for (UINT bits : {1u, 2u, 3u, 4u, 5u, 6u, 8u, 10u, 16u}) {
        const UINT largest = (1u << bits) - 1u;
        EXPECT_EQ(UnormDecodeFactor(bits), static_cast<float>(1.0 / largest)) << bits;
        EXPECT_EQ(UnormEncodeScale(bits), static_cast<float>(largest)) << bits;
        // Storing into a volatile float forces the product to be rounded to single precision
        // before the comparison.
        volatile float product = static_cast<float>(largest) * UnormDecodeFactor(bits);
        EXPECT_EQ(product, 1.0f) << bits;
    }
}

} // namespace
