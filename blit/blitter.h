// The blit engine: copies, converts or resamples one PixelBlock into another
// through a fixed chain of strategies.
#pragma once

#include <functional>
#include <memory>

#include "codec/pixel_codec.h"

namespace txlib {

class Blitter {
public:
    Blitter() = default;
    Blitter(const Blitter&) = delete;
    Blitter& operator=(const Blitter&) = delete;

    // S_OK when a strategy did the transfer; D3DERR_INVALIDCALL for an invalid
    // filter word or a block whose memory cannot hold what its codec reads
    // and writes (CreatePixelCodec); E_FAIL when a format has no codec or
    // every strategy declined; E_OUTOFMEMORY when a codec or the conversion
    // buffer cannot be allocated. Sets dest.dither from TX_FILTER_DITHER.
    HRESULT Execute(PixelBlock& dest, const PixelBlock& source, DWORD filter);

    // Strategies, in chain order. Each does the whole transfer (S_OK) or
    // declines (a failure code).
    HRESULT TryIdentical();
    HRESULT TryIdenticalBlocks();
    HRESULT TryConvert();
    HRESULT TryNone();
    HRESULT TryPoint();
    HRESULT TryBox2D();
    HRESULT TryBox3D();
    HRESULT TryLinear2D();
    HRESULT TryLinear3D();
    HRESULT TryTriangle2D();
    HRESULT TryTriangle3D();

    // Runs work(source codec, destination codec, first row, end row) over
    // the destination's rows: once over all of them with the blit's own
    // codecs or, when the worker count and `pixels` (the pixels the transfer
    // touches) call for it, over bands on threads of their own, each with
    // codecs of its own whose destination starts at the band's first row.
    // Bands start on multiples of 4 rows of the image for DXT, so that no
    // block row is shared, and of the box for other formats, so that each
    // row keeps its dither thresholds.
    using BandWork =
        std::function<HRESULT(PixelCodec& source, PixelCodec& dest, UINT first, UINT end)>;
    HRESULT InRowBands(UINT64 pixels, const BandWork& work);

    std::unique_ptr<PixelCodec> sourceCodec;
    std::unique_ptr<PixelCodec> destCodec;
    // The blocks the codecs were made for.
    PixelBlock sourceBlock = {};
    PixelBlock destBlock = {};
    DWORD filter = 0;
    D3DBOX destBounds = {}; // the destination block's whole image
};

} // namespace txlib
