// The blit engine: builds a codec for each side and offers the transfer to a
// fixed chain of strategies, the cheapest first. Also the four simple
// strategies: raw copy, converting copy, crop/pad and point sampling.
#include "blit/blitter.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "blit/bc7_convert.h"
#include "blit/dxt_convert.h"
#include "blit/packed_convert.h"
#include "blit/strategy_support.h"
#include "blit/yuv_convert.h"
#include "codec/work_split.h"
#include "errors/failure_words.h"
#include "platform/block_layout.h"

namespace txlib {

namespace {

bool SameExtents(const PixelCodec& a, const PixelCodec& b) {
    return a.width == b.width && a.height == b.height && a.depth == b.depth;
}

bool IsPalettized(D3DFORMAT format) {
    return format == D3DFMT_P8 || format == D3DFMT_A8P8;
}

// Formats stored in blocks of pixels: DXT's 4 x 4 blocks and the pairs of
// the video formats; 0 bytes for any other format.
struct BlockShape {
    UINT width, height, bytes;
};

BlockShape BlockShapeOf(D3DFORMAT format) {
    if (const UINT bytes = BlockBytesOf(format)) return {4, 4, bytes};
    if (D3DIsYuvFormat(format)) return {2, 1, 4};
    return {1, 1, 0};
}

bool SamePalette(const PixelCodec& a, const PixelCodec& b) {
    for (int i = 0; i < 256; ++i) {
        const ColorF& p = a.palette[i];
        const ColorF& q = b.palette[i];
        if (p.r != q.r || p.g != q.g || p.b != q.b || p.a != q.a) return false;
    }
    return true;
}

// Maps destination indices to source indices for the point filter. Below
// 65536 pixels on both sides the step is a 16.16 fixed-point number, and
// destination index d samples floor(d * step / 65536). That mapping is what
// stored results were made with, so it is kept exactly; its steps are just
// computed in 64 bits. Larger extents lose too much to the 16 fraction bits
// (a step truncated to 0 would sample one pixel only), so they take the
// exact floor(d * source / dest) instead.
class PointAxis {
public:
    PointAxis(UINT source, UINT dest) : dest_(dest) {
        exact_ = source >= 0x10000 || dest >= 0x10000;
        if (exact_) {
            whole_ = source / dest;
            fraction_ = source % dest;
        } else {
            step_ = (static_cast<uint64_t>(source) << 16) / dest;
        }
    }

    UINT index() const { return static_cast<UINT>(exact_ ? position_ : position_ >> 16); }

