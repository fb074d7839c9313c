// The library's shared codes: the default marker of the texture operations,
// the error of unreadable images and files, and the image file format codes.
// In the pixel-format layer (docs/architecture.md), below every layer that
// uses them; texture/texture.h gives them to the library's users.
#pragma once

#include "platform/d3d8_types.h"

// Asks an operation for the default of a size, level count, filter, source
// level or resource type.
#define TX_DEFAULT 0xFFFFFFFFu

// No reader accepts the image, or a file cannot be opened or created.
#define TXERR_INVALIDDATA (static_cast<HRESULT>(0x88760B59u))

// Image file formats.
enum TxImageFileFormat : DWORD {
    TX_IFF_BMP = 0, // Windows bitmap file
    TX_IFF_JPG = 1, // JPEG (JFIF)
    TX_IFF_TGA = 2, // Truevision TGA
    TX_IFF_PNG = 3, // PNG
    TX_IFF_DDS = 4, // DirectDraw surface file
    TX_IFF_PPM = 5, // portable pixmap (P3 or P6)
    TX_IFF_DIB = 6, // packed DIB without the file header
    TX_IFF_FORCE_DWORD = 0x7FFFFFFF
};
