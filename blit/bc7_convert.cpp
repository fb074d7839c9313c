#include "blit/bc7_convert.h"

#include <memory>
#include <new>

#include "codec/bc_blocks.h"
#include "codec/dxt_codec.h"
#include "tx/extended_formats.h"

namespace txlib {

bool ConvertBc7ToArgb(const PixelCodec& source, PixelCodec& dest) {
    const DxtCodec* bc7 = source.AsDxt();
    if (bc7 == nullptr || bc7->format != TXFMT_BC7 || bc7->colorKey != 0) return false;
    const bool alpha = dest.format == D3DFMT_A8R8G8B8;
    if ((!alpha && dest.format != D3DFMT_X8R8G8B8) || dest.thresholds != NeutralThresholds ||
        dest.convertFrom != ChannelType::None || dest.channelType != source.channelType)
        return false;
    if (dest.width == 0 || dest.height == 0 || dest.depth == 0) return true;

    // One block row decoded at a time: 64 bytes a block.
    const UINT64 blocks = bc7->blocksAcross;
    if (blocks > SIZE_MAX / 64) return false;
    std::unique_ptr<BYTE[]> texels(new (std::nothrow) BYTE[size_t(blocks) * 64]);
    if (!texels) return false;

    const UINT64 first = bc7->box.Left - bc7->alignedLeft;
    const UINT64 top = bc7->box.Top;
    for (UINT z = 0; z < dest.depth; ++z) {
        const UINT64 slice = bc7->box.Front + z;
        for (UINT y = 0; y < dest.height; ++y) {
            const UINT64 row = top + y;
            if (y == 0 || (row & 3) == 0) {
                const BYTE* block = bc7->bits + static_cast<size_t>(slice * bc7->slicePitch +
                                                                    (row / 4) * bc7->rowPitch +
                                                                    (bc7->alignedLeft / 4) * 16);
                for (UINT64 b = 0; b < blocks; ++b, block += 16)
                    DecodeBc7Texels(block, texels.get() + b * 64);
            }
            // Red, green, blue, alpha into blue, green, red, alpha (X8R8G8B8:
            // its unused byte 0, as the codecs write it).
            BYTE* out = dest.RowAddress(y, z);
            const size_t r = size_t(row & 3);
            for (UINT x = 0; x < dest.width; ++x) {
                const UINT64 column = first + x;
                const BYTE* t = texels.get() + size_t(column >> 2) * 64 + (r * 4 + (column & 3)) * 4;
                out[4 * x + 0] = t[2];
                out[4 * x + 1] = t[1];
                out[4 * x + 2] = t[0];
                out[4 * x + 3] = alpha ? t[3] : 0;
            }
        }
    }
    return true;
}

} // namespace txlib