    void Advance() {
        if (!exact_) {
            position_ += step_;
            return;
        }
        position_ += whole_;
        remainder_ += fraction_;
        if (remainder_ >= dest_) {
            remainder_ -= dest_;
            ++position_;
        }
    }

private:
    uint64_t dest_;
    bool exact_;
    uint64_t step_ = 0;
    uint64_t whole_ = 0;
    uint64_t fraction_ = 0;
    uint64_t position_ = 0;
    uint64_t remainder_ = 0;
};

} // namespace

HRESULT Blitter::Execute(PixelBlock& dest, const PixelBlock& source, DWORD filterWord) {
    destCodec.reset();
    sourceCodec.reset();
    filter = filterWord;
    destBounds = dest.bounds;
    if (!TxIsValidFilter(filterWord))
        return txplatform::FailWith(D3DERR_INVALIDCALL, "the filter word 0x%X names no filter",
                                    static_cast<unsigned>(filterWord));
    // Block formats that the library reads but does not compress take no
    // pixels but their own, copied as they are.
    const txplatform::BlockLayout* block = txplatform::FindBlockLayout(dest.format);
    if (block && !block->written && source.format != dest.format)
        return txplatform::FailWith(E_NOTIMPL, "%s is read, not written", block->name);
    dest.dither = filterWord & TX_FILTER_DITHER;
    destBlock = dest;
    sourceBlock = source;

    HRESULT hr = E_FAIL;
    destCodec = CreatePixelCodec(dest, &hr);
    if (destCodec) sourceCodec = CreatePixelCodec(source, &hr);
    if ((!destCodec || !sourceCodec) && !txplatform::HasFailureWords())
        txplatform::FailWith(hr, "no pixel codec for the %s format 0x%X",
                             destCodec ? "source" : "destination",
                             static_cast<unsigned>(destCodec ? source.format : dest.format));
    if (destCodec && sourceCodec) {
        hr = destCodec->PrepareConversion(*sourceCodec);
        if (SUCCEEDED(hr)) {
            static constexpr HRESULT (Blitter::*kChain[])() = {
                &Blitter::TryIdentical, &Blitter::TryConvert,  &Blitter::TryNone,
                &Blitter::TryPoint,     &Blitter::TryBox2D,    &Blitter::TryBox3D,
                &Blitter::TryLinear2D,  &Blitter::TryLinear3D, &Blitter::TryTriangle2D,
                &Blitter::TryTriangle3D};
            hr = E_FAIL;
            for (auto strategy : kChain) {
                if (SUCCEEDED((this->*strategy)())) {
                    hr = S_OK;
                    break;
                }
            }
        }
    }
    // The strategies decline with E_FAIL and say nothing: what is left
    // without words is that memory ran out or that none took the blit.
    if (FAILED(hr) && !txplatform::HasFailureWords())
        txplatform::FailWith(hr, "%s format 0x%X into format 0x%X with filter 0x%X",
                             hr == E_OUTOFMEMORY ? "no memory to move" : "no way to move",
                             static_cast<unsigned>(source.format),
                             static_cast<unsigned>(dest.format), static_cast<unsigned>(filterWord));
    // Destination first: a codec that caches pixels writes them back when it
    // is destroyed, so the destination is complete before the source goes.
    destCodec.reset();
    sourceCodec.reset();
    return hr;
}

namespace {

// Pixels (source and destination) below which a band is not worth a thread.
constexpr UINT64 kPixelsPerBand = UINT64(1) << 19;

} // namespace

HRESULT Blitter::InRowBands(UINT64 pixels, const BandWork& work) {
    const UINT height = destCodec->height;
    // At least 8 rows a band.
    const UINT parts = std::min(PartsFor(pixels, kPixelsPerBand), height / 8);
    if (parts <= 1) return work(*sourceCodec, *destCodec, 0, height);

    // Band edges on multiples of 4 rows: of the image for DXT, whose block
    // rows must not be shared; of the box for the other formats, whose
    // dither thresholds repeat every 4 rows counted from the box's top.
    const UINT top = BlockBytesOf(destBlock.format) != 0 ? destBlock.box.Top : 0;
    std::vector<UINT> edges = {0};
    for (UINT p = 1; p < parts; ++p) {
        const UINT64 row = (UINT64(top) + UINT64(height) * p / parts) & ~UINT64(3);
        if (row > top + UINT64(edges.back()) && row < UINT64(top) + height)
            edges.push_back(UINT(row - top));
    }
    edges.push_back(height);
    return RunInParts(UINT(edges.size() - 1), [&](UINT part) -> HRESULT {
        const UINT first = edges[part], end = edges[part + 1];
        PixelBlock bandBlock = destBlock;
        bandBlock.box.Top = destBlock.box.Top + first;
        bandBlock.box.Bottom = destBlock.box.Top + end;
        HRESULT hr = E_OUTOFMEMORY;
        std::unique_ptr<PixelCodec> dest = CreatePixelCodec(bandBlock, &hr);
        if (!dest) return hr;
        std::unique_ptr<PixelCodec> source = CreatePixelCodec(sourceBlock, &hr);
        if (!source) return hr;
        hr = dest->PrepareConversion(*source);
        if (FAILED(hr)) return hr;
        hr = work(*source, *dest, first, end);
        dest.reset(); // writes what it holds while the source still exists
        return hr;
    });
}

HRESULT Blitter::TryIdentical() {
    const PixelCodec& src = *sourceCodec;
    PixelCodec& dst = *destCodec;
    if (src.format != dst.format || src.colorKey != 0 || !SameExtents(src, dst)) return E_FAIL;
    // Formats without whole bytes per pixel: DXT blocks, and the YUV pairs
    // whose two pixels share their chroma, so that a box starting at an odd
    // column cannot be copied as bytes even by a codec that addresses the
    // pairs byte-wise. Both are copied as whole blocks (or pairs).
    if (!dst.byteAddressable || !src.byteAddressable || D3DIsYuvFormat(dst.format))
        return TryIdenticalBlocks();
    // The same indices mean the same colours only under the same palette.
    if (IsPalettized(dst.format) && !SamePalette(src, dst)) return E_FAIL;

    const size_t rowBytes = static_cast<size_t>(dst.width) * dst.bytesPerPixel;
    for (UINT z = 0; z < dst.depth; ++z)
        for (UINT y = 0; y < dst.height; ++y)
            std::memmove(dst.RowAddress(y, z), src.RowAddress(y, z), rowBytes);
    return S_OK;
}

HRESULT Blitter::TryIdenticalBlocks() {
    const PixelCodec& src = *sourceCodec;
    PixelCodec& dst = *destCodec;
    // The boxes are in the blocks' own coordinates only for codecs without
    // whole bytes per pixel (the base class rebases the others).
    if (src.byteAddressable || dst.byteAddressable) return E_FAIL;
    const BlockShape shape = BlockShapeOf(dst.format);
    if (shape.bytes == 0) return E_FAIL;
    const UINT w = shape.width;
    const UINT h = shape.height;
    const D3DBOX& sb = src.box;
    const D3DBOX& db = dst.box;
    // Whole blocks only: a box that cuts through a block has to be decoded.
    // Except where the destination's image ends inside its last blocks (a
    // level of 2 x 2 pixels, an image 13 pixels wide): the rest of those
    // blocks is no pixel of the image, and the source's blocks go over as
    // they are. The extents are equal, so the source's box is aligned
    // wherever the destination's is.
    if (sb.Left % w != 0 || db.Left % w != 0 || sb.Top % h != 0 || db.Top % h != 0)
        return E_FAIL;
    if (db.Right % w != 0 && db.Right != destBounds.Right) return E_FAIL;
    if (db.Bottom % h != 0 && db.Bottom != destBounds.Bottom) return E_FAIL;
    if (dst.depth == 0) return S_OK;

    const BYTE* srcSlice = src.bits + static_cast<size_t>(sb.Top / h) * src.rowPitch +
                           static_cast<size_t>(sb.Front) * src.slicePitch +
                           static_cast<size_t>(sb.Left / w) * shape.bytes;
    BYTE* dstSlice = dst.bits + static_cast<size_t>(db.Top / h) * dst.rowPitch +
                     static_cast<size_t>(db.Front) * dst.slicePitch +
                     static_cast<size_t>(db.Left / w) * shape.bytes;
    const size_t rowBytes = static_cast<size_t>((UINT64(dst.width) + w - 1) / w) * shape.bytes;
    for (UINT z = 0; z < dst.depth; ++z) {
        const BYTE* s = srcSlice;
        BYTE* d = dstSlice;
        for (UINT y = 0; y < dst.height; y += h) {
            std::memmove(d, s, rowBytes);
            s += src.rowPitch;
            d += dst.rowPitch;
        }
        srcSlice += src.slicePitch;
        dstSlice += dst.slicePitch;
    }
    return S_OK;
}

HRESULT Blitter::TryConvert() {
    PixelCodec& src = *sourceCodec;
    PixelCodec& dst = *destCodec;
    if (!SameExtents(src, dst)) return E_FAIL;
    // Between packed formats, straight from pixel to pixel where that gives
    // the same bits.
    PackedConversion packed;
    if (PackedConversion::PaysOff(dst) && packed.Prepare(src, dst)) {
        for (UINT z = 0; z < dst.depth; ++z)
            for (UINT y = 0; y < dst.height; ++y)
                packed.ConvertRow(src.RowAddress(y, z), dst.RowAddress(y, z), dst.width, y, z);
        return S_OK;
    }
    // DXT1 into packed formats, one stored palette per block.
    if (ConvertDxt1ToPacked(src, dst)) return S_OK;
    // BC7 into 32-bit RGB, straight from the blocks' bytes.
    if (ConvertBc7ToArgb(src, dst)) return S_OK;
    // 32-bit RGB into the video formats, straight from bytes to pairs.
    if (ConvertRgbToYuv(src, dst)) return S_OK;
    ColorRow row = AllocateRow(dst.width);
    if (!row) return E_FAIL;
    for (UINT z = 0; z < dst.depth; ++z) {
        for (UINT y = 0; y < dst.height; ++y) {
            src.DecodeRow(y, z, row.get());
            dst.EncodeRow(y, z, row.get());
        }
    }
    return S_OK;
}

HRESULT Blitter::TryNone() {
    if (FilterKind(filter) != TX_FILTER_NONE) return E_FAIL;
    PixelCodec& src = *sourceCodec;
    PixelCodec& dst = *destCodec;
    // A is cleared once: where the source is narrower, the columns beyond it
    // keep their zeros, since a decoder writes only its own width.
    const UINT wide = std::max(src.width, dst.width);
    const UINT commonHeight = std::min(src.height, dst.height);
    const UINT commonDepth = std::min(src.depth, dst.depth);
    ColorRow copied = AllocateZeroedRow(wide);
    ColorRow zeros = AllocateZeroedRow(dst.width);
    if (!copied || !zeros) return E_FAIL;

    for (UINT z = 0; z < commonDepth; ++z) {
        for (UINT y = 0; y < commonHeight; ++y) {
            src.DecodeRow(y, z, copied.get());
            dst.EncodeRow(y, z, copied.get());
        }
        for (UINT y = commonHeight; y < dst.height; ++y)
            dst.EncodeRow(y, z, zeros.get());
    }
    for (UINT z = commonDepth; z < dst.depth; ++z)
        for (UINT y = 0; y < dst.height; ++y)
            dst.EncodeRow(y, z, zeros.get());
    return S_OK;
}

HRESULT Blitter::TryPoint() {
    if (FilterKind(filter) != TX_FILTER_POINT) return E_FAIL;
    PixelCodec& src = *sourceCodec;
    PixelCodec& dst = *destCodec;
    // Nothing to write; and nothing to sample a non-empty destination from.
    if (IsEmpty(dst)) return S_OK;
    if (IsEmpty(src)) return E_FAIL;

    ColorRow sourceRow = AllocateRow(src.width);
    ColorRow out = AllocateRow(dst.width);
    if (!sourceRow || !out) return E_OUTOFMEMORY;

    PointAxis zAxis(src.depth, dst.depth);
    for (UINT k = 0; k < dst.depth; ++k) {
        // A new slice always decodes afresh, even when the row index repeats.
        bool haveRow = false;
        UINT decodedRow = 0;
        PointAxis yAxis(src.height, dst.height);
        for (UINT j = 0; j < dst.height; ++j) {
            if (!haveRow || yAxis.index() != decodedRow) {
                decodedRow = yAxis.index();
                src.DecodeRow(decodedRow, zAxis.index(), sourceRow.get());
                haveRow = true;
            }
            PointAxis xAxis(src.width, dst.width);
            for (UINT i = 0; i < dst.width; ++i) {
                out[i] = sourceRow[xAxis.index()];
                xAxis.Advance();
            }
            dst.EncodeRow(j, k, out.get());
            yAxis.Advance();
        }
        zAxis.Advance();
    }
    return S_OK;
}

} // namespace txlib
