// The library's shared codes: the default marker of the texture operations,
// the error of unreadable images and files, and the image file format codes.
// In the pixel-format layer (docs/architecture.md), below every layer that
// uses them; include/tx/texture.h gives them to the library's users.
#pragma once

#include "d3d8_types.h"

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

// ---------------------------------------------------------------------------
// Errors in words
// ---------------------------------------------------------------------------
// The name and meaning of a result code, such as "TXERR_INVALIDDATA: no
// reader accepts the image, or a file cannot be opened or created". Every
// code that the library and its runtime return has words; any other code
// gives "unknown result 0x...". Never null; the text stays valid until the
// next call on the same thread.
TX_API const char* TxGetErrorString(HRESULT result);

// What this thread's last failing call of the library or of its runtime
// named as the cause, such as "Black.bmp: cannot open: No such file or
// directory", "BMP: 16-bit masks 0x7C00/0x3E0/0x1F/0x8001 match no format" or
// "CreateTexture: 70000x64 exceeds the largest texture 8192x8192". "" when
// the cause has no words; each operation of the library forgets the words of
// the calls before it when it starts. Read it right after the call that
// failed; the text stays valid until the next call on the same thread.
TX_API const char* TxGetLastErrorString();
