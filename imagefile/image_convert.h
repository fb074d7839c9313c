// Converting decoded images to other pixel formats without a device: the
// blit engine over the images' own pixels, as the save does before it writes
// and as the loads do between locked levels.
#pragma once

#include <cstddef>

#include "imagefile/image_file.h"

namespace txlib {

// Memory that receives the converted pixels of one image: `format`, rows
// `rowPitch` bytes apart (rows of 4x4 blocks for DXT), slices `slicePitch`
// bytes apart; as large as the image's extents need.
struct PixelDestination {
    void* data = nullptr;
    D3DFORMAT format = D3DFMT_UNKNOWN;
    UINT rowPitch = 0;
    UINT slicePitch = 0;
};

// Converts the pixels of one image (not its chain) into `dest`, with the same
// extents, through the blit engine with `filter` (TX_FILTER_NONE, with or
// without TX_FILTER_DITHER). The image's palette serves both sides.
HRESULT ConvertPixels(const ImageFile& image, const PixelDestination& dest, DWORD filter);

// Converts one image in place into a tightly laid out buffer of its own
// (TightLayoutOf); the old pixels go. Left unchanged on failure.
HRESULT ConvertImage(ImageFile& image, D3DFORMAT target, DWORD filter);

// ConvertImage for every face and level of the list. On failure the images
// converted before stay converted.
HRESULT ConvertImageList(ImageFile& list, D3DFORMAT target, DWORD filter);

// Decodes one image into the intermediate: four floats a pixel, red, green,
// blue, alpha, as the format's codec reads them (signed channels in -1..1).
// Rows `rowStride` floats apart, slices `sliceStride` floats apart.
HRESULT DecodePixels(const ImageFile& image, float* rgba, size_t rowStride, size_t sliceStride);

} // namespace txlib
