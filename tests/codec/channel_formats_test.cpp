// BC4 and BC5 (the interpolated single-channel block for one and two
// channels), RXGB, and the float format: how they decode, that BC4 and BC5
// compress through the channel encoder at every level, what a read-only
// block format and the float format give when converted.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "blit/blitter.h"
#include "codec/bc_blocks.h"
#include "codec/dxt_alpha_encoder.h"
#include "codec/dxt_blocks.h"
#include "codec/dxt_levels.h"
#include "codec/pixel_codec.h"
#include "tx/extended_formats.h"
#include "tx/texture.h"

// The project's internals, used unqualified.
using namespace txlib;
using namespace txwin32;

namespace {

using Bytes = std::vector<BYTE>;

// A block of endpoints 255 and 0 (eight values: 255, 6/7 of it ... 0) whose
// pixel i takes index i % 8.
Bytes RampBlock() {
    Bytes block = {255, 0};
    uint64_t bits = 0;
    for (unsigned i = 0; i < 16; ++i)
        bits |= uint64_t(i % 8) << (3 * i);
    for (int k = 0; k < 6; ++k)
        block.push_back(BYTE(bits >> (8 * k)));
    return block;
}

// The values of that block as DXT5 alpha decodes them.
std::vector<float> RampValues() {
    float palette[8];
    Dxt5AlphaValues(255, 0, palette);
    std::vector<float> values;
    for (unsigned i = 0; i < 16; ++i)
        values.push_back(palette[i % 8]);
    return values;
}

TEST(ChannelFormats, Bc4IsAGreyAndBc5RedAndGreen) {
    const Bytes ramp = RampBlock();
    const std::vector<float> values = RampValues();
    ColorF grey[16];
    ASSERT_EQ(DecodeBc4Block(grey, ramp.data()), S_OK);
    Bytes two = ramp;
    two.insert(two.end(), 8, 0); // green: endpoints 0, 0: all 0
    ColorF redGreen[16];
    ASSERT_EQ(DecodeBc5Block(redGreen, two.data()), S_OK);
    for (unsigned i = 0; i < 16; ++i) {
        EXPECT_EQ(grey[i].r, values[i]);
        EXPECT_EQ(grey[i].g, values[i]);
        EXPECT_EQ(grey[i].b, values[i]);
        EXPECT_EQ(grey[i].a, 1.0f);
        EXPECT_EQ(redGreen[i].r, values[i]);
        EXPECT_EQ(redGreen[i].g, 0.0f);
        EXPECT_EQ(redGreen[i].b, 0.0f);
        EXPECT_EQ(redGreen[i].a, 1.0f);
    }
    EXPECT_EQ(values[0], 1.0f);
    EXPECT_EQ(values[1], 0.0f);
}

// RXGB: DXT5 with red in alpha: the alpha block's values become red.
TEST(ChannelFormats, RxgbTakesRedFromTheAlphaBlock) {
    Bytes block = RampBlock();
    const Bytes color = {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}; // white colour block
    block.insert(block.end(), color.begin(), color.end());
    ColorF out[16];
    ASSERT_EQ(DecodeRxgbBlock(out, block.data()), S_OK);
    const std::vector<float> values = RampValues();
    for (unsigned i = 0; i < 16; ++i) {
        EXPECT_EQ(out[i].r, values[i]);
        EXPECT_EQ(out[i].g, 1.0f);
        EXPECT_EQ(out[i].a, 1.0f);
    }
}

// At every level BC4 is the channel encoder's block of red, BC5 that of red
// followed by that of green, and both decode close to what went in.
TEST(ChannelFormats, Bc4AndBc5CompressThroughTheChannelEncoder) {
    std::mt19937 random(5);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const size_t blocks = 40;
    std::vector<ColorF> pixels(blocks * 16);
    for (size_t b = 0; b < blocks; ++b) {
        // Smooth blocks with noise, of every spread.
        const float base = unit(random), spread = unit(random) * unit(random);
        for (size_t i = 0; i < 16; ++i)
            pixels[b * 16 + i] = {base + spread * (unit(random) - 0.5f),
                                  1.0f - base + spread * (unit(random) - 0.5f), 0.3f, 1.0f};
    }
    std::vector<float> red(pixels.size()), green(pixels.size());
    for (size_t i = 0; i < pixels.size(); ++i) {
        red[i] = pixels[i].r;
        green[i] = pixels[i].g;
    }
    for (DxtLevel level : {DxtLevel::Legacy, DxtLevel::Fast, DxtLevel::High, DxtLevel::Max}) {
        SCOPED_TRACE(int(level));
        DxtLevelOptions options;
        options.level = level;
        Bytes bc4(blocks * 8), bc5(blocks * 16), redBlocks(blocks * 8), greenBlocks(blocks * 8);
        EncodeDxtBlocksAtLevel(*FindDxtFormat(TXFMT_BC4), options, bc4.data(), pixels.data(),
                               blocks);
        EncodeDxtBlocksAtLevel(*FindDxtFormat(TXFMT_BC5), options, bc5.data(), pixels.data(),
                               blocks);
        EncodeChannelBlocks(level, red.data(), blocks, redBlocks.data(), 8);
        EncodeChannelBlocks(level, green.data(), blocks, greenBlocks.data(), 8);
        EXPECT_EQ(bc4, redBlocks);
        for (size_t b = 0; b < blocks; ++b) {
            EXPECT_EQ(Bytes(bc5.begin() + b * 16, bc5.begin() + b * 16 + 8),
                      Bytes(redBlocks.begin() + b * 8, redBlocks.begin() + b * 8 + 8));
            EXPECT_EQ(Bytes(bc5.begin() + b * 16 + 8, bc5.begin() + b * 16 + 16),
                      Bytes(greenBlocks.begin() + b * 8, greenBlocks.begin() + b * 8 + 8));
        }
        double squared = 0;
        for (size_t b = 0; b < blocks; ++b) {
            ColorF out[16];
            DecodeBc5Block(out, bc5.data() + b * 16);
            for (size_t i = 0; i < 16; ++i) {
                const float r = std::min(std::max(pixels[b * 16 + i].r, 0.0f), 1.0f);
                const float g = std::min(std::max(pixels[b * 16 + i].g, 0.0f), 1.0f);
                squared +=
                    std::pow(255.0 * (out[i].r - r), 2) + std::pow(255.0 * (out[i].g - g), 2);
            }
        }
        const double psnr = 10 * std::log10(255.0 * 255.0 / (squared / (blocks * 32)));
        EXPECT_GT(psnr, level == DxtLevel::Legacy ? 34.0 : 38.0);
    }
}

// Runs one row of `count` pixels from a block of `from` into one of `to`
// through the codecs, as the blit engine converts.
std::vector<BYTE> ConvertRow(D3DFORMAT from, const void* pixels, UINT count, D3DFORMAT to,
                             UINT toBytes) {
    PixelBlock source = {};
    source.data = const_cast<void*>(pixels);
    source.format = from;
    source.rowPitch = count * 16;
    source.bounds = source.box = D3DBOX{0, 0, count, 1, 0, 1};
    std::vector<BYTE> out(size_t(count) * toBytes);
    PixelBlock dest = source;
    dest.data = out.data();
    dest.format = to;
    dest.rowPitch = count * toBytes;
    std::unique_ptr<PixelCodec> in = CreatePixelCodec(source);
    std::unique_ptr<PixelCodec> outCodec = CreatePixelCodec(dest);
    EXPECT_TRUE(in && outCodec);
    if (!in || !outCodec) return out;
    EXPECT_EQ(outCodec->PrepareConversion(*in), S_OK);
    std::vector<ColorF> row(count);
    in->DecodeRow(0, 0, row.data());
    outCodec->EncodeRow(0, 0, row.data());
    return out;
}

// The float format keeps any value; a table format made from it stores each
// as its encoder stores any value: limited to the field's range, NaN 0.
TEST(ChannelFormats, FloatPixelsConvertAsEveryEncoderStoresAnyValue) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const ColorF pixels[4] = {{0.5f, 2.0f, -1.0f, 1.0f},
                              {nan, inf, -inf, 0.0f},
                              {1.0f, 0.0f, 0.25f, 0.5f},
                              {65504.0f, -0.0f, 1e-30f, nan}};
    const std::vector<BYTE> argb = ConvertRow(TXFMT_A32B32G32R32F, pixels, 4, D3DFMT_A8R8G8B8, 4);
    const BYTE expected[16] = {0, 255, 128, 255, 0, 255, 0, 0, 64, 0, 255, 128, 0, 0, 255, 0};
    EXPECT_EQ(std::vector<BYTE>(argb.begin(), argb.end()),
              std::vector<BYTE>(expected, expected + 16));

