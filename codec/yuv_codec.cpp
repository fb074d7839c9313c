// The UYVY and YUY2 codecs: one row of whole pairs cached as ColorF.
#include "codec/yuv_codec.h"

#include <cstring>
#include <new>

#include "codec/codec_families.h"
#include "codec/codec_slots.h"
#include "codec/rounding_scope.h"
#include "errors/failure_words.h"

namespace txlib {

YuvCodec::YuvCodec(const PixelBlock& block, UINT luma, UINT chroma)
    : PixelCodec(block, 0, ChannelType::Unsigned), lumaShift(luma), chromaShift(chroma) {
    if (width != 0) {
        alignedLeft = box.Left & ~1u;
        alignedRight = (UINT64(box.Right) + 1) & ~UINT64(1);
        alignedWidth = alignedRight - alignedLeft;
    }
    if (alignedWidth <= kMaxCachePixels) {
        rowCache.reset(new (std::nothrow) ColorF[alignedWidth]);
        cacheValid = rowCache != nullptr;
    }
}

YuvCodec::~YuvCodec() {
    FlushRow();
}

BYTE* YuvCodec::PairAddress(UINT64 row, UINT64 slice, UINT64 x) const {
    return bits + static_cast<size_t>(row * rowPitch + slice * slicePitch + 2 * x);
}

HRESULT YuvCodec::LoadRow(UINT64 row, UINT64 slice, bool load) {
    if (!cacheValid) return E_OUTOFMEMORY;
    if (int64_t(row) == cachedRow && int64_t(slice) == cachedSlice) return S_OK;
    FlushRow();
    cachedRow = int64_t(row);
    cachedSlice = int64_t(slice);
    if (!load) return S_OK;

    NearestRoundingScope rounding;
    CodecSlotsInUse().YuvDecodePairs(PairAddress(row, slice, alignedLeft), rowCache.get(),
                                     alignedWidth / 2, lumaShift, chromaShift);
    return S_OK;
}

void YuvCodec::FlushRow() {
    if (!dirty || !cacheValid) return;
    dirty = false;
    NearestRoundingScope rounding;
    CodecSlotsInUse().YuvEncodePairs(
        rowCache.get(), PairAddress(UINT64(cachedRow), UINT64(cachedSlice), alignedLeft),
        alignedWidth / 2, lumaShift, chromaShift);
}

void YuvCodec::DecodeRow(UINT y, UINT z, ColorF* out) {
    if (width == 0) return;
    if (FAILED(LoadRow(UINT64(y) + box.Top, UINT64(z) + box.Front, true))) return;
    std::memcpy(out, rowCache.get() + (box.Left - alignedLeft), sizeof(ColorF) * width);
    if (colorKey != 0) ApplyColorKey(out);
}

void YuvCodec::EncodeRow(UINT y, UINT z, const ColorF* in) {
    if (width == 0) return;
    if (convertFrom != ChannelType::None) in = ConvertRow(in);
    // A box that begins or ends inside a pair reads the row first, so that
    // the pixels of those pairs outside the box keep their values.
    if (FAILED(LoadRow(UINT64(y) + box.Top, UINT64(z) + box.Front, alignedWidth != width))) return;
    std::memcpy(rowCache.get() + (box.Left - alignedLeft), in, sizeof(ColorF) * width);
    dirty = true;
}

std::unique_ptr<PixelCodec> CreateYuvCodec(const PixelBlock& block, HRESULT* result) {
    if (!D3DIsYuvFormat(block.format)) return nullptr;
    // A box whose right edge is odd also reads and writes the pixel right of
    // it, which a row that ends at the box does not hold.
    if (block.box.Right > block.box.Left && (block.box.Right & 1) != 0 &&
        2 * (UINT64(block.box.Right) + 1) > block.rowPitch) {
        *result = txplatform::FailWith(
            D3DERR_INVALIDCALL,
            "rows of %u bytes end inside the pair of pixels %u and %u of format 0x%X",
            block.rowPitch, block.box.Right - 1, block.box.Right,
            static_cast<unsigned>(block.format));
        return nullptr;
    }
    std::unique_ptr<YuvCodec> codec;
    if (block.format == D3DFMT_UYVY)
        codec.reset(new (std::nothrow) UyvyCodec(block));
    else
        codec.reset(new (std::nothrow) Yuy2Codec(block));
    if (!codec || !codec->cacheValid) {
        *result = E_OUTOFMEMORY;
        return nullptr;
    }
    return codec;
}

} // namespace txlib
