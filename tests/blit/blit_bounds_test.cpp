// Every strategy of the blit engine stays inside both boxes, whatever the
// sizes: one-pixel and empty boxes, strong reductions and enlargements,
// volumes against depth 1, and the mirror flags at extent 1.
#include <gtest/gtest.h>

#include <vector>

#include "blit/blitter.h"
#include "blit_test_support.h"

namespace {

using blittest::kGuarded;
using blittest::TestImage;

struct Extent {
    UINT w, h, d;
};

struct SizeCase {
    Extent source, dest;
};

struct FormatCase {
    D3DFORMAT format;
    UINT bytes;
};

const SizeCase kSizes[] = {
    {{1, 1, 1}, {1, 1, 1}}, {{1, 1, 1}, {7, 5, 1}},   {{7, 5, 1}, {1, 1, 1}},
    {{1, 9, 1}, {3, 1, 1}}, {{2, 2, 1}, {1, 1, 1}},   {{3, 3, 1}, {1, 1, 1}},
    {{5, 5, 1}, {2, 2, 1}}, {{1, 8, 1}, {1, 4, 1}},   {{8, 1, 1}, {4, 1, 1}},
    {{1, 4, 1}, {0, 2, 1}}, {{4, 4, 1}, {0, 0, 1}},   {{0, 3, 1}, {3, 3, 1}},
    {{4, 4, 1}, {2, 2, 0}}, {{300, 2, 1}, {1, 3, 1}}, {{1, 2, 1}, {300, 3, 1}},
    {{6, 6, 1}, {4, 4, 1}}, {{4, 4, 4}, {2, 2, 2}},   {{3, 3, 1}, {2, 2, 2}},
    {{3, 1, 5}, {1, 1, 2}}, {{2, 2, 2}, {1, 1, 1}},   {{1, 1, 2}, {1, 1, 1}},
    {{1, 1, 1}, {2, 3, 4}}, {{4, 4, 3}, {4, 4, 1}},   {{2, 3, 1}, {2, 3, 3}},
    {{5, 4, 3}, {5, 4, 3}}, {{4, 2, 5}, {2, 1, 2}},   {{1, 1, 6}, {1, 1, 3}},
};

const FormatCase kFormats[] = {
    {D3DFMT_A8R8G8B8, 4}, {D3DFMT_X8R8G8B8, 4}, {D3DFMT_R5G6B5, 2},
    {D3DFMT_R8G8B8, 3},   {D3DFMT_P8, 1},       {D3DFMT_L8, 1},
};

bool Empty(const Extent& e) {
    return e.w == 0 || e.h == 0 || e.d == 0;
}

// A source of the given extent filled from `seed`, every byte outside its box
// set to `margin`; always a volume slice, so that a read of the slice before
// or after a box of depth 1 lands in memory that belongs to neither.
TestImage MakeSource(const FormatCase& f, const Extent& e, BYTE margin) {
    TestImage image(kGuarded, f.format, f.bytes, e.w, e.h, e.d, 1, true);
    blittest::FillRandom(image, e.w * 131 + e.h * 17 + e.d);
    image.FillMargin(margin);
    return image;
}

TEST(BlitBounds, NoStrategyReadsOrWritesOutsideEitherBox) {
    std::vector<PALETTEENTRY> palette(256);
    for (int i = 0; i < 256; ++i)
        palette[i] = {BYTE(i * 7), BYTE(i * 13), BYTE(i * 29), BYTE(255 - i)};

    const DWORD kinds[] = {TX_FILTER_NONE, TX_FILTER_POINT, TX_FILTER_LINEAR, TX_FILTER_TRIANGLE,
                           TX_FILTER_BOX};
    for (const FormatCase& f : kFormats) {
        for (const SizeCase& c : kSizes) {
            for (DWORD kind : kinds) {
                for (DWORD modifiers : {0u, TX_FILTER_MIRROR | TX_FILTER_DITHER}) {
                    const DWORD filter = kind | modifiers;
                    SCOPED_TRACE(testing::Message()
                                 << "format " << f.format << ", " << c.source.w << "x" << c.source.h
                                 << "x" << c.source.d << " -> " << c.dest.w << "x" << c.dest.h
                                 << "x" << c.dest.d << ", filter 0x" << std::hex << filter);
                    // The same pixels inside two different margins: a result
                    // that depends on the margin was read outside the box.
                    std::vector<uint32_t> results[2];
                    const BYTE margins[2] = {blittest::kGuard, 0x5A};
                    for (int m = 0; m < 2; ++m) {
                        TestImage src = MakeSource(f, c.source, margins[m]);
                        src.block.palette = palette.data();
                        const std::vector<BYTE> sourceBefore = src.bytes;
                        TestImage dst(kGuarded, f.format, f.bytes, c.dest.w, c.dest.h, c.dest.d, 1,
                                      true);
                        dst.block.palette = palette.data();
                        Blitter blitter;
                        const HRESULT hr = blitter.Execute(dst.block, src.block, filter);
                        // Only an empty source can leave a non-empty
                        // destination unfilled, and only a filter that
                        // samples it; TX_FILTER_NONE pads with zeros.
                        if (!Empty(c.dest) && (!Empty(c.source) || kind == TX_FILTER_NONE))
                            EXPECT_EQ(hr, S_OK);
                        else if (!Empty(c.dest))
                            EXPECT_EQ(hr, E_FAIL);
                        else
                            EXPECT_TRUE(hr == S_OK || hr == E_FAIL) << hr;
                        EXPECT_TRUE(dst.MarginIntact());
                        EXPECT_EQ(src.bytes, sourceBefore) << "the source was written";
                        results[m] = dst.Pixels();
                    }
                    EXPECT_EQ(results[0], results[1]) << "the source was read outside its box";
                }
            }
        }
    }
}

} // namespace
