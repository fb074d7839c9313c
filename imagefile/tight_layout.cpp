/*
 * Gives the unpadded row pitch and row count of an image, chosen by whether its format is blocks,
 * pixel pairs or plain pixels.
 */
#include "imagefile/tight_layout.h"

#include "format/pixel_format.h"
#include "platform/block_layout.h"

namespace txlib {

TightLayout TightLayoutOf(D3DFORMAT format, UINT64 width, UINT64 height) {
    // A nonzero block size means rows of 4x4 blocks. For example, width 5 with 8-byte blocks gives
    // 16-byte rows, and height 3 gives one row.
    if (const UINT blockBytes = BlockBytesOf(format))
        return {(width + 3) / 4 * blockBytes, (height + 3) / 4};
    if (D3DIsYuvFormat(format)) return {(width + 1) / 2 * 4, height};
    return {width * (FormatInfoOf(format)->bitsPerPixel / 8), height};
}

} // namespace txlib
