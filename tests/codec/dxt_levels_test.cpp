// The quality levels of DXT compression: the same bytes on the scalar and
// the AVX2 path, the errors they leave on blocks of known kinds, the modes
// they may and may not use, and the single-channel block on its own.
// Errors are measured as current hardware decodes (endpoints expanded by bit
// replication, exact interpolation), which is what the levels fit.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "codec/codec_test_util.h"
#include "codec/dxt_alpha_encoder.h"
#include "codec/dxt_hardware_decode.h"
#include "codec/dxt_levels.h"
#include "codec/pixel_fields.h"
#include "support/png_reference.h"
#include "support/test_support.h"

// The project's internals, used unqualified.
using namespace txlib;
using namespace txwin32;

namespace {

using codectest::Random;
using Bytes = std::vector<BYTE>;
using codectest::Decoded;
using codectest::DecodeLikeHardware;

constexpr DxtLevel kSearchingLevels[] = {DxtLevel::Fast, DxtLevel::High, DxtLevel::Max};
constexpr D3DFORMAT kFormats[] = {D3DFMT_DXT1, D3DFMT_DXT2, D3DFMT_DXT3, D3DFMT_DXT4, D3DFMT_DXT5};

const char* LevelName(DxtLevel level) {
    switch (level) {
    case DxtLevel::Legacy:
        return "legacy";
    case DxtLevel::Fast:
        return "fast";
    case DxtLevel::High:
        return "high";
    case DxtLevel::Max:
        return "max";
    }
    return "?";
}

DxtLevelOptions At(DxtLevel level) {
    DxtLevelOptions options;
    options.level = level;
    return options;
}

Bytes Encode(D3DFORMAT format, const DxtLevelOptions& options, const std::vector<ColorF>& pixels) {
    const DxtFormatRow& row = *FindDxtFormat(format);
    Bytes out(pixels.size() / 16 * row.blockBytes, 0xAA);
    EncodeDxtBlocksAtLevel(row, options, out.data(), pixels.data(), pixels.size() / 16);
    return out;
}

// Sum of squared errors in 8-bit levels over the channels [first, last].
double SquaredError(D3DFORMAT format, const Bytes& blocks, const std::vector<ColorF>& pixels,
                    int first, int last) {
    const size_t bytes = FindDxtFormat(format)->blockBytes;
    double sum = 0;
    for (size_t b = 0; b < pixels.size() / 16; ++b) {
        const Decoded d = DecodeLikeHardware(format, blocks.data() + b * bytes);
        for (int i = 0; i < 16; ++i) {
            const ColorF& s = pixels[b * 16 + size_t(i)];
            const float want[4] = {s.r, s.g, s.b, s.a};
            for (int c = first; c <= last; ++c) {
                const double e = d.p[i][c] - double(want[c]) * 255.0;
                sum += e * e;
            }
        }
    }
    return sum;
}

double ColorRmse(D3DFORMAT format, const Bytes& blocks, const std::vector<ColorF>& pixels) {
    return std::sqrt(SquaredError(format, blocks, pixels, 0, 2) / (3.0 * double(pixels.size())));
}

ColorF Level8(int r, int g, int b, int a = 255) {
    return {r * kUnorm8Factor, g * kUnorm8Factor, b * kUnorm8Factor, a * kUnorm8Factor};
}

// Blocks of many kinds, 16 pixels each: noise, gradients, flat colours,
// two colours, translucent and transparent pixels, and values no picture
// holds (outside 0..1, infinite, NaN).
std::vector<ColorF> MixedBlocks(size_t count, uint32_t seed) {
    Random random(seed);
    std::vector<ColorF> pixels;
    const float kInf = std::numeric_limits<float>::infinity();
    const float kNaN = std::numeric_limits<float>::quiet_NaN();
    for (size_t b = 0; b < count; ++b) {
        const uint32_t kind = random.Next() % 8;
        ColorF a = {random.Uniform(0, 1), random.Uniform(0, 1), random.Uniform(0, 1),
                    random.Uniform(0, 1)};
        ColorF z = {random.Uniform(0, 1), random.Uniform(0, 1), random.Uniform(0, 1),
                    random.Uniform(0, 1)};
        for (int i = 0; i < 16; ++i) {
            ColorF p;
            switch (kind) {
            case 0: // noise
                p = {random.Uniform(0, 1), random.Uniform(0, 1), random.Uniform(0, 1),
                     random.Uniform(0, 1)};
                break;
            case 1: { // gradient
                const float t = float(i) / 15.0f;
                p = {a.r + (z.r - a.r) * t, a.g + (z.g - a.g) * t, a.b + (z.b - a.b) * t,
                     a.a + (z.a - a.a) * t};
                break;
            }
            case 2: // flat
                p = a;
                break;
            case 3: // two colours
                p = (random.Next() & 1) ? a : z;
                break;
            case 4: // some transparent pixels
                p = a;
                if (random.Next() % 4 == 0) p.a = 0.0f;
                break;
            case 5: // all transparent
                p = {a.r, a.g, a.b, 0.25f};
                break;
            case 6: // opaque with one other alpha
                p = {a.r, a.g, a.b, 1.0f};
                if (i == 5) p.a = a.a;
                break;
            default: { // out of range and not finite
                const float odd[] = {-1.0f, 2.0f, kInf, -kInf, kNaN, 70000.0f, 0.5f, 1e-30f};
                p = {odd[random.Next() % 8], odd[random.Next() % 8], odd[random.Next() % 8],
                     odd[random.Next() % 8]};
                break;
            }
            }
            pixels.push_back(p);
        }
    }
    return pixels;
}

// Scalar and AVX2 give the same bytes at every level, for every format,
// options and rounding mode, for counts that leave lanes idle.
TEST(DxtLevels, VectorAndScalarPathsGiveTheSameBytes) {
    if (!codectest::ProcessorRunsAvx2Paths())
        GTEST_SKIP() << "no AVX2: only the scalar path runs here";
    const std::vector<ColorF> pixels = MixedBlocks(301, 7);
    DxtLevelOptions weighted;
    weighted.weights[0] = 0.299f;
    weighted.weights[1] = 0.587f;
    weighted.weights[2] = 0.114f;
    DxtLevelOptions black;
    black.dxt1Black = true;
    for (DxtLevel level : kSearchingLevels) {
        for (D3DFORMAT format : kFormats) {
            for (const DxtLevelOptions* base : {&weighted, &black}) {
                DxtLevelOptions options = *base;
                options.level = level;
                Bytes vector, scalar;
                {
                    codectest::Avx2Paths paths(true);
                    vector = Encode(format, options, pixels);
                }
                {
                    codectest::Avx2Paths paths(false);
                    scalar = Encode(format, options, pixels);
                }
                EXPECT_EQ(vector, scalar) << LevelName(level) << " format " << format;
            }
            // The caller's rounding mode changes nothing.
            const Bytes nearest = Encode(format, At(level), pixels);
            for (int mode : {FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
                const int saved = std::fegetround();
                std::fesetround(mode);
                const Bytes other = Encode(format, At(level), pixels);
                std::fesetround(saved);
                EXPECT_EQ(other, nearest) << LevelName(level) << " format " << format;
            }
        }
    }
}

TEST(DxtLevels, KodakBlocksGiveTheSameBytesOnBothPaths) {
    if (!codectest::ProcessorRunsAvx2Paths())
        GTEST_SKIP() << "no AVX2: only the scalar path runs here";
    TX_REQUIRE_CORPUS_FILE(path, "kodak/kodim23.png");
    txtest::RgbaImage image;
    std::string error;
    ASSERT_TRUE(txtest::ReadPngReference(path, &image, &error)) << error;
    // Two block rows of real photograph.
    std::vector<ColorF> pixels;
    for (unsigned by = 200; by < 208; by += 4)
        for (unsigned bx = 0; bx + 4 <= image.width; bx += 4)
            for (int i = 0; i < 16; ++i) {
                const uint8_t* p = image.Pixel(bx + i % 4, by + i / 4);
                pixels.push_back(Level8(p[0], p[1], p[2], p[1]));
            }
    for (DxtLevel level : kSearchingLevels) {
        for (D3DFORMAT format : {D3DFMT_DXT1, D3DFMT_DXT5}) {
            Bytes vector, scalar;
            {
                codectest::Avx2Paths paths(true);
                vector = Encode(format, At(level), pixels);
            }
            {
                codectest::Avx2Paths paths(false);
                scalar = Encode(format, At(level), pixels);
            }
            EXPECT_EQ(vector, scalar) << LevelName(level) << " format " << format;
        }
    }
}

// One block of the kind, the error bound of every searching level (RMSE
// over r, g, b in 8-bit levels, as hardware decodes).
struct BoundCase {
    const char* kind;
    std::vector<ColorF> pixels;
    double bound;
};

std::vector<BoundCase> BoundCases() {
    std::vector<BoundCase> cases;
    Random random(3);
    // Two colours that the fields hold exactly: no error.
    const ColorF a = Level8(0xFF, 0x82, 0x08), b = Level8(0x10, 0x20, 0xC6);
    std::vector<ColorF> two;
    for (int i = 0; i < 16; ++i)
        two.push_back((i * 7) % 3 ? a : b);
    // (1e-4: the input's own distance from whole levels.)
    cases.push_back({"two exact colours", two, 1e-4});
    // A ramp from black to white along the block: at best the four steps
    // serve four pixels each, 17 x (1/2, 3/2) levels away: RMSE 17 x
    // sqrt(5/4) = 19.0.
    std::vector<ColorF> ramp;
    for (int i = 0; i < 16; ++i)
        ramp.push_back(Level8(i * 17, i * 17, i * 17));
    cases.push_back({"grey ramp", ramp, 19.1});
    // Two ramps over small ranges: the best four steps leave about 1.5
    // levels, and endpoints rounded to their fields about one more.
    std::vector<ColorF> soft;
    for (int i = 0; i < 16; ++i)
        soft.push_back(Level8(100 + i, 60 + 2 * i, 30));
    cases.push_back({"soft ramps", soft, 2.6});
    // Uniform noise over the whole cube: four colours on a line cannot
    // follow it, but the fit stays well inside the pixels' own spread
    // around their mean (255 / sqrt(12) = 74 per channel).
    std::vector<ColorF> noise;
    for (int i = 0; i < 16; ++i)
        noise.push_back({random.Uniform(0, 1), random.Uniform(0, 1), random.Uniform(0, 1), 1});
    cases.push_back({"noise", noise, 60.0});
    return cases;
}

TEST(DxtLevels, KnownBlocksEncodeWithinTheirBounds) {
    for (const BoundCase& c : BoundCases()) {
        for (DxtLevel level : kSearchingLevels) {
            for (D3DFORMAT format : {D3DFMT_DXT1, D3DFMT_DXT5}) {
                const Bytes blocks = Encode(format, At(level), c.pixels);
                EXPECT_LE(ColorRmse(format, blocks, c.pixels), c.bound + 1e-9)
                    << c.kind << " " << LevelName(level) << " format " << format;
            }
        }
    }
}

// A flat block of any colour comes back as near as one palette step of
// two endpoints can come: within 4/3 of a level in red and blue (5 bits)
// and 2/3 in green (6 bits), which is where the one-third steps of the
// expanded fields leave their widest gaps. DXT1 may trade one channel for
// another through the three-colour mode, so there the bound is on the sum
// of the squares: 16/9 + 4/9 + 16/9 = 4.
TEST(DxtLevels, FlatBlocksComeBackWithinAStep) {
    std::vector<ColorF> pixels;
    for (int v = 0; v < 256; ++v) {
        const ColorF c = Level8(v, (v * 7) % 256, 255 - v);
        for (int i = 0; i < 16; ++i)
            pixels.push_back(c);
    }
    const double bound[3] = {4.0 / 3.0, 2.0 / 3.0, 4.0 / 3.0};
    // (1e-4: the input's own distance from whole levels.)
    constexpr double kSlack = 1e-4;
    for (DxtLevel level : kSearchingLevels) {
        for (D3DFORMAT format : {D3DFMT_DXT1, D3DFMT_DXT5}) {
            const Bytes blocks = Encode(format, At(level), pixels);
            const size_t bytes = FindDxtFormat(format)->blockBytes;
            for (size_t b = 0; b < pixels.size() / 16; ++b) {
                const Decoded d = DecodeLikeHardware(format, blocks.data() + b * bytes);
                const float want[3] = {pixels[b * 16].r, pixels[b * 16].g, pixels[b * 16].b};
                for (int i = 0; i < 16; ++i) {
                    double squares = 0;
                    for (int c = 0; c < 3; ++c) {
                        const double e = std::fabs(d.p[i][c] - double(want[c]) * 255.0);
                        squares += e * e;
                        if (format != D3DFMT_DXT1) {
                            EXPECT_LE(e, bound[c] + kSlack)
                                << LevelName(level) << " value " << b << " channel " << c;
                        }
                    }
                    EXPECT_LE(squares, 4.0 + kSlack)
                        << LevelName(level) << " format " << format << " value " << b;
                }
            }
        }
    }
}

// Over many blocks every level does better than the legacy encoder, and
// each level at least as well as the one below it.
TEST(DxtLevels, HigherLevelsLeaveLessError) {
    Random random(11);
    std::vector<ColorF> pixels;
    for (int b = 0; b < 400; ++b) {
        const ColorF a = {random.Uniform(0, 1), random.Uniform(0, 1), random.Uniform(0, 1), 1};
        const ColorF z = {random.Uniform(0, 1), random.Uniform(0, 1), random.Uniform(0, 1), 1};
        for (int i = 0; i < 16; ++i) {
            const float t = random.Uniform(0, 1);
            const float n = random.Uniform(-0.03f, 0.03f);
            pixels.push_back({a.r + (z.r - a.r) * t + n, a.g + (z.g - a.g) * t - n,
                              a.b + (z.b - a.b) * t + n, 1});
        }
    }
    for (D3DFORMAT format : {D3DFMT_DXT1, D3DFMT_DXT5}) {
        double last =
            SquaredError(format, Encode(format, At(DxtLevel::Legacy), pixels), pixels, 0, 2);
        for (DxtLevel level : kSearchingLevels) {
            const double error =
                SquaredError(format, Encode(format, At(level), pixels), pixels, 0, 2);
            EXPECT_LT(error, last) << LevelName(level) << " format " << format;
            last = error;
        }
    }
}

uint32_t IndexWord(const BYTE* color) {
    return color[4] | (color[5] << 8) | (color[6] << 16) | (uint32_t(color[7]) << 24);
}

// DXT2 to DXT5 colour blocks decode alike in both decoders' readings: c0 >
// c1, or one colour with no index reaching the three-colour mode's black.
TEST(DxtLevels, ThreeColorModeIsNeverUsedBeyondDxt1) {
    const std::vector<ColorF> pixels = MixedBlocks(400, 5);
    for (DxtLevel level : kSearchingLevels) {
        for (D3DFORMAT format : {D3DFMT_DXT2, D3DFMT_DXT3, D3DFMT_DXT4, D3DFMT_DXT5}) {
            DxtLevelOptions options = At(level);
            options.dxt1Black = true; // DXT1 only, whatever the caller asks
            const Bytes blocks = Encode(format, options, pixels);
            for (size_t b = 0; b < pixels.size() / 16; ++b) {
                const BYTE* color = blocks.data() + b * 16 + 8;
                const unsigned c0 = color[0] | (color[1] << 8), c1 = color[2] | (color[3] << 8);
                if (c0 > c1) continue;
                EXPECT_EQ(c0, c1) << "block " << b << " " << LevelName(level);
                const uint32_t word = IndexWord(color);
                for (int i = 0; i < 16; ++i)
                    EXPECT_LT((word >> (2 * i)) & 3, 2u) << "block " << b << " pixel " << i;
            }
        }
    }
}

// Pixels with alpha below one half, and only those, are stored as the
// three-colour mode's transparent black; a block of them only is the
// transparent pattern.
TEST(DxtLevels, Dxt1KeepsThePunchThroughRule) {
    const std::vector<ColorF> pixels = MixedBlocks(400, 9);
    for (DxtLevel level : kSearchingLevels) {
        for (bool black : {false, true}) {
            DxtLevelOptions options = At(level);
            options.dxt1Black = black;
            const Bytes blocks = Encode(D3DFMT_DXT1, options, pixels);
            for (size_t b = 0; b < pixels.size() / 16; ++b) {
                const BYTE* block = blocks.data() + b * 8;
                const unsigned c0 = block[0] | (block[1] << 8), c1 = block[2] | (block[3] << 8);
                const uint32_t word = IndexWord(block);
                int transparent = 0;
                for (int i = 0; i < 16; ++i) {
                    const float a = pixels[b * 16 + size_t(i)].a;
                    if (a < 0.5f || a != a) ++transparent;
                }
                if (transparent == 16) {
                    const BYTE pattern[8] = {0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
                    EXPECT_EQ(std::memcmp(block, pattern, 8), 0) << "block " << b;
                    continue;
                }
                if (transparent > 0) {
                    EXPECT_LE(c0, c1) << "block " << b;
                }
                // Black for dark pixels only where asked, and never in a
                // block that also stores transparent pixels.
                const bool blackAllowed = black && transparent == 0;
                for (int i = 0; i < 16; ++i) {
                    const float a = pixels[b * 16 + size_t(i)].a;
                    const bool wantTransparent = a < 0.5f || a != a;
                    const bool stored = c0 <= c1 && ((word >> (2 * i)) & 3) == 3;
                    if (wantTransparent || !blackAllowed) {
                        EXPECT_EQ(stored, wantTransparent) << "block " << b << " pixel " << i;
                    }
                }
            }
        }
    }
}

// With black allowed, a block of dark and bright pixels stores its darkest
// pixels as black and fits the rest better.
TEST(DxtLevels, BlackServesDarkPixelsWhenAsked) {
    std::vector<ColorF> pixels;
    for (int i = 0; i < 16; ++i)
        pixels.push_back(i % 4 == 0 ? Level8(0, 0, 0) : Level8(200 + i, 120 + 3 * i, 40 + 2 * i));
    for (DxtLevel level : kSearchingLevels) {
        DxtLevelOptions options = At(level);
        const double without =
            SquaredError(D3DFMT_DXT1, Encode(D3DFMT_DXT1, options, pixels), pixels, 0, 2);
        options.dxt1Black = true;
        const Bytes blocks = Encode(D3DFMT_DXT1, options, pixels);
        const double with = SquaredError(D3DFMT_DXT1, blocks, pixels, 0, 2);
        EXPECT_LT(with, without) << LevelName(level);
        const uint32_t word = IndexWord(blocks.data());
        EXPECT_LE(blocks[0] | (blocks[1] << 8), blocks[2] | (blocks[3] << 8));
        for (int i = 0; i < 16; i += 4)
            EXPECT_EQ((word >> (2 * i)) & 3, 3u) << LevelName(level) << " pixel " << i;
    }
}

// Weights move error from the channels that weigh more to the others.
TEST(DxtLevels, ChannelWeightsFavourTheHeavierChannel) {
    Random random(21);
    std::vector<ColorF> pixels;
    for (int i = 0; i < 16 * 200; ++i)
        pixels.push_back({random.Uniform(0, 1), random.Uniform(0, 1), random.Uniform(0, 1), 1});
    for (DxtLevel level : kSearchingLevels) {
        DxtLevelOptions options = At(level);
        const Bytes plain = Encode(D3DFMT_DXT1, options, pixels);
        options.weights[0] = 0.1f;
        options.weights[1] = 10.0f;
        options.weights[2] = 0.1f;
        const Bytes green = Encode(D3DFMT_DXT1, options, pixels);
        EXPECT_LT(SquaredError(D3DFMT_DXT1, green, pixels, 1, 1),
                  0.5 * SquaredError(D3DFMT_DXT1, plain, pixels, 1, 1))
            << LevelName(level);
    }
}

// Explicit alpha (DXT2, DXT3) stores each pixel's nearest level.
TEST(DxtLevels, ExplicitAlphaTakesTheNearestLevel) {
    std::vector<ColorF> pixels;
    for (int i = 0; i < 16; ++i)
        pixels.push_back({0.5f, 0.5f, 0.5f, float(i) / 15.0f + (i % 2 ? 0.03f : -0.03f)});
    pixels[0].a = -1.0f;
    pixels[15].a = std::numeric_limits<float>::quiet_NaN();
    for (DxtLevel level : kSearchingLevels) {
        const Bytes block = Encode(D3DFMT_DXT3, At(level), pixels);
        for (int i = 0; i < 16; ++i) {
            const int nibble = (block[size_t(i / 2)] >> (4 * (i % 2))) & 15;
            const int want = i == 15 ? 0 : i;
            EXPECT_EQ(nibble, want) << LevelName(level) << " pixel " << i;
        }
    }
}

// Interpolated alpha: values the block holds exactly come back exactly,
// and opaque pixels beside one other value stay opaque.
TEST(DxtLevels, InterpolatedAlphaKeepsWhatTheBlockHolds) {
    struct Case {
        const char* what;
        std::vector<int> alphas;
    };
    const Case cases[] = {
        {"all opaque", std::vector<int>(16, 255)},
        {"opaque and one other",
         {255, 255, 255, 255, 255, 130, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255}},
        {"transparent and one other", {0, 0, 0, 77, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"0, 255 and two others", {0, 255, 40, 90, 0, 255, 40, 90, 0, 255, 40, 90, 0, 255, 40, 90}},
        {"eight steps", {10, 20, 30, 40, 50, 60, 70, 80, 10, 20, 30, 40, 50, 60, 70, 80}},
    };
    for (const Case& c : cases) {
        std::vector<ColorF> pixels;
        for (int a : c.alphas)
            pixels.push_back(Level8(90, 90, 90, a));
        for (DxtLevel level : kSearchingLevels) {
            const Bytes block = Encode(D3DFMT_DXT5, At(level), pixels);
            const Decoded d = DecodeLikeHardware(D3DFMT_DXT5, block.data());
            for (int i = 0; i < 16; ++i) {
                // "eight steps" are 10 apart, which 7 steps of 10 hold exactly
                // with endpoints 10 and 80.
                EXPECT_NEAR(d.p[i][3], c.alphas[size_t(i)], 1e-9)
                    << c.what << " " << LevelName(level) << " pixel " << i;
            }
        }
    }
}

// The single-channel block serves any channel: the same bytes as the alpha
// half of DXT5 at the level, values outside 0..1 and NaN made safe.
TEST(DxtLevels, ChannelBlockIsTheAlphaOfDxt5) {
    Random random(17);
    for (int n = 0; n < 50; ++n) {
        float values[16];
        std::vector<ColorF> pixels;
        for (int i = 0; i < 16; ++i) {
            values[i] = random.Uniform(-0.2f, 1.2f);
            pixels.push_back({0, 0, 0, values[i]});
        }
        if (n == 0) values[3] = pixels[3].a = std::numeric_limits<float>::quiet_NaN();
        for (DxtLevel level : {DxtLevel::Legacy, DxtLevel::Fast, DxtLevel::High, DxtLevel::Max}) {
            BYTE channel[8];
            EncodeChannelBlock(level, values, channel);
            const Bytes dxt5 = Encode(D3DFMT_DXT5, At(level), pixels);
            EXPECT_EQ(std::memcmp(channel, dxt5.data(), 8), 0) << LevelName(level) << " " << n;
        }
    }
    // A batch with a stride is the blocks one by one, on both paths.
    std::vector<float> many(16 * 37);
    for (float& v : many)
        v = random.Uniform(0, 1);
    for (DxtLevel level : kSearchingLevels) {
        std::vector<BYTE> out(37 * 16, 0xAA), again(37 * 16, 0xAA);
        {
            codectest::Avx2Paths paths(true);
            EncodeChannelBlocks(level, many.data(), 37, out.data(), 16);
        }
        {
            codectest::Avx2Paths paths(false);
            for (size_t b = 0; b < 37; ++b)
                EncodeChannelBlock(level, many.data() + b * 16, again.data() + b * 16);
        }
        EXPECT_EQ(out, again) << LevelName(level);
    }
}

// The corpus's pictures with alpha: every level keeps the punch-through
// rule of DXT1 and stores DXT5 alpha at least as well as the legacy encoder.
TEST(DxtLevels, CorpusPicturesWithAlpha) {
    const char* files[] = {"png/pngsuite/basn6a08.png", "png/pngsuite/basn4a08.png",
                           "png/pngsuite/bgan6a16.png", "png/pngsuite/tbbn3p08.png",
                           "png/pngsuite/tbrn2c08.png"};
    int read = 0;
    for (const char* file : files) {
        const std::string path = txtest::CorpusPath(file);
        if (path.empty()) continue;
        txtest::RgbaImage image;
        std::string error;
        ASSERT_TRUE(txtest::ReadPngReference(path, &image, &error)) << error;
        ++read;
        std::vector<ColorF> pixels;
        for (unsigned by = 0; by + 4 <= image.height; by += 4)
            for (unsigned bx = 0; bx + 4 <= image.width; bx += 4)
                for (int i = 0; i < 16; ++i) {
                    const uint8_t* p = image.Pixel(bx + i % 4, by + i / 4);
                    pixels.push_back(Level8(p[0], p[1], p[2], p[3]));
                }
        const double legacy = SquaredError(
            D3DFMT_DXT5, Encode(D3DFMT_DXT5, At(DxtLevel::Legacy), pixels), pixels, 3, 3);
        for (DxtLevel level : kSearchingLevels) {
            const Bytes dxt5 = Encode(D3DFMT_DXT5, At(level), pixels);
            EXPECT_LE(SquaredError(D3DFMT_DXT5, dxt5, pixels, 3, 3), legacy)
                << file << " " << LevelName(level);
            const Bytes dxt1 = Encode(D3DFMT_DXT1, At(level), pixels);
            for (size_t b = 0; b < pixels.size() / 16; ++b) {
                const Decoded d = DecodeLikeHardware(D3DFMT_DXT1, dxt1.data() + b * 8);
                for (int i = 0; i < 16; ++i) {
                    const bool transparent = pixels[b * 16 + size_t(i)].a < 0.5f;
                    EXPECT_EQ(d.p[i][3] == 0.0, transparent)
                        << file << " " << LevelName(level) << " block " << b << " pixel " << i;
                }
            }
        }
    }
    if (read == 0) GTEST_SKIP() << "no corpus";
}

} // namespace
