// The codec of the block-compressed formats DXT1 to DXT5. Rows arrive and
// leave one at a time, but the pixels live in 4 x 4 blocks: DecodeRow decodes
// a whole block row once and serves its four rows from a cache; EncodeRow
// collects rows in a buffer per block row and compresses the block row when
// its last row has arrived. With more than one worker (codec/work_split.h) a
// large image's complete block rows wait in a batch, which is compressed
// whole block rows per thread; the batch is finished when it is full, when
// the last block row arrives and, at the latest, when the codec goes.
#pragma once

#include <memory>
#include <vector>

#include "codec/dxt_blocks.h"
#include "codec/dxt_levels.h"
#include "codec/pixel_codec.h"

namespace txlib {

class DxtCodec : public PixelCodec {
public:
    // `row` is the format's row of the DXT table.
    DxtCodec(const PixelBlock& block, const DxtFormatRow& row);
    ~DxtCodec() override;

    void DecodeRow(UINT y, UINT z, ColorF* out) override;
    void EncodeRow(UINT y, UINT z, const ColorF* in) override;
    void PrepareColorKey() override;
    const DxtCodec* AsDxt() const override { return this; }

    // A block row being collected: which of its four rows are present, and
    // its pixels (blocksAcross blocks of 16, row by row within each block).
    struct RowBuffer {
        UINT mask;
        std::unique_ptr<ColorF[]> pixels;
    };

    // 1 unless both masks are 3: images 1 or 2 pixels wide or high fill their
    // blocks by repeating what they have.
    UINT replicate;
    UINT replicateMaskX;
    UINT replicateMaskY;
    UINT alphaLevels;
    float alphaStep;
    UINT blockBytes;
    HRESULT (*decodeBlock)(ColorF* out, const BYTE* block);
    HRESULT (*encodeBlock)(BYTE* block, const ColorF* in);
    // The box widened to whole blocks (front and back as in the box), and
    // its size in blocks; 64 bits, so that no box can make them wrap.
    UINT64 alignedLeft, alignedTop, alignedRight, alignedBottom;
    UINT64 blocksAcross, blockRows, slices;
    // The block row (its first pixel row) and slice in decodeCache.
    int64_t cachedBlockRow;
    int64_t cachedSlice;
    std::unique_ptr<ColorF[]> decodeCache;
    UINT openRows;
    std::unique_ptr<RowBuffer[]> rowBuffers;
    // Threads to compress a batch with (1: each block row when complete).
    UINT parts;

private:
    BYTE* BlockAddress(UINT64 x, UINT64 y, UINT64 z) const;
    // Decodes `count` blocks of block row y from column x on into `to`.
    void DecodeBlocks(UINT64 x, UINT64 y, UINT64 z, UINT64 count, ColorF* to) const;
    // Fills what the region leaves out of a block row that starts now, and
    // marks its rows that the region does not write.
    void StartBlockRow(RowBuffer& entry, UINT64 y, UINT64 z);
    // Compresses the block row, or takes its pixels into the batch.
    void CompressBlockRow(RowBuffer& entry, UINT64 y, UINT64 z);
    void CompressBatch();
    std::unique_ptr<ColorF[]> TakeBuffer();
    // Quantises a decoded pixel as the format stores it.
    ColorF QuantiseAsStored(const ColorF& c) const;

    const DxtFormatRow& row_;
    struct Waiting {
        BYTE* out;
        std::unique_ptr<ColorF[]> pixels;
    };
    std::vector<Waiting> batch_;
    std::vector<std::unique_ptr<ColorF[]>> spare_; // buffers of compressed batches
    UINT64 rowsDone_ = 0;                          // block rows compressed or in the batch
    // The compression level of the thread that made the codec.
    DxtLevelOptions level_;
};

} // namespace txlib
