// Resampling decoded images and making their mipmap levels without a device:
// the blit engine over the images' own pixels, with the rules the texture
// operations follow between locked levels (texture/texture_filter.cpp).
#pragma once

#include "imagefile/image_file.h"

namespace txlib {

// The levels of a full chain for a width x height x depth image: each halves
// every extent above 1, down to 1 x 1 x 1.
UINT FullChainLength(UINT width, UINT height, UINT depth);

// The mipmap filter asked for with TX_DEFAULT: box when every extent is a
// power of two (box halves exactly only then), else triangle with dither.
DWORD DefaultLevelFilter(UINT width, UINT height, UINT depth);

// `result` becomes one image (no levels, no faces) of width x height x depth
// in `source`'s format and palette, resampled from `source` alone with
// `filter`; the same extents with TX_FILTER_NONE copy it. It owns its pixels
// and a copy of `source`'s palette. D3DERR_INVALIDCALL for an extent of 0.
HRESULT ResampleImage(const ImageFile& source, UINT width, UINT height, UINT depth, DWORD filter,
                      ImageFile* result);

// Replaces the levels below `face` with `levels` - 1 new ones made from it
// (`levels` 0: the full chain; more than the full chain is D3DERR_INVALIDCALL)
// with `filter` (TX_DEFAULT: DefaultLevelFilter of the face). Point and box
// halve from the level just made; the other filters resample every level
// straight from `face`, so that their errors do not accumulate. The levels
// keep the face's format and palette. On failure the face has no levels.
HRESULT MakeLevels(ImageFile& face, UINT levels, DWORD filter);

} // namespace txlib
