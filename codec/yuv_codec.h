// The codecs of the packed 4:2:2 video formats UYVY and YUY2. Two
// neighbouring pixels share one pair of chroma samples, so a pixel cannot be
// read or written alone: the codec keeps one row of whole pairs as ColorF in
// a cache, decodes a row into it once while the row stays current, and writes
// it back when another row is touched and when the codec is destroyed.
#pragma once

#include <cstdint>
#include <memory>

#include "codec/pixel_codec.h"

namespace txlib {

class YuvCodec : public PixelCodec {
public:
    // The largest row cache that is tried, in pixels (1 GiB of ColorF); a
    // box whose pairs need more counts as one whose cache cannot be
    // allocated, rather than asking the system for many gigabytes.
    static constexpr uint64_t kMaxCachePixels = uint64_t(1) << 26;

    ~YuvCodec() override;

    void DecodeRow(UINT y, UINT z, ColorF* out) override;
    void EncodeRow(UINT y, UINT z, const ColorF* in) override;
    YuvCodec* AsYuv() override { return this; }
    // The key is compared as given (bytes over 255): the decoded alpha is
    // always 1, and colours are compared unquantised.
    void PrepareColorKey() override {}

    // Makes row `row` of slice `slice` (in the block's coordinates) the
    // cached one, writing back the row it replaces; decodes it from the
    // block when `load` is set. E_OUTOFMEMORY when there is no cache.
    HRESULT LoadRow(UINT64 row, UINT64 slice, bool load);
    // Writes the cached row back when it holds pixels not yet written.
    void FlushRow();

    // The box widened to whole pairs: the pairs from alignedLeft (the box's
    // left rounded down to even) to alignedRight (its right rounded up),
    // alignedWidth pixels. The box's own coordinates are kept (bits is not
    // moved), as pairs are addressed from the block's pixel 0.
    UINT64 alignedLeft = 0;
    UINT64 alignedRight = 0;
    UINT64 alignedWidth = 0;
    // The cached row and slice; -1 while no row is cached.
    int64_t cachedRow = -1;
    int64_t cachedSlice = -1;
    std::unique_ptr<ColorF[]> rowCache;
    bool dirty = false;
    bool cacheValid = false;
    // Where a pair's bytes lie in its two 16-bit words: luma at bit
    // lumaShift, chroma (U in the first word, V in the second) at bit
    // chromaShift.
    UINT lumaShift;
    UINT chromaShift;

protected:
    YuvCodec(const PixelBlock& block, UINT lumaShift, UINT chromaShift);

private:
    BYTE* PairAddress(UINT64 row, UINT64 slice, UINT64 x) const;
};

// U Y0 V Y1 in memory.
class UyvyCodec final : public YuvCodec {
public:
    explicit UyvyCodec(const PixelBlock& block) : YuvCodec(block, 8, 0) {}
};

// Y0 U Y1 V in memory.
class Yuy2Codec final : public YuvCodec {
public:
    explicit Yuy2Codec(const PixelBlock& block) : YuvCodec(block, 0, 8) {}
};

} // namespace txlib
