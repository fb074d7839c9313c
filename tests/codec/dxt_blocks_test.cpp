// The DXT block functions: the layouts the decoders read, the modes the
// encoders choose, their rounding, and inputs that no picture holds.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "codec/codec_test_util.h"
#include "codec/dxt_blocks.h"
#include "codec/pixel_fields.h"

// The project's internals, used unqualified.
using namespace txlib;
using namespace txwin32;

namespace {

using codectest::Random;
using codectest::SameColor;
using Bytes = std::vector<BYTE>;

struct Block {
    ColorF pixels[16];
};

Block Filled(const ColorF& c) {
    Block b;
    for (ColorF& p : b.pixels)
        p = c;
    return b;
}

Bytes Encode(HRESULT (*encode)(BYTE*, const ColorF*), const Block& in, size_t bytes) {
    Bytes out(bytes, 0xAA);
    EXPECT_EQ(encode(out.data(), in.pixels), S_OK);
    return out;
}

Block Decode(HRESULT (*decode)(ColorF*, const BYTE*), const Bytes& block) {
    Block out;
    EXPECT_EQ(decode(out.pixels, block.data()), S_OK);
    return out;
}

WORD Word(const Bytes& b, size_t at) {
    return WORD(b[at] | (b[at + 1] << 8));
}
UINT ColorIndex(const Bytes& b, size_t colorBlock, int pixel) {
    return (b[colorBlock + 4 + pixel / 4] >> (2 * (pixel % 4))) & 3;
}
UINT AlphaIndex(const Bytes& b, int pixel) {
    uint64_t bits = 0;
    for (int i = 0; i < 6; ++i)
        bits |= uint64_t(b[2 + i]) << (8 * i);
    return UINT(bits >> (3 * pixel)) & 7;
}

uint32_t FloatBits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

// The constants are the ones stored pictures were made with, to the bit.
TEST(DxtBlocks, ConstantsAreTheExactSinglePrecisionValues) {
    EXPECT_EQ(FloatBits(kDxtWeights.r), 0x3E981530u);
    EXPECT_EQ(FloatBits(kDxtWeights.g), 0x3F800000u);
    EXPECT_EQ(FloatBits(kDxtWeights.b), 0x3DCE6734u);
    EXPECT_EQ(FloatBits(kDxtInverseWeights.r), 0x4057762Eu);
    EXPECT_EQ(FloatBits(kDxtInverseWeights.g), 0x3F800000u);
    EXPECT_EQ(FloatBits(kDxtInverseWeights.b), 0x411EC1DDu);
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(kDxtAlphaFirst8[k], static_cast<float>((7 - k) / 7.0)) << k;
        EXPECT_EQ(kDxtAlphaSecond8[k], static_cast<float>(k / 7.0)) << k;
    }
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(kDxtAlphaSecond6[k], static_cast<float>(k / 5.0)) << k;
    EXPECT_EQ(kDxtColorFirst4[1], static_cast<float>(2 / 3.0));
    EXPECT_EQ(kDxtColorFirst4[2], static_cast<float>(1 / 3.0));
}

// Halves go up, and a sum that rounding to nearest carries onto the next
// integer does not: 0.49999997 + 0.5 is just below 1.
TEST(DxtBlocks, RoundingIsHalfUpOfTheExactSum) {
    const float justBelowHalf = std::nextafter(0.5f, 0.0f);
    const struct {
        float x;
        int32_t expected;
    } cases[] = {
        {0.0f, 0},
        {0.5f, 1},
        {justBelowHalf, 0},
        {1.5f, 2},
        {2.5f, 3},
        {30.49999f, 30},
        {std::nextafter(31.5f, 0.0f), 31},
        {31.5f, 32},
        {-0.5f, 0},
        {-0.7f, 0},
        {-1.5f, -1},
        {-1.7f, -1},
        {-2.6f, -2},
        {8388607.0f, 4194304},
        {-1e30f, -4194304},
        {1e30f, 4194304},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DxtRound(c.x), c.expected) << c.x;
    EXPECT_EQ(DxtRound(std::numeric_limits<float>::quiet_NaN()), 4194304);
    EXPECT_EQ(DxtRound(std::numeric_limits<float>::infinity()), 4194304);
    // Every value just below and at each half of 0..300 agrees with the exact
    // floor(x + 0.5).
    for (int n = 0; n < 300; ++n) {
        const float half = n + 0.5f;
        EXPECT_EQ(DxtRound(half), n + 1);
        EXPECT_EQ(DxtRound(std::nextafter(half, 0.0f)), n);
    }
}

