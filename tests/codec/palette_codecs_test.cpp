// The palette codecs: decoding through the palette, the nearest-entry search
// (against a sequential reference), ties, and A8P8's own alpha.
#include <cfloat>
#include <limits>

#include "codec/palette_search.h"
#include "codec_test_util.h"

namespace {

using codectest::Random;
using codectest::SameColor;
using codectest::TestImage;
using codectest::TowardZero;

constexpr float k8 = 1.0f / 255;

ColorF EntryColor(const PALETTEENTRY& e) {
    return {e.peRed * k8, e.peGreen * k8, e.peBlue * k8, e.peFlags * k8};
}

// The plain search: every entry in order, strictly nearer replaces. The
// entries' colours are given (made in the default rounding mode, as the
// codecs make them), or made here from the palette.
int ReferenceNearest(const ColorF* colors, const ColorF& c, bool withAlpha) {
    int best = 0;
    float bestDistance = FLT_MAX;
    for (int i = 0; i < 256; ++i) {
        const ColorF e = colors[i];
        const float dr = c.r - e.r, dg = c.g - e.g, db = c.b - e.b, da = c.a - e.a;
        float d = dr * dr + dg * dg;
        d = d + db * db;
        if (withAlpha) d = d + da * da;
        if (d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

int ReferenceNearest(const PALETTEENTRY* palette, const ColorF& c, bool withAlpha) {
    ColorF colors[256];
    for (int i = 0; i < 256; ++i)
        colors[i] = palette ? EntryColor(palette[i]) : ColorF{1, 1, 1, 1};
    return ReferenceNearest(colors, c, withAlpha);
}

// A palette with many repeated colours (ties) and some entries that differ
// from others in alpha alone.
std::vector<PALETTEENTRY> MakePalette(uint32_t seed) {
    Random random(seed);
    std::vector<PALETTEENTRY> palette(256);
    for (int i = 0; i < 256; ++i) {
        if (i >= 16 && random.Next() % 3 == 0) {
            palette[i] = palette[random.Next() % 16];
            if (random.Next() % 2) palette[i].peFlags = BYTE(random.Next());
        } else {
            // Coarse levels make equal distances common.
            palette[i] = {BYTE(random.Next() % 5 * 60), BYTE(random.Next() % 5 * 60),
                          BYTE(random.Next() % 5 * 60), BYTE(random.Next() % 3 * 127)};
        }
    }
    return palette;
}

TEST(PaletteCodecs, DecodeP8IntoTheWholeEntryAndA8P8WithItsOwnAlpha) {
    std::vector<PALETTEENTRY> palette(256, PALETTEENTRY{1, 2, 3, 4});
    palette[7] = {255, 128, 0, 0}; // alpha 0 in the palette

    TestImage p8(D3DFMT_P8, 1, 2);
    p8.block.palette = palette.data();
    p8.bytes = {7, 0};
    ColorF out[2];
    p8.Codec()->DecodeRow(0, 0, out);
    EXPECT_TRUE(SameColor(out[0], {1.0f, 128 * k8, 0.0f, 0.0f}));
    EXPECT_TRUE(SameColor(out[1], {1 * k8, 2 * k8, 3 * k8, 4 * k8}));

    // A8P8: low byte index, high byte alpha; the entry's alpha 0 is ignored.
    TestImage a8p8(D3DFMT_A8P8, 2, 2);
    a8p8.block.palette = palette.data();
    a8p8.bytes = {7, 200, 0, 0};
    a8p8.Codec()->DecodeRow(0, 0, out);
    EXPECT_TRUE(SameColor(out[0], {1.0f, 128 * k8, 0.0f, 200 * k8}));
    EXPECT_TRUE(SameColor(out[1], {1 * k8, 2 * k8, 3 * k8, 0.0f}));
}

TEST(PaletteCodecs, WithoutPaletteEveryIndexIsOpaqueWhiteAndEveryPixelEncodesAsZero) {
    const ColorF in[3] = {{0, 0, 0, 0}, {1, 1, 1, 1}, {0.2f, 0.7f, 0.1f, 0.5f}};
    TestImage p8(D3DFMT_P8, 1, 3);
    auto p8Codec = p8.Codec();
    p8Codec->EncodeRow(0, 0, in);
    EXPECT_EQ(p8.bytes, std::vector<BYTE>(3, 0));
    p8.bytes = {0, 99, 255};
    ColorF out[3];
    p8Codec->DecodeRow(0, 0, out);
    for (const ColorF& c : out)
        EXPECT_TRUE(SameColor(c, {1, 1, 1, 1}));

    TestImage a8p8(D3DFMT_A8P8, 2, 3);
    auto a8p8Codec = a8p8.Codec();
    a8p8Codec->EncodeRow(0, 0, in);
    EXPECT_EQ(a8p8.bytes, (std::vector<BYTE>{0, 0, 0, 255, 0, 128}));
    a8p8Codec->DecodeRow(0, 0, out);
    EXPECT_TRUE(SameColor(out[0], {1, 1, 1, 0}));
    EXPECT_TRUE(SameColor(out[2], {1, 1, 1, 128 * k8}));
}

TEST(PaletteCodecs, EqualDistancesGoToTheLowestIndex) {
    std::vector<PALETTEENTRY> palette(256, PALETTEENTRY{255, 255, 255, 255});
    // Black lies at the same distance from pure red 100 and pure green 100.
    palette[9] = {100, 0, 0, 255};
    palette[3] = {0, 100, 0, 255};
    palette[200] = {0, 0, 100, 255};
    // Two equal entries, the later one first in the search's lanes.
    palette[6] = {250, 240, 230, 255};
    palette[5] = {250, 240, 230, 255};
    const ColorF in[2] = {{0, 0, 0, 1}, EntryColor(palette[6])};

    TestImage p8(D3DFMT_P8, 1, 2);
    p8.block.palette = palette.data();
    p8.Codec()->EncodeRow(0, 0, in);
    EXPECT_EQ(p8.bytes, (std::vector<BYTE>{3, 5}));

    TestImage a8p8(D3DFMT_A8P8, 2, 2);
    a8p8.block.palette = palette.data();
    a8p8.Codec()->EncodeRow(0, 0, in);
    EXPECT_EQ(a8p8.bytes[0], 3);
    EXPECT_EQ(a8p8.bytes[2], 5);
}

// P8 compares alpha; A8P8 compares colour only and keeps alpha beside it.
TEST(PaletteCodecs, P8SearchesWithAlphaAndA8P8WithoutIt) {
    std::vector<PALETTEENTRY> palette(256, PALETTEENTRY{0, 0, 0, 0});
    palette[1] = {200, 100, 50, 0};
    palette[2] = {200, 100, 50, 255};
    const ColorF opaque = EntryColor(palette[2]);

    TestImage p8(D3DFMT_P8, 1, 1);
    p8.block.palette = palette.data();
    p8.Codec()->EncodeRow(0, 0, &opaque);
    EXPECT_EQ(p8.bytes[0], 2);

    TestImage a8p8(D3DFMT_A8P8, 2, 1);
    a8p8.block.palette = palette.data();
    a8p8.Codec()->EncodeRow(0, 0, &opaque);
    EXPECT_EQ(a8p8.bytes[0], 1);
    EXPECT_EQ(a8p8.bytes[1], 255);
}

const float kWild[] = {std::numeric_limits<float>::quiet_NaN(),
                       std::numeric_limits<float>::infinity(),
                       -std::numeric_limits<float>::infinity(),
                       1e19f,
                       -1e19f,
                       1.3e19f,
                       1.9e19f,
                       1e30f};

void CheckSearch() {
    for (uint32_t seed = 1; seed <= 8; ++seed) {
        const std::vector<PALETTEENTRY> palette = MakePalette(seed);
        Random random(seed * 977);
        std::vector<ColorF> row(300);
        for (ColorF& c : row) {
            const uint32_t kind = random.Next() % 8;
            if (kind < 2) {
                c = EntryColor(palette[random.Next() % 256]); // exactly on an entry
            } else {
                c = {random.Uniform(-0.2f, 1.2f), random.Uniform(-0.2f, 1.2f),
                     random.Uniform(-0.2f, 1.2f), random.Uniform(-0.2f, 1.2f)};
            }
            if (kind == 7) {
                // One channel, or all four, far outside: distances that
                // overflow, reach the largest float or are NaN, where only
                // "strictly below the best so far" decides.
                const float wild = kWild[random.Next() % (sizeof kWild / sizeof kWild[0])];
                const uint32_t channel = random.Next() % 5;
                if (channel == 4) {
                    c = {wild, wild, wild, wild};
                } else {
                    (&c.r)[channel] = wild;
                }
            }
        }
        for (UINT dither = 0; dither < 2; ++dither) {
            TestImage p8(D3DFMT_P8, 1, 300, 2);
            p8.block.palette = palette.data();
            p8.block.dither = dither;
            p8.Codec()->EncodeRow(1, 0, row.data());

            TestImage a8p8(D3DFMT_A8P8, 2, 300, 2);
            a8p8.block.palette = palette.data();
            a8p8.block.dither = dither;
            a8p8.Codec()->EncodeRow(1, 0, row.data());

            for (UINT x = 0; x < 300; ++x) {
                ASSERT_EQ(p8.bytes[300 + x], ReferenceNearest(palette.data(), row[x], true))
                    << "seed " << seed << " x " << x;
                TowardZero towardZero; // A8P8 searches inside its rounding frame
                ASSERT_EQ(a8p8.bytes[600 + 2 * x], ReferenceNearest(palette.data(), row[x], false))
                    << "seed " << seed << " x " << x;
                ASSERT_EQ(a8p8.bytes[600 + 2 * x + 1],
                          codectest::ReferenceField(row[x].a, 8,
                                                    dither ? DitherThresholds[1][x % 4] : 0.5f));
            }
        }
    }
}

// Random pixels (in range, out of range, infinite, NaN, and so large that the
// distances overflow) against the sequential search, on
// palettes full of ties, written into the second row, with AVX2 allowed and
// without; dithering changes nothing in P8 and only the alpha byte of A8P8.
TEST(PaletteCodecs, SearchMatchesTheSequentialReference) {
    for (const codectest::VectorPath& path : codectest::kEveryVectorPath) {
        SCOPED_TRACE(path.name);
        codectest::VectorPaths paths(path.sets);
        CheckSearch();
    }
}

// An index comes back as the lowest index whose entry has the same colour
// over the channels that the search compares.
TEST(PaletteCodecs, RoundTripGivesTheLowestIndexOfTheSameColor) {
    const std::vector<PALETTEENTRY> palette = MakePalette(42);
    for (D3DFORMAT format : {D3DFMT_P8, D3DFMT_A8P8}) {
        const bool withAlpha = format == D3DFMT_P8;
        const UINT bytes = withAlpha ? 1 : 2;
        TestImage source(format, bytes, 256);
        source.block.palette = palette.data();
        for (UINT i = 0; i < 256; ++i) {
            source.bytes[i * bytes] = BYTE(i);
            if (!withAlpha) source.bytes[i * bytes + 1] = BYTE(255 - i);
        }
        TestImage dest(format, bytes, 256);
        dest.block.palette = palette.data();
        std::vector<ColorF> row(256);
        source.Codec()->DecodeRow(0, 0, row.data());
        dest.Codec()->EncodeRow(0, 0, row.data());
        for (UINT i = 0; i < 256; ++i) {
            UINT lowest = 0;
            while (!(palette[lowest].peRed == palette[i].peRed &&
                     palette[lowest].peGreen == palette[i].peGreen &&
                     palette[lowest].peBlue == palette[i].peBlue &&
                     (!withAlpha || palette[lowest].peFlags == palette[i].peFlags))) {
                ++lowest;
            }
            EXPECT_EQ(dest.bytes[i * bytes], lowest) << "format " << format << " index " << i;
            if (!withAlpha) {
                EXPECT_EQ(dest.bytes[i * bytes + 1], 255 - i);
            }
        }
    }
}

} // namespace

namespace {

std::vector<ColorF> PaletteColors(const PALETTEENTRY* palette) {
    std::vector<ColorF> colors(256);
    for (int i = 0; i < 256; ++i)
        colors[i] = EntryColor(palette[i]);
    return colors;
}

// Palettes where a search that skips entries could go wrong: random ones,
// all entries equal, two tight clusters, coarse levels full of ties, and one
// of neighbours a single step apart.
std::vector<std::vector<PALETTEENTRY>> HardPalettes() {
    std::vector<std::vector<PALETTEENTRY>> palettes;
    Random random(7);
    for (int n = 0; n < 3; ++n) {
        std::vector<PALETTEENTRY> p(256);
        for (PALETTEENTRY& e : p)
            e = {BYTE(random.Next()), BYTE(random.Next()), BYTE(random.Next()),
                 BYTE(n == 0 ? 255 : random.Next())};
        palettes.push_back(p);
    }
    palettes.push_back(std::vector<PALETTEENTRY>(256, PALETTEENTRY{90, 91, 92, 93}));
    std::vector<PALETTEENTRY> clusters(256);
    for (int i = 0; i < 256; ++i) {
        const BYTE base = i % 2 ? 200 : 40;
        clusters[i] = {BYTE(base + random.Next() % 3), BYTE(base + random.Next() % 3),
                       BYTE(base + random.Next() % 3), BYTE(255 - random.Next() % 2)};
    }
    palettes.push_back(clusters);
    palettes.push_back(MakePalette(3));
    palettes.push_back(MakePalette(11));
    std::vector<PALETTEENTRY> steps(256);
    for (int i = 0; i < 256; ++i)
        steps[i] = {BYTE(i), BYTE(i / 2), BYTE(255 - i), BYTE(i % 4)};
    palettes.push_back(steps);
    return palettes;
}

// Pixels on entries, midway between entries, on the cells' edges (k / 32,
// alpha k / 16), opaque or nearly, and anywhere in range.
std::vector<ColorF> HardPixels(const std::vector<ColorF>& colors, uint32_t seed) {
    Random random(seed);
    std::vector<ColorF> pixels;
    for (int n = 0; n < 6000; ++n) {
        const ColorF& e = colors[random.Next() % 256];
        const ColorF& f = colors[random.Next() % 256];
        auto edge = [&random] { return float(random.Next() % 33) / 32.0f; };
        switch (n % 6) {
        case 0:
            pixels.push_back(e);
            break;
        case 1:
            pixels.push_back(
                {(e.r + f.r) * 0.5f, (e.g + f.g) * 0.5f, (e.b + f.b) * 0.5f, (e.a + f.a) * 0.5f});
            break;
        case 2:
            pixels.push_back({edge(), edge(), edge(), edge()});
            break;
        case 3:
            pixels.push_back({e.r, edge(), e.b, 1.0f});
            break;
        case 4:
            pixels.push_back({f.r, f.g, edge(), random.Next() % 2 ? 1.0f : 0.99999994f});
            break;
        default:
            pixels.push_back({random.Uniform(0, 1), random.Uniform(0, 1), random.Uniform(0, 1),
                              random.Uniform(0, 1)});
        }
    }
    return pixels;
}

// The cell search against the full search: every pixel the same entry, with
// and without alpha, in the default rounding mode and toward zero (where
// A8P8 searches), with the AVX2, the SSE2 and the plain scan in turn.
TEST(PaletteSearch, FindsTheEntryOfTheFullSearchOnHardPalettes) {
    uint32_t seed = 1;
    for (const std::vector<PALETTEENTRY>& palette : HardPalettes()) {
        codectest::VectorPaths paths(codectest::kEveryVectorPath[seed % 3].sets);
        const std::vector<ColorF> colors = PaletteColors(palette.data());
        const std::vector<ColorF> pixels = HardPixels(colors, ++seed);
        for (bool withAlpha : {true, false}) {
            for (bool towardZero : {false, true}) {
                std::unique_ptr<TowardZero> mode;
                if (towardZero) mode = std::make_unique<TowardZero>();
                // The small cache of colours, and the large one.
                PaletteSearch search(colors.data(), withAlpha, seed % 2 ? 0 : UINT64(1) << 20);
                for (size_t n = 0; n < pixels.size(); ++n) {
                    BYTE index = 0;
                    ASSERT_TRUE(search.Find(pixels[n], &index));
                    ASSERT_EQ(index, ReferenceNearest(colors.data(), pixels[n], withAlpha))
                        << "palette " << seed << " pixel " << n << " alpha " << withAlpha
                        << " toward zero " << towardZero;
                }
            }
        }
    }
}

// Outside 0..1 or NaN, the search declines and the codec searches in full.
TEST(PaletteSearch, DeclinesColorsOutsideItsGrid) {
    const std::vector<ColorF> colors = PaletteColors(MakePalette(5).data());
    PaletteSearch search(colors.data(), true, 0);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    BYTE index;
    for (const ColorF& c : {ColorF{-0.01f, 0, 0, 0}, ColorF{0, 1.01f, 0, 0}, ColorF{0, 0, nan, 0},
                            ColorF{0, 0, 0, 2.0f}})
        EXPECT_FALSE(search.Find(c, &index));
    PaletteSearch withoutAlpha(colors.data(), false, 0);
    EXPECT_TRUE(withoutAlpha.Find(ColorF{0.5f, 0.5f, 0.5f, 7.0f}, &index)); // alpha not compared
}

// Blocks large enough for the cell search give the full search's entries
// through the codecs too, out-of-range pixels included.
TEST(PaletteCodecs, LargeBlocksMatchTheSequentialReference) {
    const std::vector<PALETTEENTRY> palette = HardPalettes()[0];
    const std::vector<ColorF> colors = PaletteColors(palette.data());
    constexpr UINT kWidth = 6000, kHeight = 2;
    std::vector<ColorF> row = HardPixels(colors, 99);
    row[17] = {1.5f, 0.2f, 0.2f, 1.0f};
    row[18] = {std::numeric_limits<float>::quiet_NaN(), 0, 0, 1};
    TestImage p8(D3DFMT_P8, 1, kWidth, kHeight);
    p8.block.palette = palette.data();
    p8.Codec()->EncodeRow(1, 0, row.data());
    TestImage a8p8(D3DFMT_A8P8, 2, kWidth, kHeight);
    a8p8.block.palette = palette.data();
    a8p8.Codec()->EncodeRow(1, 0, row.data());
    for (UINT x = 0; x < kWidth; ++x) {
        ASSERT_EQ(p8.bytes[kWidth + x], ReferenceNearest(colors.data(), row[x], true)) << x;
        TowardZero towardZero;
        ASSERT_EQ(a8p8.bytes[2 * kWidth + 2 * x], ReferenceNearest(colors.data(), row[x], false))
            << x;
    }
}

} // namespace
