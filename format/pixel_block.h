// A box of pixels in memory, and the filter word that chooses how one block is
// resampled into another.
#pragma once

#include "tx/filter_word.h"
#include "tx/direct3d8.h"

// A filter word is valid when its kind is 1 to 5 and bits 20-31 are clear.
inline bool TxIsValidFilter(DWORD filter) {
    const DWORD kind = filter & TX_FILTER_KIND_MASK;
    return kind >= TX_FILTER_NONE && kind <= TX_FILTER_BOX &&
           (filter & TX_FILTER_RESERVED_MASK) == 0;
}

namespace txlib {

// Description of a block of pixels, filled by the caller. The blit engine
// reads it and writes only `dither`. Pixels and palette are borrowed and must
// outlive the transfer.
struct PixelBlock {
    void* data;                  // pixel (0, 0, 0) of the coordinates of bounds and box
    D3DFORMAT format;            // D3DFORMAT, FourCC or extended format
    UINT rowPitch;               // bytes per row (per row of 4x4 blocks for DXT)
    UINT slicePitch;             // bytes per slice; 0 for a surface
    D3DBOX bounds;               // extent of the whole image the block belongs to
    D3DBOX box;                  // region to read or write; right, bottom, back exclusive
    UINT dither;                 // non-zero: ordered dither when writing
    D3DCOLOR colorKey;           // 0: none; else matching source pixels become (0,0,0,0)
    const PALETTEENTRY* palette; // 256 entries or null (reads as opaque white)
};

} // namespace txlib