TEST(DxtBlocks, R5G6B5ConvertsBothWaysWithoutLoss) {
    for (UINT v = 0; v < 65536; ++v) {
        const ColorF c = ColorFromR5G6B5(WORD(v));
        ASSERT_EQ(c.a, 1.0f);
        ASSERT_EQ(ColorToR5G6B5(c), v) << v;
    }
    EXPECT_TRUE(SameColor(ColorFromR5G6B5(0xF800), {1.0f, 0.0f, 0.0f, 1.0f}));
    EXPECT_EQ(ColorFromR5G6B5(17 << 11).r, 17 * kUnorm5Factor);
    // Out of range and NaN are clamped.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(ColorToR5G6B5({2.0f, -1.0f, nan, 1.0f}), 0xF800);
    EXPECT_EQ(ColorToR5G6B5({0.5f, 0.5f, 0.5f, 1.0f}), (16 << 11) | (32 << 5) | 16);
}

TEST(DxtBlocks, UnpremultiplyDividesByAlphaAndSaturates) {
    EXPECT_TRUE(SameColor(Unpremultiply({0.2f, 0.5f, 0.1f, 0.0f}), {0, 0, 0, 0}));
    EXPECT_TRUE(SameColor(Unpremultiply({0.2f, 0.5f, 0.6f, 0.5f}), {0.4f, 1.0f, 1.0f, 0.5f}));
    EXPECT_TRUE(SameColor(Unpremultiply({0.2f, 0.5f, 0.6f, 1.0f}), {0.2f, 0.5f, 0.6f, 1.0f}));
    EXPECT_TRUE(SameColor(Premultiply({0.5f, 1.0f, 0.25f, 0.5f}), {0.25f, 0.5f, 0.125f, 0.5f}));
}

// c0 > c1: four colours at thirds; c0 <= c1: three colours, the third at the
// middle, index 3 transparent black. DXT3 and DXT5 read their colour block
// the same way.
TEST(DxtBlocks, ColorBlocksDecodeInFourAndThreeColorModes) {
    const WORD white = 0xFFFF, black = 0x0000;
    const float third = (0.0f - 1.0f) * 0.33333334f + 1.0f;
    const float twoThirds = (0.0f - 1.0f) * 0.6666667f + 1.0f;
    const Bytes four = {BYTE(white), BYTE(white >> 8), black, black, 0xE4, 0xE4, 0xE4, 0xE4};
    const Block fourColors = Decode(DecodeDxt1Block, four);
    const float expectedFour[4] = {1.0f, 0.0f, third, twoThirds};
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE(SameColor(fourColors.pixels[i],
                              {expectedFour[i % 4], expectedFour[i % 4], expectedFour[i % 4], 1}))
            << i;

    const Bytes three = {black, black, BYTE(white), BYTE(white >> 8), 0xE4, 0xE4, 0xE4, 0xE4};
    const Block threeColors = Decode(DecodeDxt1Block, three);
    const ColorF expectedThree[4] = {
        {0, 0, 0, 1}, {1, 1, 1, 1}, {0.5f, 0.5f, 0.5f, 1}, {0, 0, 0, 0}};
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE(SameColor(threeColors.pixels[i], expectedThree[i % 4])) << i;

    Bytes dxt3(16, 0xFF);
    std::copy(three.begin(), three.end(), dxt3.begin() + 8);
    const Block explicitAlpha = Decode(DecodeDxt3Block, dxt3);
    EXPECT_TRUE(SameColor(explicitAlpha.pixels[3], {0, 0, 0, 1}));
    Bytes dxt5(16, 0);
    dxt5[0] = 255;
    std::copy(three.begin(), three.end(), dxt5.begin() + 8);
    EXPECT_TRUE(SameColor(Decode(DecodeDxt5Block, dxt5).pixels[3], {0, 0, 0, 1}));
}

