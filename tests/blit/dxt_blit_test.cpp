// Blits from and into DXT blocks: no strategy reads a block outside the
// source box's blocks or writes one outside the destination box's blocks,
// whatever the sizes and the filter; and the direct DXT1 decompression into
// packed formats gives the bits of decoding and encoding through ColorF.
#include <gtest/gtest.h>

#include <vector>

#include "blit/bc7_convert.h"
#include "blit/blitter.h"
#include "blit/dxt_convert.h"
#include "blit_test_support.h"
#include "codec/dxt_blocks.h"
#include "tx/extended_formats.h"

// The project's internals, used unqualified.
using namespace txlib;
using namespace txwin32;

namespace {

using codectest::Random;

// A DXT image of (2 + blocksAcross) x (2 + blockRows) blocks, `depth` + 2
// slices: a margin of one block (and one slice) around a box that starts at
// (4 + dx, 4 + dy, 1).
struct DxtImage {
    DxtImage(D3DFORMAT format, UINT w, UINT h, UINT d, UINT dx, UINT dy)
        : blockBytes(format == D3DFMT_DXT1 ? 8 : 16) {
        const UINT left = 4 + dx, top = 4 + dy;
        const UINT across = (left + w + 3) / 4 + 1;
        const UINT down = (top + h + 3) / 4 + 1;
        rowPitch = across * blockBytes;
        slicePitch = rowPitch * down;
        bytes.assign(size_t(slicePitch) * (d + 2), blittest::kGuard);
        block.data = bytes.data();
        block.format = format;
        block.rowPitch = rowPitch;
        block.slicePitch = slicePitch;
        block.bounds = {0, 0, across * 4, down * 4, 0, d + 2};
        block.box = {left, top, left + w, top + h, 1, 1 + d};
    }
    // Whether byte i belongs to a block that the box touches.
    bool Inside(size_t i) const {
        const D3DBOX& b = block.box;
        const size_t z = i / slicePitch, y = (i % slicePitch) / rowPitch * 4,
                     x = (i % rowPitch) / blockBytes * 4;
        return z >= b.Front && z < b.Back && b.Right > b.Left && b.Bottom > b.Top &&
               x + 4 > b.Left && x < b.Right && y + 4 > b.Top && y < b.Bottom;
    }
    void Fill(uint32_t seed, bool inside) {
        Random random(seed);
        for (size_t i = 0; i < bytes.size(); ++i)
            if (Inside(i) == inside) bytes[i] = BYTE(random.Next() >> 24);
    }
    bool MarginIntact() const {
        for (size_t i = 0; i < bytes.size(); ++i)
            if (!Inside(i) && bytes[i] != blittest::kGuard) return false;
        return true;
    }

