// The packed codec compiled for every row of the layout table
// (platform/pixel_layout.h): the row loops give the same bits on every path,
// and the signed, wide and 48- and 64-bit rows read and write their pixels as
// two's-complement and wide fields. The factory's codecs are tested in
// packed_codecs_test.cpp.
#include <array>
#include <cmath>
#include <string>
#include <utility>

#include "codec/packed_codec.h"
#include "codec_test_util.h"

// The project's internals, used unqualified.
using namespace txlib;
using namespace txwin32;

namespace {

using codectest::kEveryVectorPath;
using codectest::Random;
using codectest::TestImage;
using codectest::VectorPaths;

using CodecMaker = std::unique_ptr<PixelCodec> (*)(const PixelBlock&);

template <size_t I>
std::unique_ptr<PixelCodec> MakeRowCodec(const PixelBlock& block) {
    return std::make_unique<PackedCodec<TableLayout<kPixelLayouts[I].format>>>(block);
}

template <size_t... I>
constexpr std::array<CodecMaker, sizeof...(I)> RowMakers(std::index_sequence<I...>) {
    return {{MakeRowCodec<I>...}};
}

constexpr auto kRowMakers = RowMakers(std::make_index_sequence<kPixelLayoutCount>());

std::unique_ptr<PixelCodec> CodecOf(D3DFORMAT format, const PixelBlock& block) {
    for (unsigned i = 0; i < kPixelLayoutCount; ++i) {
        if (kPixelLayouts[i].format == format) return kRowMakers[i](block);
    }
    ADD_FAILURE() << "no layout for " << format;
    return nullptr;
}

bool SameBits(const ColorF& a, const ColorF& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Decoding and encoding a row of 37 pixels (groups of 8 and 4 and single
// pixels) gives the same bits with AVX2, with SSE2 only, with the plain
// loops, and pixel by pixel.
TEST(PackedLayouts, EveryRowGivesTheSameBitsOnEveryPath) {
    constexpr UINT kWidth = 37;
    for (unsigned i = 0; i < kPixelLayoutCount; ++i) {
        const PixelLayout& layout = kPixelLayouts[i];
        SCOPED_TRACE(testing::Message() << "format " << std::hex << layout.format);
        const UINT bytes = layout.bytesPerPixel;
        Random random(100 + i);
        TestImage source(layout.format, bytes, kWidth);
        for (BYTE& b : source.bytes)
            b = BYTE(random.Next());

        std::vector<ColorF> decoded[4];
        std::vector<BYTE> encoded[4];
        std::vector<ColorF> input(kWidth);
        for (ColorF& c : input)
            c = {random.Uniform(-1.5f, 1.5f), random.Uniform(-1.5f, 1.5f),
                 random.Uniform(-1.5f, 1.5f), random.Uniform(-1.5f, 1.5f)};
        for (int path = 0; path < 4; ++path) {
            VectorPaths paths(kEveryVectorPath[path < 3 ? path : 0].sets);
            decoded[path].resize(kWidth);
            if (path < 3) {
                std::unique_ptr<PixelCodec> codec = kRowMakers[i](source.block);
                codec->DecodeRow(0, 0, decoded[path].data());
            } else {
                // One pixel at a time: a codec per pixel, of width 1.
                for (UINT x = 0; x < kWidth; ++x) {
                    TestImage one(layout.format, bytes, 1);
                    std::memcpy(one.bytes.data(), source.bytes.data() + size_t(bytes) * x, bytes);
                    kRowMakers[i](one.block)->DecodeRow(0, 0, &decoded[path][x]);
                }
            }
            // Row 1 of slice 2 (two rows, four slices), dithered.
            auto rowBytes = [&](const TestImage& image, UINT width, UINT z) {
                const size_t at = size_t(image.block.slicePitch) * z + image.block.rowPitch;
                return std::vector<BYTE>(image.bytes.begin() + at,
                                         image.bytes.begin() + at + size_t(bytes) * width);
            };
            if (path < 3) {
                TestImage dest(layout.format, bytes, kWidth, 2, 4);
                dest.block.dither = 1;
                kRowMakers[i](dest.block)->EncodeRow(1, 2, input.data());
                encoded[path] = rowBytes(dest, kWidth, 2);
            } else {
                for (UINT x = 0; x < kWidth; ++x) {
                    // Pixel x of the row meets threshold column (x + z) mod 4.
                    TestImage one(layout.format, bytes, 1, 2, 4);
                    one.block.dither = 1;
                    const UINT z = (2 + x) & 3;
                    kRowMakers[i](one.block)->EncodeRow(1, z, &input[x]);
                    const std::vector<BYTE> pixel = rowBytes(one, 1, z);
                    encoded[path].insert(encoded[path].end(), pixel.begin(), pixel.end());
                }
            }
        }
        for (int path = 1; path < 4; ++path) {
            for (UINT x = 0; x < kWidth; ++x)
                EXPECT_TRUE(SameBits(decoded[0][x], decoded[path][x]))
                    << "path " << path << " x " << x;
            EXPECT_EQ(encoded[0], encoded[path]) << "path " << path;
        }
    }
}

// Reads pixel x of a one-row image of `format` holding `pixels`.
ColorF Decode(D3DFORMAT format, const std::vector<BYTE>& pixels, UINT x = 0) {
    const UINT bytes = FindPixelLayout(format)->bytesPerPixel;
    TestImage image(format, bytes, UINT(pixels.size() / bytes));
    image.bytes = pixels;
    image.block.data = image.bytes.data();
    std::vector<ColorF> row(pixels.size() / bytes);
    CodecOf(format, image.block)->DecodeRow(0, 0, row.data());
    return row[x];
}

// The bytes that one pixel encodes to, without dithering.
std::vector<BYTE> Encode(D3DFORMAT format, const ColorF& c) {
    const UINT bytes = FindPixelLayout(format)->bytesPerPixel;
    TestImage image(format, bytes, 1);
    CodecOf(format, image.block)->EncodeRow(0, 0, &c);
    return image.bytes;
}

TEST(PackedLayouts, ChannelTypesFollowTheSignedFields) {
    const struct {
        D3DFORMAT format;
        ChannelType type;
    } cases[] = {
        {D3DFMT_A8R8G8B8, ChannelType::Unsigned},    {D3DFMT_A2B10G10R10, ChannelType::Unsigned},
        {D3DFMT_G16R16, ChannelType::Unsigned},      {TXFMT_A16R16G16B16, ChannelType::Unsigned},
        {D3DFMT_V8U8, ChannelType::SignedColor},     {D3DFMT_L6V5U5, ChannelType::SignedColor},
        {D3DFMT_X8L8V8U8, ChannelType::SignedColor}, {D3DFMT_A2W10V10U10, ChannelType::SignedColor},
        {D3DFMT_Q8W8V8U8, ChannelType::Signed},
    };
    for (const auto& c : cases) {
        TestImage image(c.format, FindPixelLayout(c.format)->bytesPerPixel, 1);
        std::unique_ptr<PixelCodec> codec = CodecOf(c.format, image.block);
        EXPECT_EQ(codec->channelType, c.type) << c.format;
        EXPECT_EQ(codec->bytesPerPixel, FindPixelLayout(c.format)->bytesPerPixel) << c.format;
    }
}

TEST(PackedLayouts, SignedFieldsDecodeAsTwosComplement) {
    const ColorF uv = Decode(D3DFMT_V8U8, {0x7F, 0x80});
    EXPECT_EQ(uv.r, 0.9921875f);
    EXPECT_EQ(uv.g, -1.0f);
    EXPECT_EQ(uv.b, 0.0f);
    EXPECT_EQ(uv.a, 1.0f);
    EXPECT_EQ(Decode(D3DFMT_V16U16, {0x00, 0x80, 0x00, 0x40}).r, -1.0f);
    EXPECT_EQ(Decode(D3DFMT_V16U16, {0x00, 0x80, 0x00, 0x40}).g, 0.5f);
    // W11V11U10: U / 512, V / 1024, W / 1024; all ones is -1 in each.
    const ColorF w = Decode(D3DFMT_W11V11U10, {0xFF, 0xFF, 0xFF, 0xFF});
    EXPECT_EQ(w.r, -1.0f / 512);
    EXPECT_EQ(w.g, -1.0f / 1024);
    EXPECT_EQ(w.b, -1.0f / 1024);
    const ColorF q = Decode(D3DFMT_Q8W8V8U8, {0x01, 0x02, 0x80, 0x40});
    EXPECT_EQ(q.r, 1.0f / 128);
    EXPECT_EQ(q.g, 2.0f / 128);
    EXPECT_EQ(q.b, -1.0f);
    EXPECT_EQ(q.a, 0.5f);
}

TEST(PackedLayouts, LuminanceBesideSignedFieldsIsAlpha) {
    // L6V5U5: U 0-4, V 5-9, L 10-15.
    const ColorF l6 = Decode(D3DFMT_L6V5U5, {0x21, 0xFC}); // U 1, V 1, L 63
    EXPECT_EQ(l6.r, 1.0f / 16);
    EXPECT_EQ(l6.g, 1.0f / 16);
    EXPECT_EQ(l6.b, 0.0f);
    EXPECT_EQ(l6.a, 1.0f);
    const ColorF l8 = Decode(D3DFMT_X8L8V8U8, {0x00, 0x00, 0xFF, 0x77});
    EXPECT_EQ(l8.b, 0.0f);
    EXPECT_EQ(l8.a, 1.0f);
    // Encoded from alpha; the unused byte written 0.
    EXPECT_EQ(Encode(D3DFMT_X8L8V8U8, {0, 0, 0, 1.0f}), (std::vector<BYTE>{0, 0, 0xFF, 0}));
    EXPECT_EQ(Encode(D3DFMT_L6V5U5, {0, 0, 0, 1.0f}), (std::vector<BYTE>{0, 0xFC}));
}

TEST(PackedLayouts, SignedFieldsEncodeTowardZeroAndCutToTheirWidth) {
    // -1.0 stores -127 (0x81): truncate(-128 + 0.5).
    EXPECT_EQ(Encode(D3DFMT_V8U8, {-1.0f, -1.0f, 0, 0}), (std::vector<BYTE>{0x81, 0x81}));
    // Negative values do not disturb the neighbouring field.
    EXPECT_EQ(Encode(D3DFMT_W11V11U10, {-1.0f, 0, 0, 0}), (std::vector<BYTE>{0x01, 0x02, 0, 0}));
    // A round trip moves a negative value one step toward zero: -64 to -63;
    // zero and positive values come back.
    const ColorF c = Decode(D3DFMT_V8U8, {BYTE(-64), 5});
    EXPECT_EQ(Encode(D3DFMT_V8U8, c), (std::vector<BYTE>{BYTE(-63), 5}));
    // +1.0, which the field cannot hold, stores the largest value.
    EXPECT_EQ(Encode(D3DFMT_V8U8, {1.0f, 1.0f, 0, 0}), (std::vector<BYTE>{0x7F, 0x7F}));
}

TEST(PackedLayouts, WideAndTwoBitFields) {
    // The 2-bit alpha decodes 0..3 to 0, 1/3, 2/3, 1 and encodes 1.0 as 3.
    for (BYTE a = 0; a < 4; ++a) {
        EXPECT_EQ(Decode(D3DFMT_A2B10G10R10, {0, 0, 0, BYTE(a << 6)}).a, float(a) / 3.0f) << int(a);
        EXPECT_EQ(Decode(D3DFMT_A2W10V10U10, {0, 0, 0, BYTE(a << 6)}).a, float(a) / 3.0f) << int(a);
    }
    EXPECT_EQ(Encode(D3DFMT_A2B10G10R10, {0, 0, 0, 1.0f})[3], 0xC0);
    // G16R16 decodes blue and alpha as 1.0.
    const ColorF g = Decode(D3DFMT_G16R16, {0xFF, 0xFF, 0, 0});
    EXPECT_EQ(g.r, 1.0f);
    EXPECT_EQ(g.g, 0.0f);
    EXPECT_EQ(g.b, 1.0f);
    EXPECT_EQ(g.a, 1.0f);
    EXPECT_EQ(Encode(TXFMT_L16, {1, 1, 1, 1}), (std::vector<BYTE>{0xFF, 0xFF}));
}

TEST(PackedLayouts, PixelsOfSixAndEightBytes) {
    // R16G16B16: three words, blue first, pixels 6 bytes apart.
    const std::vector<BYTE> rgb = {0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0, 0x80};
    const ColorF second = Decode(TXFMT_R16G16B16, rgb, 1);
    EXPECT_EQ(second.b, 1.0f);
    EXPECT_EQ(second.g, 0.0f);
    EXPECT_EQ(second.r, float(0x8000) * (1.0f / 65535.0f));
    EXPECT_EQ(second.a, 1.0f);
    // A16R16G16B16: blue in the first word, alpha in the last.
    const ColorF argb = Decode(TXFMT_A16R16G16B16, {0xFF, 0xFF, 0, 0, 0, 0, 0xFF, 0xFF});
    EXPECT_EQ(argb.b, 1.0f);
    EXPECT_EQ(argb.g, 0.0f);
    EXPECT_EQ(argb.r, 0.0f);
    EXPECT_EQ(argb.a, 1.0f);
    EXPECT_EQ(Encode(TXFMT_A16R16G16B16, {1.0f, 0, 0, 1.0f}),
              (std::vector<BYTE>{0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(Encode(TXFMT_R16G16B16, {0, 1.0f, 0, 1.0f}),
              (std::vector<BYTE>{0, 0, 0xFF, 0xFF, 0, 0}));
}

} // namespace