TEST(DxtBlocks, AlphaBlocksDecodeTheirValues) {
    // Explicit: nibble i / 15.
    Bytes dxt3(16, 0);
    for (int i = 0; i < 8; ++i)
        dxt3[i] = BYTE((2 * i) | ((2 * i + 1) << 4));
    dxt3[8] = dxt3[9] = 0xFF; // white, four-colour mode is not needed
    const Block a3 = Decode(DecodeDxt3Block, dxt3);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(a3.pixels[i].a, i * kUnorm4Factor) << i;

    float values[8];
    Dxt5AlphaValues(200, 100, values); // eight values
    EXPECT_EQ(values[0], 200 * kUnorm8Factor);
    EXPECT_EQ(values[1], 100 * kUnorm8Factor);
    EXPECT_EQ(values[4], (4.0f * values[0] + 3.0f * values[1]) * 0.14285715f);
    Dxt5AlphaValues(100, 200, values); // six values, then 0 and 1
    EXPECT_EQ(values[2], (4.0f * values[0] + 1.0f * values[1]) * 0.2f);
    EXPECT_EQ(values[6], 0.0f);
    EXPECT_EQ(values[7], 1.0f);

    Bytes dxt5(16, 0);
    dxt5[0] = 100;
    dxt5[1] = 200;
    uint64_t indices = 0;
    for (int i = 0; i < 16; ++i)
        indices |= uint64_t(i & 7) << (3 * i);
    for (int i = 0; i < 6; ++i)
        dxt5[2 + i] = BYTE(indices >> (8 * i));
    const Block a5 = Decode(DecodeDxt5Block, dxt5);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(a5.pixels[i].a, values[i & 7]) << i;
}

TEST(DxtBlocks, PremultipliedFormatsDecodeStraightColor) {
    // Red 16/31 at alpha 8/15: DXT2 gives red / alpha.
    Bytes block(16, 0);
    for (int i = 0; i < 8; ++i)
        block[i] = 0x88;
    const WORD red = WORD(16 << 11);
    block[8] = block[10] = BYTE(red);
    block[9] = block[11] = BYTE(red >> 8);
    const Block straight = Decode(DecodeDxt3Block, block);
    const Block unmultiplied = Decode(DecodeDxt2Block, block);
    EXPECT_EQ(unmultiplied.pixels[5].r, straight.pixels[5].r / straight.pixels[5].a);
    EXPECT_EQ(unmultiplied.pixels[5].a, straight.pixels[5].a);
    // Colour above alpha saturates; alpha 0 gives transparent black.
    for (int i = 0; i < 8; ++i)
        block[i] = 0;
    EXPECT_TRUE(SameColor(Decode(DecodeDxt2Block, block).pixels[0], {0, 0, 0, 0}));
    Bytes dxt4(16, 0);
    dxt4[0] = dxt4[1] = 51; // alpha 0.2 in every pixel
    std::copy(block.begin() + 8, block.end(), dxt4.begin() + 8);
    EXPECT_EQ(Decode(DecodeDxt4Block, dxt4).pixels[0].r, 1.0f);
}

