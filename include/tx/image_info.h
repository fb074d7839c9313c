// The public description of a source file.
#pragma once

#include "direct3d8.h"
#include "tx_codes.h" // TxImageFileFormat

// What texture creation reports about the file it read.
struct ImageInfo {
    UINT Width;
    UINT Height;
    UINT Depth;
    UINT MipLevels;
    D3DFORMAT Format;
    D3DRESOURCETYPE ResourceType;
    TxImageFileFormat ImageFileFormat;
    // The elements of a DDS texture array (textures are made from the
    // first); 1 for every other file.
    UINT ArraySize;
};

// The most pixels (width x height x depth) that a reader decodes into one
// image, 16384 x 16384 unless changed. A file may claim any size, and some
// encodings (run lengths) need almost no bytes per pixel: a reader refuses a
// larger image before it allocates or decodes anything, and texture creation
// then fails with TXERR_INVALIDDATA.
#define TX_DEFAULT_MAX_IMAGE_PIXELS (UINT64(1) << 28)

// Sets that limit for the whole process (the readers are used from one thread
// at a time). D3DERR_INVALIDCALL for 0, which would refuse every image. Images
// are also bounded by the memory the library will give one image (1 GiB of
// pixels), whatever the limit.
TX_API HRESULT TxSetMaxImagePixels(UINT64 maxPixels);
TX_API UINT64 TxGetMaxImagePixels();
