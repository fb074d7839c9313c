// Large transfers on 1, 2 and 3 workers: the same bytes whatever the count,
// for DXT compression and for the triangle filter (reducing, enlarging, into
// packed, palette and DXT formats, into boxes that do not start on a block
// row).
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "blit/blitter.h"
#include "codec/work_split.h"
#include "tx/texture.h"

using namespace txlib;
using namespace txwin32;

namespace {

// An image of `width` x `height` pixels of `format` (DXT: its blocks) in
// memory, the box being `box`.
struct Image {
    Image(D3DFORMAT format, UINT width, UINT height, const D3DBOX& box) {
        const UINT dxtBytes = D3DDxtBlockBytes(format);
        const UINT pixelBytes = format == D3DFMT_P8 ? 1 : 4;
        // DXT rows are block rows of four pixel rows, and a partial block still takes a whole
        // block, so a width of 522 gives 131 blocks per row and a height of 516 gives 129 block
        // rows.
        const UINT rowPitch = dxtBytes ? (width + 3) / 4 * dxtBytes : width * pixelBytes;
        const UINT rows = dxtBytes ? (height + 3) / 4 : height;
        // Every byte starts as 0x5A, so bytes the transfer leaves alone hold the same value in
        // every run and are compared along with the written ones.
        bytes.assign(size_t(rowPitch) * rows, 0x5A);
        block.data = bytes.data();
        block.format = format;
        block.rowPitch = rowPitch;
        // The bounds cover the whole image in a single slice, while `box` may be smaller and may
        // start on a row that is not a multiple of four.
        block.bounds = {0, 0, width, height, 0, 1};
        block.box = box;
    }
    std::vector<BYTE> bytes;
    PixelBlock block = {};
};

// A smooth picture with noise, so that the encoders meet varied blocks.
Image Picture(UINT width, UINT height) {
    Image image(D3DFMT_A8R8G8B8, width, height, {0, 0, width, height, 0, 1});
    // The fixed seed makes every call with the same size give the same picture, so the runs on
    // one, two and three workers read identical sources.
    uint32_t state = 2024;
    for (UINT y = 0; y < height; ++y) {
        for (UINT x = 0; x < width; ++x) {
            // A 32-bit linear congruential step, which wraps modulo 2^32 through unsigned
            // overflow.
            state = state * 1664525u + 1013904223u;
            // Only the top four bits are kept, so the noise runs from 0 to 15.
            const uint32_t noise = state >> 28;
            // Rows are `width * 4` bytes apart, the pitch the constructor gives a non-DXT, non-P8
            // format.
            BYTE* p = image.bytes.data() + (size_t(y) * width + x) * 4;
            p[0] = BYTE((x * 3 + noise) & 0xFF);
            p[1] = BYTE((y * 5 + x) & 0xFF);
            p[2] = BYTE(((x ^ y) + noise * 7) & 0xFF);
            // Alpha falls from 255 at row 0 to 128 at row 127 and then repeats, so alpha varies as
            // well.
            p[3] = BYTE(255 - (y & 0x7F));
        }
    }
    return image;
}

struct Case {
    const char* name;
    D3DFORMAT format;
    UINT sourceWidth, sourceHeight;
    UINT destWidth, destHeight;
    D3DBOX destBox;
    DWORD filter;
};

// The transfer on `workers` workers; with more than one, some of its parts
// must have been done on other threads.
std::vector<BYTE> Transfer(const Case& c, const Image& source, const PALETTEENTRY* palette,
                           UINT workers) {
    // The worker count is process-wide state, so it is set here and set back to 1 below, and other
    // tests start from one worker.
    EXPECT_EQ(TxSetWorkerCount(workers), S_OK);
    Image dest(c.format, c.destWidth, c.destHeight, c.destBox);
    dest.block.palette = palette;
    // The counter is read before the transfer, so only this transfer's parts count toward the
    // check below.
    const UINT64 partsBefore = PartsDoneElsewhere();
    Blitter blitter;
    EXPECT_EQ(blitter.Execute(dest.block, source.block, c.filter), S_OK) << c.name;
    if (workers > 1) {
        // Without this check, equal bytes could come from a transfer that never ran on more than
        // one thread.
        EXPECT_GT(PartsDoneElsewhere(), partsBefore) << c.name << ": not split";
    }
    EXPECT_EQ(TxSetWorkerCount(1), S_OK);
    return dest.bytes;
}

void CompareWorkerCounts(const Case* cases, size_t count, const PALETTEENTRY* palette) {
    for (const Case& c : std::vector<Case>(cases, cases + count)) {
        SCOPED_TRACE(c.name);
        // One source serves every worker count of a case.
        const Image source = Picture(c.sourceWidth, c.sourceHeight);
        const std::vector<BYTE> one = Transfer(c, source, palette, 1);
        for (UINT workers : {2u, 3u}) {
            const std::vector<BYTE> many = Transfer(c, source, palette, workers);
            size_t firstDifference = 0;
            // Both buffers have the same size because they come from the same case, so `many` is
            // indexed safely. A failure reports the first differing offset rather than the whole
            // buffer.
            while (firstDifference < one.size() && one[firstDifference] == many[firstDifference])
                ++firstDifference;
            EXPECT_EQ(firstDifference, one.size()) << workers << " workers";
        }
    }
}

TEST(WorkerSplit, OneTwoAndThreeWorkersGiveTheSameBytes) {
    std::vector<PALETTEENTRY> palette(256);
    for (int i = 0; i < 256; ++i)
        palette[i] = {BYTE(i * 37), BYTE(i * 91), BYTE(i * 13), 255};
    const DWORD triangle = TX_FILTER_TRIANGLE | TX_FILTER_DITHER;
    const Case cases[] = {
        {"DXT1 conversion",
         D3DFMT_DXT1,
         520,
         516,
         520,
         516,
         {0, 0, 520, 516, 0, 1},
         TX_FILTER_NONE},
        {"DXT3 conversion",
         D3DFMT_DXT3,
         520,
         516,
         520,
         520,
         {0, 2, 520, 518, 0, 1},
         TX_FILTER_NONE},
        {"DXT5 conversion",
         D3DFMT_DXT5,
         520,
         516,
         520,
         516,
         {0, 0, 520, 516, 0, 1},
         TX_FILTER_NONE},
        {"triangle reduction",
         D3DFMT_A8R8G8B8,
         1400,
         1000,
         900,
         700,
         {0, 0, 900, 700, 0, 1},
         triangle},
        {"triangle reduction into a box",
         D3DFMT_A8R8G8B8,
         1400,
         1000,
         905,
         710,
         {3, 5, 903, 706, 0, 1},
         triangle},
        {"triangle enlargement",
         D3DFMT_A8R8G8B8,
         600,
         400,
         1300,
         1100,
         {0, 0, 1300, 1100, 0, 1},
         triangle | TX_FILTER_MIRROR},
        {"triangle into P8", D3DFMT_P8, 1400, 1000, 900, 700, {0, 0, 900, 700, 0, 1}, triangle},
        {"triangle into DXT1", D3DFMT_DXT1, 1400, 1000, 900, 702, {0, 1, 900, 701, 0, 1}, triangle},
    };
    // `sizeof cases / sizeof cases[0]` counts the entries, eight here.
    CompareWorkerCounts(cases, sizeof cases / sizeof cases[0], palette.data());
}

// DXT compression at every level, and with the caller's weights and flags,
// which the threads must take from the calling thread: the same bytes on 1,
// 2 and 3 workers, and each level's own bytes (so the level reached them).
TEST(WorkerSplit, EveryCompressionLevelGivesTheSameBytesOnAnyCount) {
    const DWORD triangle = TX_FILTER_TRIANGLE | TX_FILTER_DITHER;
    const Case cases[] = {
        {"DXT1 conversion",
         D3DFMT_DXT1,
         520,
         516,
         520,
         516,
         {0, 0, 520, 516, 0, 1},
         TX_FILTER_NONE},
        {"DXT5 conversion",
         D3DFMT_DXT5,
         520,
         516,
         520,
         516,
         {0, 0, 520, 516, 0, 1},
         TX_FILTER_NONE},
        {"triangle into DXT1", D3DFMT_DXT1, 1400, 1000, 900, 702, {0, 1, 900, 701, 0, 1}, triangle},
    };
    // The picture matches the size of `cases[0]`, the DXT1 conversion whose bytes are kept for
    // every level.
    const Image source = Picture(520, 516);
    std::vector<std::vector<BYTE>> levelBytes;
    for (TxCompressionLevel level :
         {TX_COMPRESSION_LEGACY, TX_COMPRESSION_FAST, TX_COMPRESSION_HIGH, TX_COMPRESSION_MAX}) {
        SCOPED_TRACE(testing::Message() << "level " << level);
        // The options hold a level, three channel weights and flags. The flag is left out only at
        // the legacy level.
        const TxCompressionOptions options = {
            level,
            {1.0f, 2.0f, 0.5f},
            level == TX_COMPRESSION_LEGACY ? 0u : TX_COMPRESSION_DXT1_BLACK};
        // The options are reset with nullptr at the end of each level, so later tests see the
        // defaults.
        ASSERT_EQ(TxSetCompressionOptions(&options), S_OK);
        CompareWorkerCounts(cases, sizeof cases / sizeof cases[0], nullptr);
        // The run on two workers gives this level's bytes, and the loop below compares them
        // pairwise.
        levelBytes.push_back(Transfer(cases[0], source, nullptr, 2));
        ASSERT_EQ(TxSetCompressionOptions(nullptr), S_OK);
    }
    // Four levels give six pairs, and each pair must differ, which shows that each level's setting
    // took effect.
    for (size_t a = 0; a < levelBytes.size(); ++a)
        for (size_t b = a + 1; b < levelBytes.size(); ++b)
            EXPECT_NE(levelBytes[a], levelBytes[b]) << "levels " << a << " and " << b;
}

TEST(WorkerSplit, CountIsOneToSixtyFour) {
    // This expects 1 on entry, which holds only because every test above sets the count back to 1.
    EXPECT_EQ(TxGetWorkerCount(), 1u);
    EXPECT_EQ(TxSetWorkerCount(0), D3DERR_INVALIDCALL);
    EXPECT_EQ(TxSetWorkerCount(65), D3DERR_INVALIDCALL);
    // The accepted range is 1 to 64, so 0 and 65 are refused and 64 is stored as given.
    EXPECT_EQ(TxSetWorkerCount(64), S_OK);
    EXPECT_EQ(TxGetWorkerCount(), 64u);
    EXPECT_EQ(TxSetWorkerCount(1), S_OK);
}

} // namespace