TEST(DxtBlocks, AllTransparentDxt1BlockIsTheTransparentPattern) {
    Block in = Filled({0.3f, 0.6f, 0.9f, 0.0f});
    in.pixels[7].a = 0.49f;
    EXPECT_EQ(Encode(EncodeDxt1Block, in, 8), (Bytes{0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
    for (const ColorF& p : Decode(DecodeDxt1Block, Encode(EncodeDxt1Block, in, 8)).pixels)
        EXPECT_TRUE(SameColor(p, {0, 0, 0, 0}));
}

// One transparent pixel: DXT1 goes to three colours and gives that pixel
// index 3; the formats with their own alpha keep four colours.
TEST(DxtBlocks, OneTransparentPixelSelectsTheThreeColorMode) {
    Random random(7);
    Block in;
    for (int i = 0; i < 16; ++i)
        in.pixels[i] = {random.Uniform(0.2f, 0.9f), random.Uniform(0.1f, 0.8f),
                        random.Uniform(0.3f, 1.0f), 1.0f};
    in.pixels[5].a = 0.25f;

    const Bytes dxt1 = Encode(EncodeDxt1Block, in, 8);
    EXPECT_LE(Word(dxt1, 0), Word(dxt1, 2));
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(ColorIndex(dxt1, 0, i) == 3, i == 5) << i;
    const Block decoded = Decode(DecodeDxt1Block, dxt1);
    EXPECT_TRUE(SameColor(decoded.pixels[5], {0, 0, 0, 0}));
    EXPECT_EQ(decoded.pixels[4].a, 1.0f);

    const Bytes dxt3 = Encode(EncodeDxt3Block, in, 16);
    const Bytes dxt5 = Encode(EncodeDxt5Block, in, 16);
    for (const Bytes* b : {&dxt3, &dxt5}) {
        EXPECT_GT(Word(*b, 8), Word(*b, 10));
        const Block d = Decode(b == &dxt3 ? DecodeDxt3Block : DecodeDxt5Block, *b);
        EXPECT_GT(d.pixels[5].r + d.pixels[5].g + d.pixels[5].b, 0.0f);
    }
}

// A colour R5G6B5 holds exactly: one endpoint twice, every index 0, and the
// block decodes (in the three-colour mode that c0 = c1 selects) to it.
TEST(DxtBlocks, ExactSingleColorBlocksUseOneEndpoint) {
    const WORD stored = WORD((21 << 11) | (40 << 5) | 9);
    const ColorF c = ColorFromR5G6B5(stored);
    for (auto format : {0, 1, 2}) {
        HRESULT(*encode)
        (BYTE*, const ColorF*) =
            format == 0 ? EncodeDxt1Block : (format == 1 ? EncodeDxt3Block : EncodeDxt5Block);
        HRESULT(*decode)
        (ColorF*, const BYTE*) =
            format == 0 ? DecodeDxt1Block : (format == 1 ? DecodeDxt3Block : DecodeDxt5Block);
        const size_t at = format == 0 ? 0 : 8;
        const Bytes b = Encode(encode, Filled(c), at + 8);
        EXPECT_EQ(Word(b, at), stored);
        EXPECT_EQ(Word(b, at + 2), stored);
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(ColorIndex(b, at, i), 0u);
        for (const ColorF& p : Decode(decode, b).pixels)
            EXPECT_TRUE(SameColor(p, c));
    }
}

// A flat colour between two R5G6B5 levels is dithered between them: the
// block's mean comes closer to it than either level.
TEST(DxtBlocks, FlatColorsBetweenLevelsAreDithered) {
    const ColorF between = {10.5f / 31.0f, 20.5f / 63.0f, 5.5f / 31.0f, 1.0f};
    const Block decoded = Decode(DecodeDxt1Block, Encode(EncodeDxt1Block, Filled(between), 8));
    double mean[3] = {};
    for (const ColorF& p : decoded.pixels) {
        mean[0] += p.r / 16;
        mean[1] += p.g / 16;
        mean[2] += p.b / 16;
    }
    EXPECT_NEAR(mean[0], between.r, 0.25 / 31);
    EXPECT_NEAR(mean[1], between.g, 0.25 / 63);
    EXPECT_NEAR(mean[2], between.b, 0.25 / 31);
}

TEST(DxtBlocks, OpaqueDxt5BlocksStoreTheOpaquePattern) {
    Block in = Filled({0.2f, 0.4f, 0.6f, 1.0f});
    in.pixels[3].r = 0.9f;
    const Bytes b = Encode(EncodeDxt5Block, in, 16);
    EXPECT_EQ(Bytes(b.begin(), b.begin() + 8), (Bytes{0xFF, 0xFF, 0, 0, 0, 0, 0, 0}));
}

// Alpha 0 and 1 beside other values: the six-value mode (byte0 <= byte1),
// whose codes 6 and 7 store 0 and 1 exactly.
TEST(DxtBlocks, AlphaZeroAndOneUseTheSixValueMode) {
    Block in = Filled({0.5f, 0.5f, 0.5f, 0.0f});
    for (int i = 0; i < 16; ++i)
        in.pixels[i].a = i < 4 ? 0.0f : (i < 8 ? 1.0f : 0.3f + 0.03f * (i - 8));
    for (auto pair : {std::make_pair(EncodeDxt5Block, DecodeDxt5Block),
                      std::make_pair(EncodeDxt4Block, DecodeDxt4Block)}) {
        const Bytes b = Encode(pair.first, in, 16);
        EXPECT_LE(b[0], b[1]);
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(AlphaIndex(b, i), i < 4 ? 6u : 7u) << i;
        const Block d = Decode(pair.second, b);
        for (int i = 0; i < 16; ++i) {
            if (i < 8)
                EXPECT_EQ(d.pixels[i].a, in.pixels[i].a) << i;
            else // within about one step of (0.51 - 0.3) / 5
                EXPECT_NEAR(d.pixels[i].a, in.pixels[i].a, 0.05) << i;
        }
    }
    // Without 0 and 1: the eight-value mode, byte0 > byte1.
    for (int i = 0; i < 16; ++i)
        in.pixels[i].a = 0.2f + 0.04f * i;
    const Bytes eight = Encode(EncodeDxt5Block, in, 16);
    EXPECT_GT(eight[0], eight[1]);
    const Block d = Decode(DecodeDxt5Block, eight);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(d.pixels[i].a, in.pixels[i].a, 0.6 / 7) << i; // one step
}

// One alpha strictly between 0 and 1 beside 1 (and at times 0): both
// endpoints become that value, and 1 must still be stored as 1 (code 7),
// never as the inner value. Single blocks and block rows alike.
TEST(DxtBlocks, OneInnerAlphaBesideOneKeepsOpaquePixelsOpaque) {
    const struct {
        BYTE inner;
        bool withZero;
    } cases[] = {{128, false}, {128, true}, {1, false}, {254, false}, {254, true}, {77, false}};
    const DxtFormatRow* row = FindDxtFormat(D3DFMT_DXT5);
    ASSERT_NE(row, nullptr);
    for (const auto& c : cases) {
        const float inner = c.inner * kUnorm8Factor;
        Block in = Filled({0.5f, 0.5f, 0.5f, 1.0f});
        for (int i = 0; i < 16; ++i) {
            if (i % 3 == 1) in.pixels[i].a = inner;
            if (c.withZero && i % 5 == 4) in.pixels[i].a = 0.0f;
        }
        // Eight copies, so that the vector path compresses them too.
        std::vector<ColorF> pixels;
        for (int b = 0; b < 8; ++b)
            pixels.insert(pixels.end(), in.pixels, in.pixels + 16);
        for (const codectest::VectorPath& path : codectest::kEveryVectorPath) {
            SCOPED_TRACE(path.name);
            codectest::VectorPaths paths(path.sets);
            Bytes many(8 * 16);
            EncodeDxtBlocks(*row, many.data(), pixels.data(), 8);
            const Bytes b(many.begin(), many.begin() + 16);
            EXPECT_EQ(b, Encode(EncodeDxt5Block, in, 16));
            EXPECT_EQ(Bytes(many.begin() + 112, many.end()), b);
            EXPECT_LE(b[0], b[1]) << "six-value mode, inner " << int(c.inner);
            const Block d = Decode(DecodeDxt5Block, b);
            for (int i = 0; i < 16; ++i)
                EXPECT_EQ(d.pixels[i].a, in.pixels[i].a)
                    << "inner " << int(c.inner) << " pixel " << i << " " << path.name;
        }
    }
}

TEST(DxtBlocks, ExplicitAlphaIsDitheredToFourBits) {
    Block in = Filled({0.5f, 0.5f, 0.5f, 7.5f / 15.0f});
    const Bytes b = Encode(EncodeDxt3Block, in, 16);
    int sum = 0;
    for (int i = 0; i < 16; ++i) {
        const int nibble = (b[i / 2] >> (4 * (i % 2))) & 15;
        EXPECT_TRUE(nibble == 7 || nibble == 8) << nibble;
        sum += nibble;
    }
    EXPECT_EQ(sum, 120); // the mean is kept: half 7, half 8
    // Alpha above 1 stores 15, never a wrapped nibble.
    in = Filled({0.5f, 0.5f, 0.5f, 1.2f});
    const Bytes opaque = Encode(EncodeDxt3Block, in, 16);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(opaque[i], 0xFF) << i;
}

// DXT2 and DXT4 store colour multiplied by alpha.
TEST(DxtBlocks, PremultipliedFormatsStoreColorTimesAlpha) {
    const ColorF c = {1.0f, 0.5f, 0.0f, 0.5f};
    const Bytes dxt2 = Encode(EncodeDxt2Block, Filled(c), 16);
    const Bytes dxt3 = Encode(EncodeDxt3Block, Filled(Premultiply(c)), 16);
    EXPECT_EQ(dxt2, dxt3);
    const Bytes dxt4 = Encode(EncodeDxt4Block, Filled(c), 16);
    EXPECT_EQ(dxt4, Encode(EncodeDxt5Block, Filled(Premultiply(c)), 16));
    const Block back = Decode(DecodeDxt4Block, dxt4);
    EXPECT_NEAR(back.pixels[0].r, 1.0f, 1.0 / 31);
    EXPECT_NEAR(back.pixels[0].g, 0.5f, 1.0 / 31);
}

// Infinities, NaN and absurd values give a valid block, the same one every
// time; NaN reads as 0 and values beyond +-65536 as that limit.
TEST(DxtBlocks, NonFiniteInputGivesADefinedBlock) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float specials[] = {inf, -inf, nan, 1e30f, -1e30f, 65536.0f, 3.0f, -2.0f};
    Random random(99);
    const struct {
        HRESULT (*encode)(BYTE*, const ColorF*);
        size_t bytes;
    } formats[] = {{EncodeDxt1Block, 8},
                   {EncodeDxt2Block, 16},
                   {EncodeDxt3Block, 16},
                   {EncodeDxt4Block, 16},
                   {EncodeDxt5Block, 16}};
    for (int trial = 0; trial < 200; ++trial) {
        Block in, safe;
        for (int i = 0; i < 16; ++i) {
            float ch[4];
            for (float& v : ch)
                v = random.Next() % 3 == 0 ? specials[random.Next() % 8] : random.Uniform(0, 1);
            in.pixels[i] = {ch[0], ch[1], ch[2], ch[3]};
            safe.pixels[i] = DxtSanitize(in.pixels[i]);
        }
        for (const auto& f : formats) {
            const Bytes b = Encode(f.encode, in, f.bytes);
            EXPECT_EQ(b, Encode(f.encode, in, f.bytes));
            EXPECT_EQ(b, Encode(f.encode, safe, f.bytes));
        }
    }
    EXPECT_TRUE(SameColor(DxtSanitize({nan, inf, -inf, 2.0f}), {0.0f, 65536.0f, -65536.0f, 2.0f}));
}

// The endpoint search stays inside what the bounding box suggests, and
// places two-colour blocks exactly on their colours.
TEST(DxtBlocks, EndpointSearchFindsTwoColorBlocksExactly) {
    const ColorF a = ColorFromR5G6B5(WORD((4 << 11) | (50 << 5) | 30));
    const ColorF b = ColorFromR5G6B5(WORD((28 << 11) | (10 << 5) | 2));
    Block in;
    for (int i = 0; i < 16; ++i)
        in.pixels[i] = (i * 7) % 3 == 0 ? a : b;
    const Block d = Decode(DecodeDxt1Block, Encode(EncodeDxt1Block, in, 8));
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE(SameColor(d.pixels[i], in.pixels[i])) << i;

    float lo, hi;
    const float values[16] = {0.2f, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f,
                              0.6f, 0.6f, 0.6f, 0.6f, 0.6f, 0.6f, 0.6f, 0.6f};
    OptimizeAlphaEndpoints(values, 8, &lo, &hi);
    EXPECT_FLOAT_EQ(lo, 0.2f);
    EXPECT_FLOAT_EQ(hi, 0.6f);
    // Six values: 0 and 1 are left to their own codes; none else gives an
    // empty range, which is clamped.
    const float ends[16] = {0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1};
    OptimizeAlphaEndpoints(ends, 6, &lo, &hi);
    EXPECT_EQ(lo, 1.0f);
    EXPECT_EQ(hi, 0.0f);
}

// Blocks compressed many at a time (eight per vector where the processor
// allows) are the blocks compressed one at a time, whatever the rounding mode
// of the caller.
TEST(DxtBlocks, BlockRowsEncodeAsSingleBlocks) {
    Random random(2024);
    const size_t count = 1205; // 150 groups of eight and a rest
    std::vector<ColorF> pixels(count * 16);
    const float inf = std::numeric_limits<float>::infinity();
    for (size_t b = 0; b < count; ++b) {
        const int kind = int(b % 8);
        ColorF base = {random.Uniform(0, 1), random.Uniform(0, 1), random.Uniform(0, 1), 1.0f};
        for (int i = 0; i < 16; ++i) {
            ColorF& p = pixels[b * 16 + i];
            p = base;
            switch (kind) {
            case 0: // noise
                p = {random.Uniform(0, 1), random.Uniform(0, 1), random.Uniform(0, 1),
                     random.Uniform(0, 1)};
                break;
            case 1: // gradient with some transparency
                p.r += 0.02f * i;
                p.a = i == 3 || i == 12 ? 0.2f : 1.0f;
                break;
            case 2: // flat, at times transparent or with alpha 0 and 1
                p.a = b % 4 == 0 ? 0.0f : (i % 2 ? 1.0f : 0.4f);
                break;
            case 3: // two colours
                if (i % 3 == 0) p = {1 - base.r, 1 - base.g, base.b, 1.0f};
                break;
            case 4: // out of range and infinite
                p.g = i == 5 ? inf : (i == 6 ? -3.0f : p.g);
                p.a = 1.5f - 0.1f * i;
                break;
            case 5: // near-grey with small differences
                p.r = p.g = p.b = 0.5f + 0.001f * i;
                break;
            case 6: // alpha strictly inside 0..1: the eight-value mode
                p.a = 0.1f + 0.05f * i + 0.01f * float(b % 5);
                break;
            default: // alpha a hair from 0 and 1: no value between them
                p.a = (i + b) % 3 ? 0.0005f : 0.9995f;
                break;
            }
        }
    }
    for (D3DFORMAT format : {D3DFMT_DXT1, D3DFMT_DXT2, D3DFMT_DXT3, D3DFMT_DXT4, D3DFMT_DXT5}) {
        const DxtFormatRow* row = FindDxtFormat(format);
        ASSERT_NE(row, nullptr);
        Bytes single(count * row->blockBytes);
        for (size_t b = 0; b < count; ++b)
            row->encodeBlock(single.data() + b * row->blockBytes, pixels.data() + b * 16);
        for (const codectest::VectorPath& path : codectest::kEveryVectorPath) {
            SCOPED_TRACE(path.name);
            codectest::VectorPaths paths(path.sets);
            for (int mode : {FE_TONEAREST, FE_TOWARDZERO, FE_UPWARD}) {
                Bytes many(count * row->blockBytes);
                std::fesetround(mode);
                EncodeDxtBlocks(*row, many.data(), pixels.data(), count);
                std::fesetround(FE_TONEAREST);
                EXPECT_EQ(many, single) << "format " << format << " " << path.name;
            }
        }
    }
    EXPECT_EQ(FindDxtFormat(D3DFMT_A8R8G8B8), nullptr);
}

} // namespace
