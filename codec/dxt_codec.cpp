// The DXT codec: block rows decoded into a cache, and collected row by row
// for compression.
#include "codec/dxt_codec.h"

#include <algorithm>
#include <cstdint>
#include <new>

#include "codec/codec_families.h"
#include "codec/pixel_fields.h"
#include "codec/work_split.h"

namespace txlib {

namespace {

// How an image of this width (or height) fills a block: 0 repeats its one
// pixel, 1 its two, 3 leaves the block as it is.
UINT ReplicationMask(UINT extent) {
    return extent == 1 ? 0u : (extent == 2 ? 1u : 3u);
}

// Pixels per block row (and rows per block), 16 per block.
constexpr UINT64 kBlockPixels = 16;

// Images of fewer blocks per thread are compressed on the caller's thread:
// below this, making threads costs more than it saves.
constexpr UINT64 kBlocksPerPart = 4096;
// Block rows a batch holds for each thread.
constexpr size_t kBatchRowsPerPart = 4;

// A buffer of `blocks` blocks of pixels, or null when it is too large or
// memory runs out.
std::unique_ptr<ColorF[]> AllocateBlocks(UINT64 blocks) {
    if (blocks > SIZE_MAX / (kBlockPixels * sizeof(ColorF))) return nullptr;
    return std::unique_ptr<ColorF[]>(new (std::nothrow) ColorF[blocks * kBlockPixels]);
}

inline size_t PixelIndex(UINT64 column, UINT64 row) {
    return static_cast<size_t>(((column >> 2) << 4) | ((row & 3) << 2) | (column & 3));
}

} // namespace

DxtCodec::DxtCodec(const PixelBlock& block, const DxtFormatRow& row)
    : PixelCodec(block, 0, ChannelType::Unsigned),
      replicateMaskX(ReplicationMask(block.bounds.Right)),
      replicateMaskY(ReplicationMask(block.bounds.Bottom)), alphaLevels(row.alphaLevels),
      alphaStep(row.alphaLevels == 15 ? kUnorm4Factor : kUnorm8Factor), blockBytes(row.blockBytes),
      decodeBlock(row.decodeBlock), encodeBlock(row.encodeBlock), cachedBlockRow(-1),
      cachedSlice(-1), openRows(0), row_(row), level_(ThreadDxtLevelOptions()) {
    replicate = (replicateMaskX == 3 && replicateMaskY == 3) ? 0 : 1;
    alignedLeft = box.Left & ~3u;
    alignedTop = box.Top & ~3u;
    alignedRight = (UINT64(box.Right) + 3) & ~UINT64(3);
    alignedBottom = (UINT64(box.Bottom) + 3) & ~UINT64(3);
    // An empty (or inverted) box has no blocks.
    blocksAcross = width != 0 ? (alignedRight - alignedLeft) / 4 : 0;
    blockRows = height != 0 ? (alignedBottom - alignedTop) / 4 : 0;
    slices = depth;
    parts = PartsFor(blocksAcross * blockRows * slices, kBlocksPerPart);
    if (parts > 1) {
        // Room for a whole batch and its buffers now, so that no row fails
        // later; without it, one thread.
        try {
            batch_.reserve(kBatchRowsPerPart * parts);
            spare_.reserve(kBatchRowsPerPart * parts);
        } catch (const std::bad_alloc&) {
            parts = 1;
        }
    }
}

DxtCodec::~DxtCodec() {
    CompressBatch();
}

std::unique_ptr<ColorF[]> DxtCodec::TakeBuffer() {
    if (spare_.empty()) return AllocateBlocks(blocksAcross);
    std::unique_ptr<ColorF[]> buffer = std::move(spare_.back());
    spare_.pop_back();
    return buffer;
}

void DxtCodec::CompressBatch() {
    if (batch_.empty()) return;
    const size_t rows = batch_.size();
    const UINT used = UINT(std::min<size_t>(parts, rows));
    // Each block row is compressed whole by one thread, as on one thread.
    RunInParts(used, [&](UINT part) {
        for (size_t k = rows * part / used; k < rows * (part + 1) / used; ++k)
            EncodeDxtBlocksAtLevel(row_, level_, batch_[k].out, batch_[k].pixels.get(),
                                   blocksAcross);
        return S_OK;
    });
    for (Waiting& waiting : batch_)
        spare_.push_back(std::move(waiting.pixels));
    batch_.clear();
}

BYTE* DxtCodec::BlockAddress(UINT64 x, UINT64 y, UINT64 z) const {
    return bits + static_cast<size_t>(z * slicePitch + (y / 4) * rowPitch + (x / 4) * blockBytes);
}

void DxtCodec::DecodeBlocks(UINT64 x, UINT64 y, UINT64 z, UINT64 count, ColorF* to) const {
    const BYTE* block = BlockAddress(x, y, z);
    for (UINT64 i = 0; i < count; ++i, block += blockBytes, to += kBlockPixels)
        decodeBlock(to, block);
}

ColorF DxtCodec::QuantiseAsStored(const ColorF& c) const {
    if (row_.keyPrecision == DxtFormatRow::KeyPrecision::Exact) return c;
    if (row_.keyPrecision == DxtFormatRow::KeyPrecision::Bits8)
        return {static_cast<float>(DxtRound(c.r * 255.0f)) * kUnorm8Factor,
                static_cast<float>(DxtRound(c.g * 255.0f)) * kUnorm8Factor,
                static_cast<float>(DxtRound(c.b * 255.0f)) * kUnorm8Factor,
                static_cast<float>(DxtRound(c.a * 255.0f)) * kUnorm8Factor};
    return {static_cast<float>(DxtRound(c.r * 31.0f)) * kUnorm5Factor,
            static_cast<float>(DxtRound(c.g * 63.0f)) * kUnorm6Factor,
            static_cast<float>(DxtRound(c.b * 31.0f)) * kUnorm5Factor,
            static_cast<float>(DxtRound(c.a * static_cast<float>(alphaLevels))) * alphaStep};
}

void DxtCodec::PrepareColorKey() {
    alphaLevels = row_.alphaLevels;
    alphaStep = alphaLevels == 15 ? kUnorm4Factor : kUnorm8Factor;
    colorKeyValue = QuantiseAsStored(colorKeyValue);
}

void DxtCodec::DecodeRow(UINT yRow, UINT zSlice, ColorF* out) {
    if (width == 0) return;
    const UINT64 y = UINT64(yRow) + box.Top;
    const UINT64 z = UINT64(zSlice) + box.Front;
    if (!decodeCache) {
        decodeCache = AllocateBlocks(blocksAcross);
        if (!decodeCache) return;
    }
    const UINT64 blockRow = y & ~UINT64(3);
    if (int64_t(blockRow) != cachedBlockRow || int64_t(z) != cachedSlice) {
        DecodeBlocks(alignedLeft, blockRow, z, blocksAcross, decodeCache.get());
        cachedBlockRow = int64_t(blockRow);
        cachedSlice = int64_t(z);
    }
    const ColorF* cache = decodeCache.get();
    const UINT64 first = box.Left - alignedLeft;
    for (UINT x = 0; x < width; ++x)
        out[x] = cache[PixelIndex(first + x, y)];

    if (colorKey != 0) {
        const ColorF key = colorKeyValue;
        for (UINT x = 0; x < width; ++x) {
            const ColorF q = QuantiseAsStored(out[x]);
            if (q.r == key.r && q.g == key.g && q.b == key.b && q.a == key.a)
                out[x] = {0.0f, 0.0f, 0.0f, 0.0f};
        }
    }
}

void DxtCodec::StartBlockRow(RowBuffer& entry, UINT64 y, UINT64 z) {
    const UINT64 top = box.Top, bottom = box.Bottom;
    const UINT64 left = box.Left, right = box.Right;
    // Rows (columns) of the block from which on replication fills the block;
    // 4 when it does not. Below them, what the region leaves out must keep
    // its stored pixels, and is decoded before the region's rows arrive.
    const UINT64 keptRows = (replicate && replicateMaskY < 3) ? replicateMaskY + 1 : 4;
    const UINT64 keptColumns = (replicate && replicateMaskX < 3) ? replicateMaskX + 1 : 4;
    ColorF* pixels = entry.pixels.get();
    if (y < top || bottom < y + keptRows) {
        DecodeBlocks(alignedLeft, y, z, blocksAcross, pixels);
    } else {
        if (alignedLeft < left) DecodeBlocks(alignedLeft, y, z, 1, pixels);
        const UINT64 lastBlock = alignedRight - 4;
        if (right < lastBlock + keptColumns)
            DecodeBlocks(lastBlock, y, z, 1, pixels + (blocksAcross - 1) * kBlockPixels);
    }
    // Rows outside the region are complete already: kept, replicated or
    // beyond the image.
    entry.mask = 0;
    for (UINT i = 0; i < 4; ++i)
        if (y + i < top || y + i >= bottom) entry.mask |= 1u << i;
}

void DxtCodec::CompressBlockRow(RowBuffer& entry, UINT64 y, UINT64 z) {
    ColorF* pixels = entry.pixels.get();
    if (replicate) {
        for (UINT64 b = 0; b < blocksAcross; ++b) {
            ColorF* block = pixels + b * kBlockPixels;
            for (UINT i = 0; i < 4; ++i) {
                for (UINT j = 0; j < 4; ++j) {
                    const UINT si = i & replicateMaskY;
                    const UINT sj = j & replicateMaskX;
                    if (si != i || sj != j) block[4 * i + j] = block[4 * si + sj];
                }
            }
        }
    }
    ++rowsDone_;
    if (parts <= 1) {
        EncodeDxtBlocksAtLevel(row_, level_, BlockAddress(alignedLeft, y, z), pixels, blocksAcross);
        return;
    }
    batch_.push_back({BlockAddress(alignedLeft, y, z), std::move(entry.pixels)});
    if (batch_.size() >= kBatchRowsPerPart * parts || rowsDone_ == blockRows * slices)
        CompressBatch();
}

void DxtCodec::EncodeRow(UINT yRow, UINT zSlice, const ColorF* in) {
    if (width == 0) return;
    const UINT64 y = UINT64(yRow) + box.Top;
    const UINT64 z = UINT64(zSlice) + box.Front;
    const UINT64 entries = blockRows * slices;
    if (!rowBuffers) {
        if (slices != 0 && blockRows > SIZE_MAX / sizeof(RowBuffer) / slices) return;
        rowBuffers.reset(new (std::nothrow) RowBuffer[entries]());
        if (!rowBuffers) return;
    }
    const UINT64 index = (z - box.Front) * blockRows + (y - alignedTop) / 4;
    RowBuffer& entry = rowBuffers[index];
    if (!entry.pixels) {
        entry.pixels = TakeBuffer();
        if (!entry.pixels) return;
        entry.mask = 0;
        ++openRows;
    }
    const UINT64 blockRow = y & ~UINT64(3);
    if (entry.mask == 0) StartBlockRow(entry, blockRow, z);

    const ColorF* row = convertFrom != ChannelType::None ? ConvertRow(in) : in;
    ColorF* pixels = entry.pixels.get();
    const UINT64 first = box.Left - alignedLeft;
    for (UINT x = 0; x < width; ++x)
        pixels[PixelIndex(first + x, y)] = row[x];

    const UINT r = UINT(y & 3);
    entry.mask |= 1u << r;
    if (replicate) {
        for (UINT i = 0; i < 4; ++i)
            if ((i & replicateMaskY) == r) entry.mask |= 1u << i;
    }
    if (entry.mask != 15) return;

    CompressBlockRow(entry, blockRow, z);
    if (!entry.pixels) { // in the batch
        --openRows;
        return;
    }
    // Rows normally arrive in order: the next block row takes the buffer.
    if (index + 1 < entries && rowBuffers[index + 1].mask == 0 && !rowBuffers[index + 1].pixels) {
        rowBuffers[index + 1].pixels = std::move(entry.pixels);
    } else {
        entry.pixels.reset();
        --openRows;
    }
}

std::unique_ptr<PixelCodec> CreateDxtCodec(const PixelBlock& block, HRESULT* result) {
    const DxtFormatRow* row = FindDxtFormat(block.format);
    if (row == nullptr) return nullptr;
    return MakeCodec<DxtCodec>(block, result, *row);
}

} // namespace txlib