    UINT blockBytes, rowPitch = 0, slicePitch = 0;
    std::vector<BYTE> bytes;
    PixelBlock block{};
};

struct Extent {
    UINT w, h, d;
};

TEST(DxtBlit, NoStrategyReadsOrWritesBlocksOutsideTheBoxes) {
    const std::pair<Extent, Extent> sizes[] = {
        {{1, 1, 1}, {1, 1, 1}}, {{1, 1, 1}, {7, 5, 1}}, {{7, 5, 1}, {1, 1, 1}},
        {{2, 2, 1}, {1, 1, 1}}, {{5, 5, 1}, {2, 2, 1}}, {{8, 8, 1}, {4, 4, 1}},
        {{4, 4, 1}, {0, 2, 1}}, {{6, 6, 1}, {4, 4, 1}}, {{4, 4, 4}, {2, 2, 2}},
        {{3, 1, 5}, {1, 1, 2}}, {{9, 6, 2}, {9, 6, 2}}, {{2, 3, 1}, {13, 3, 3}},
    };
    const DWORD kinds[] = {TX_FILTER_NONE, TX_FILTER_POINT, TX_FILTER_LINEAR, TX_FILTER_TRIANGLE,
                           TX_FILTER_BOX};
    const std::pair<D3DFORMAT, D3DFORMAT> pairs[] = {
        {D3DFMT_DXT1, D3DFMT_DXT5}, {D3DFMT_DXT5, D3DFMT_DXT1}, {D3DFMT_DXT3, D3DFMT_DXT3}};
    for (const auto& formats : pairs) {
        for (const auto& size : sizes) {
            for (UINT offset : {0u, 1u, 3u}) {
                for (DWORD kind : kinds) {
                    const Extent& s = size.first;
                    const Extent& d = size.second;
                    SCOPED_TRACE(testing::Message()
                                 << formats.first << " -> " << formats.second << ", " << s.w << "x"
                                 << s.h << "x" << s.d << " -> " << d.w << "x" << d.h << "x" << d.d
                                 << ", offset " << offset << ", filter " << kind);
                    std::vector<BYTE> results[2];
                    for (int m = 0; m < 2; ++m) {
                        DxtImage src(formats.first, s.w, s.h, s.d, offset, 2 - offset % 2);
                        src.Fill(7, true);
                        src.Fill(100 + m, false); // bytes outside the box's blocks
                        const std::vector<BYTE> before = src.bytes;
                        DxtImage dst(formats.second, d.w, d.h, d.d, (offset + 1) % 4, offset);
                        Blitter blitter;
                        const HRESULT hr = blitter.Execute(dst.block, src.block, kind);
                        if (d.w && d.h && d.d && s.w && s.h && s.d) {
                            EXPECT_EQ(hr, S_OK);
                        }
                        EXPECT_TRUE(dst.MarginIntact());
                        EXPECT_EQ(src.bytes, before) << "the source was written";
                        results[m] = dst.bytes;
                    }
                    EXPECT_EQ(results[0], results[1]) << "a block outside the source box was read";
                }
            }
        }
    }
}

// Every packed destination, every box position within the blocks: the
// direct path stores what DecodeRow and EncodeRow store.
TEST(DxtBlit, DirectDecompressionGivesTheBitsOfTheRowPath) {
    const struct {
        D3DFORMAT format;
        UINT bytes;
    } formats[] = {{D3DFMT_A8R8G8B8, 4}, {D3DFMT_X8R8G8B8, 4}, {D3DFMT_R8G8B8, 3},
                   {D3DFMT_R5G6B5, 2},   {D3DFMT_A1R5G5B5, 2}, {D3DFMT_A4R4G4B4, 2},
                   {D3DFMT_L8, 1},       {D3DFMT_A8, 1},       {D3DFMT_R3G3B2, 1}};
    for (const auto& f : formats) {
        for (UINT offset : {0u, 1u, 2u, 3u}) {
            SCOPED_TRACE(testing::Message() << "format " << f.format << ", offset " << offset);
            DxtImage src(D3DFMT_DXT1, 13, 10, 2, offset, 3 - offset);
            src.Fill(offset + 1, true);
            blittest::TestImage direct(blittest::kGuarded, f.format, f.bytes, 13, 10, 2);
            blittest::TestImage rows(blittest::kGuarded, f.format, f.bytes, 13, 10, 2);
            auto source = CreatePixelCodec(src.block);
            auto destDirect = CreatePixelCodec(direct.block);
            auto destRows = CreatePixelCodec(rows.block);
            ASSERT_TRUE(ConvertDxt1ToPacked(*source, *destDirect));
            std::vector<ColorF> row(13);
            for (UINT z = 0; z < 2; ++z) {
                for (UINT y = 0; y < 10; ++y) {
                    source->DecodeRow(y, z, row.data());
                    destRows->EncodeRow(y, z, row.data());
                }
            }
            EXPECT_EQ(direct.bytes, rows.bytes);
            EXPECT_TRUE(direct.MarginIntact());
        }
    }
    // Not taken: dithering, a source colour key, DXT3.
    DxtImage src(D3DFMT_DXT1, 4, 4, 1, 0, 0);
    blittest::TestImage dest(blittest::kGuarded, D3DFMT_A8R8G8B8, 4, 4, 4);
    dest.block.dither = 1;
    EXPECT_FALSE(ConvertDxt1ToPacked(*CreatePixelCodec(src.block), *CreatePixelCodec(dest.block)));
    dest.block.dither = 0;
    src.block.colorKey = 0xFF000000u;
    EXPECT_FALSE(ConvertDxt1ToPacked(*CreatePixelCodec(src.block), *CreatePixelCodec(dest.block)));
    DxtImage dxt3(D3DFMT_DXT3, 4, 4, 1, 0, 0);
    EXPECT_FALSE(ConvertDxt1ToPacked(*CreatePixelCodec(dxt3.block), *CreatePixelCodec(dest.block)));
}

// BC7 straight into A8R8G8B8 and X8R8G8B8: the bits of the row path
// through ColorF, at every offset of the box in its blocks, blocks of every
// mode (random bits) and the block without a mode.
TEST(DxtBlit, DirectBc7DecompressionGivesTheBitsOfTheRowPath) {
    for (D3DFORMAT format : {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8}) {
        for (UINT offset : {0u, 1u, 2u, 3u}) {
            SCOPED_TRACE(testing::Message() << "format " << format << ", offset " << offset);
            DxtImage src(TXFMT_BC7, 13, 10, 2, offset, 3 - offset);
            src.Fill(offset + 11, true);
            src.bytes[src.slicePitch + src.rowPitch + 16] = 0; // a block without a mode
            blittest::TestImage direct(blittest::kGuarded, format, 4, 13, 10, 2);
            blittest::TestImage rows(blittest::kGuarded, format, 4, 13, 10, 2);
            auto source = CreatePixelCodec(src.block);
            auto destDirect = CreatePixelCodec(direct.block);
            auto destRows = CreatePixelCodec(rows.block);
            ASSERT_TRUE(ConvertBc7ToArgb(*source, *destDirect));
            std::vector<ColorF> row(13);
            for (UINT z = 0; z < 2; ++z) {
                for (UINT y = 0; y < 10; ++y) {
                    source->DecodeRow(y, z, row.data());
                    destRows->EncodeRow(y, z, row.data());
                }
            }
            EXPECT_EQ(direct.bytes, rows.bytes);
            EXPECT_TRUE(direct.MarginIntact());
        }
    }
    // Not taken: another destination, dithering, a colour key, BC5.
    DxtImage src(TXFMT_BC7, 4, 4, 1, 0, 0);
    blittest::TestImage r5g6b5(blittest::kGuarded, D3DFMT_R5G6B5, 2, 4, 4);
    EXPECT_FALSE(ConvertBc7ToArgb(*CreatePixelCodec(src.block), *CreatePixelCodec(r5g6b5.block)));
    blittest::TestImage dest(blittest::kGuarded, D3DFMT_A8R8G8B8, 4, 4, 4);
    dest.block.dither = 1;
    EXPECT_FALSE(ConvertBc7ToArgb(*CreatePixelCodec(src.block), *CreatePixelCodec(dest.block)));
    dest.block.dither = 0;
    src.block.colorKey = 0xFF000000u;
    EXPECT_FALSE(ConvertBc7ToArgb(*CreatePixelCodec(src.block), *CreatePixelCodec(dest.block)));
    DxtImage bc5(TXFMT_BC5, 4, 4, 1, 0, 0);
    EXPECT_FALSE(ConvertBc7ToArgb(*CreatePixelCodec(bc5.block), *CreatePixelCodec(dest.block)));
}

} // namespace
