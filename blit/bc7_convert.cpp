#include "blit/bc7_convert.h"

#include <cstring>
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

    // One block row decoded at a time: 16 A8R8G8B8 words a block.
    const UINT64 blocks = bc7->blocksAcross;
    if (blocks > SIZE_MAX / 64) return false;
    std::unique_ptr<uint32_t[]> texels(new (std::nothrow) uint32_t[size_t(blocks) * 16]);
    if (!texels) return false;
    // X8R8G8B8's unused byte is 0, as the codecs write it.
    const uint32_t keep = alpha ? 0xFFFFFFFFu : 0x00FFFFFFu;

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
                    DecodeBc7Argb(block, texels.get() + b * 16);
            }
            BYTE* out = dest.RowAddress(y, z);
            const uint32_t* words = texels.get() + size_t(row & 3) * 4;
            auto pixel = [&](UINT x) {
                const UINT64 column = first + x;
                const uint32_t word = words[size_t(column >> 2) * 16 + (column & 3)] & keep;
                std::memcpy(out + size_t(x) * 4, &word, 4);
            };
            // Up to the first whole block, then four pixels a block, then the
            // rest.
            UINT x = 0;
            for (; x < dest.width && ((first + x) & 3) != 0; ++x)
                pixel(x);
            for (; dest.width - x >= 4; x += 4) {
                const uint32_t* from = words + size_t((first + x) >> 2) * 16;
                const uint32_t four[4] = {from[0] & keep, from[1] & keep, from[2] & keep,
                                          from[3] & keep};
                std::memcpy(out + size_t(x) * 4, four, sizeof four);
            }
            for (; x < dest.width; ++x)
                pixel(x);
        }
    }
    return true;
}

} // namespace txlib