    // Back: every 8-bit value exactly, as the decode factor gives it.
    const std::vector<BYTE> floats =
        ConvertRow(D3DFMT_A8R8G8B8, argb.data(), 4, TXFMT_A32B32G32R32F, 16);
    const ColorF* back = reinterpret_cast<const ColorF*>(floats.data());
    EXPECT_EQ(back[0].r, 128 * (1.0f / 255.0f));
    EXPECT_EQ(back[0].g, 1.0f);
    EXPECT_EQ(back[1].a, 0.0f);
}

// A block format read but not written takes no other pixels: the blit
// refuses, naming it; its own blocks copy as they are.
TEST(ChannelFormats, ReadOnlyBlockFormatsRefuseOtherPixels) {
    Bytes source(64, 0x77), blocks(16, 0x5A);
    PixelBlock from = {};
    from.data = source.data();
    from.format = D3DFMT_A8R8G8B8;
    from.rowPitch = 16;
    from.bounds = from.box = D3DBOX{0, 0, 4, 4, 0, 1};
    PixelBlock to = from;
    to.data = blocks.data();
    to.format = TXFMT_BC7;
    to.rowPitch = 16;
    Blitter blitter;
    EXPECT_EQ(blitter.Execute(to, from, TX_FILTER_NONE), E_NOTIMPL);
    EXPECT_NE(std::string(TxGetLastErrorString()).find("BC7 is read, not written"),
              std::string::npos);
    EXPECT_EQ(blocks, Bytes(16, 0x5A));

    Bytes copy(16, 0);
    PixelBlock same = to;
    same.data = copy.data();
    EXPECT_EQ(blitter.Execute(same, to, TX_FILTER_NONE), S_OK);
    EXPECT_EQ(copy, blocks);
}

} // namespace
