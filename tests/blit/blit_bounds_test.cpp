// Every strategy of the blit engine stays inside both boxes, whatever the
// sizes: one-pixel and empty boxes, strong reductions and enlargements,
// volumes against depth 1, and the mirror flags at extent 1; for every kind of
// codec (packed pixels of one to eight bytes, signed fields, palettes, the
// pairs of the video formats).
#include <gtest/gtest.h>

#include <vector>

#include "blit/blitter.h"
#include "blit_test_support.h"
#include "platform/pixel_layout.h"

// The project's internals, used unqualified.
using namespace txlib;
using namespace txwin32;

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
    // Pixels in pairs (UYVY, YUY2): a box with an odd edge reads and writes
    // the other pixel of its last pair, which belongs to its box.
    bool pairs = false;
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
    {D3DFMT_A8R8G8B8, 4},     {D3DFMT_X8R8G8B8, 4},    {D3DFMT_R5G6B5, 2},
    {D3DFMT_R8G8B8, 3},       {D3DFMT_P8, 1},          {D3DFMT_L8, 1},
    {D3DFMT_A2B10G10R10, 4},  {D3DFMT_G16R16, 4},      {D3DFMT_V8U8, 2},
    {D3DFMT_L6V5U5, 2},       {D3DFMT_X8L8V8U8, 4},    {D3DFMT_Q8W8V8U8, 4},
    {D3DFMT_V16U16, 4},       {D3DFMT_W11V11U10, 4},   {D3DFMT_A2W10V10U10, 4},
    {D3DFMT_D16_LOCKABLE, 2}, {TXFMT_L16, 2},          {TXFMT_A16L16, 4},
    {TXFMT_R16G16B16, 6},     {TXFMT_A16R16G16B16, 8}, {D3DFMT_UYVY, 2, true},
    {D3DFMT_YUY2, 2, true},
};

bool Empty(const Extent& e) {
    return e.w == 0 || e.h == 0 || e.d == 0;
}

// A guarded image of the given extent; always a volume slice, so that a read
// of the slice before or after a box of depth 1 lands in memory that belongs
// to neither. Pairs start at even columns (a margin of two), and the image
// reaches to the end of the box's last pair, while the block's box keeps the
// extent: what the image calls its box is what the codec may touch.
TestImage MakeImage(const FormatCase& f, const Extent& e) {
    const UINT width = f.pairs ? (e.w + 1) & ~1u : e.w;
    TestImage image(kGuarded, f.format, f.bytes, width, e.h, e.d, f.pairs ? 2 : 1, true);
    image.block.box.Right = image.block.box.Left + e.w;
    return image;
}

// A source filled from `seed`, every byte outside what its codec may touch
// set to `margin`.
TestImage MakeSource(const FormatCase& f, const Extent& e, BYTE margin) {
    TestImage image = MakeImage(f, e);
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
                    std::vector<BYTE> results[2];
                    const BYTE margins[2] = {blittest::kGuard, 0x5A};
                    for (int m = 0; m < 2; ++m) {
                        TestImage src = MakeSource(f, c.source, margins[m]);
                        src.block.palette = palette.data();
                        const std::vector<BYTE> sourceBefore = src.bytes;
                        TestImage dst = MakeImage(f, c.dest);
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
                        results[m] = dst.BoxBytes();
                    }
                    EXPECT_EQ(results[0], results[1]) << "the source was read outside its box";
                }
            }
        }
    }
}

} // namespace
