// 32-bit RGB straight into the video formats against the conversion through
// ColorF that it stands for: the same pairs, to the bit, and nothing outside
// the box.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfenv>
#include <vector>

#include "blit/yuv_convert.h"
#include "blit_test_support.h"

// The project's internals, used unqualified.
using namespace txlib;
using namespace txwin32;

namespace {

using blittest::kGuarded;
using blittest::TestImage;
using codectest::Random;

// Every row of the blocks through ColorF, as the blit engine does without
// the direct path. The video codec writes its last row when it goes.
void ConvertThroughColorF(PixelCodec& source, std::unique_ptr<PixelCodec> dest) {
    ASSERT_EQ(dest->PrepareConversion(source), S_OK);
    std::vector<ColorF> row(dest->width);
    for (UINT z = 0; z < dest->depth; ++z) {
        for (UINT y = 0; y < dest->height; ++y) {
            source.DecodeRow(y, z, row.data());
            dest->EncodeRow(y, z, row.data());
        }
    }
}

// Random bytes, with every level of every channel in the first 256 pixels of
// row 0 so that the extremes (black, white, saturated chroma) all occur.
void FillSource(TestImage& image, UINT width, UINT height, uint32_t seed) {
    Random random(seed);
    for (UINT y = 0; y < height; ++y) {
        for (UINT x = 0; x < width; ++x) {
            uint32_t v = random.Next();
            if (y == 0 && x < 256) v = x * 0x00010101u ^ (random.Next() & 0xFF000000u);
            image.Set(x, y, v);
        }
    }
}

struct Case {
    D3DFORMAT source;
    D3DFORMAT dest;
    UINT width;
    UINT height;
};

class RgbToYuv : public ::testing::TestWithParam<Case> {};

TEST_P(RgbToYuv, GivesThePairsOfTheConversionThroughColorF) {
    const Case c = GetParam();
    TestImage source(c.source, 4, c.width, c.height);
    FillSource(source, c.width, c.height, c.width * 131 + c.height);
    // Margins of two pixels: the box starts on a pair, and every byte around
    // it must keep its guard value.
    TestImage expected(kGuarded, c.dest, 2, c.width, c.height, 1, 2);
    TestImage actual(kGuarded, c.dest, 2, c.width, c.height, 1, 2);

    std::unique_ptr<PixelCodec> sourceCodec = source.Codec();
    std::unique_ptr<PixelCodec> actualCodec = actual.Codec();
    ASSERT_TRUE(sourceCodec && actualCodec);
    ConvertThroughColorF(*sourceCodec, expected.Codec());
    ASSERT_EQ(actualCodec->PrepareConversion(*sourceCodec), S_OK);
    const bool taken = ConvertRgbToYuv(*sourceCodec, *actualCodec);
    actualCodec.reset();

    if (!codectest::ProcessorRunsAvx2Paths()) {
        EXPECT_FALSE(taken);
        GTEST_SKIP() << "the direct path needs AVX2";
    }
    ASSERT_TRUE(taken);
    const auto differ =
        std::mismatch(expected.bytes.begin(), expected.bytes.end(), actual.bytes.begin());
    if (differ.first != expected.bytes.end()) {
        const size_t at = size_t(differ.first - expected.bytes.begin());
        ADD_FAILURE() << "byte " << at << " (row " << at / expected.rowPitch()
                      << "): " << int(*differ.second) << ", expected " << int(*differ.first);
    }
}

// Widths from one pair to many, with tails of every length after the groups
// of four pairs.
INSTANTIATE_TEST_SUITE_P(Widths, RgbToYuv,
                         ::testing::Values(Case{D3DFMT_A8R8G8B8, D3DFMT_YUY2, 2, 3},
                                           Case{D3DFMT_A8R8G8B8, D3DFMT_YUY2, 6, 2},
                                           Case{D3DFMT_X8R8G8B8, D3DFMT_YUY2, 8, 2},
                                           Case{D3DFMT_A8R8G8B8, D3DFMT_UYVY, 10, 2},
                                           Case{D3DFMT_X8R8G8B8, D3DFMT_UYVY, 14, 3},
                                           Case{D3DFMT_A8R8G8B8, D3DFMT_YUY2, 300, 4},
                                           Case{D3DFMT_X8R8G8B8, D3DFMT_UYVY, 262, 5}));

// What the direct path leaves to the conversion through ColorF, writing
// nothing: boxes that cut through pairs, colour keys, sources that are not
// 32-bit RGB bytes, and other rounding modes.
TEST(RgbToYuvDeclines, WhatItCannotDoToTheBit) {
    TestImage rgb(D3DFMT_A8R8G8B8, 4, 6, 2);
    FillSource(rgb, 6, 2, 7);

    {
        // Odd width: the box ends inside a pair.
        TestImage odd(kGuarded, D3DFMT_YUY2, 2, 5, 2, 1, 2);
        TestImage narrow(D3DFMT_A8R8G8B8, 4, 5, 2);
        auto source = narrow.Codec();
        auto dest = odd.Codec();
        ASSERT_EQ(dest->PrepareConversion(*source), S_OK);
        const std::vector<BYTE> before = odd.bytes;
        EXPECT_FALSE(ConvertRgbToYuv(*source, *dest));
        dest.reset();
        EXPECT_EQ(odd.bytes, before);
    }
    {
        // A colour key.
        TestImage yuy2(D3DFMT_YUY2, 2, 6, 2);
        auto source = rgb.Codec();
        source->colorKey = 0xFF000000;
        auto dest = yuy2.Codec();
        EXPECT_FALSE(ConvertRgbToYuv(*source, *dest));
    }
    {
        // A source that is not 32-bit RGB bytes.
        TestImage a2b10(D3DFMT_A2B10G10R10, 4, 6, 2);
        TestImage yuy2(D3DFMT_YUY2, 2, 6, 2);
        auto source = a2b10.Codec();
        auto dest = yuy2.Codec();
        EXPECT_FALSE(ConvertRgbToYuv(*source, *dest));
    }
    {
        // Rounding toward zero: the pairs would differ from ColorF's.
        TestImage yuy2(D3DFMT_YUY2, 2, 6, 2);
        auto source = rgb.Codec();
        auto dest = yuy2.Codec();
        codectest::TowardZero mode;
        EXPECT_FALSE(ConvertRgbToYuv(*source, *dest));
    }
}

} // namespace
