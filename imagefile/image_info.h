// The public description of a source file.
#pragma once

#include "platform/direct3d8.h"
#include "texture/tx_codes.h" // TxImageFileFormat

// What texture creation reports about the file it read.
struct ImageInfo {
    UINT Width;
    UINT Height;
    UINT Depth;
    UINT MipLevels;
    D3DFORMAT Format;
    D3DRESOURCETYPE ResourceType;
    TxImageFileFormat ImageFileFormat;
};
