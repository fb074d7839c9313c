#include "blit/bc7_convert.h"

#include <algorithm>
#include <cstring>

#include "codec/bc_blocks.h"
#include "codec/codec_slots.h"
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

    // Each whole block decoded straight into the four destination rows it
    // covers, a row of them at a time.
    codecslots::Bc7DecodeBlocks* const decodeBlocks = CodecSlotsInUse().Bc7DecodeBlocks;
    const UINT64 blocks = bc7->blocksAcross;
    // X8R8G8B8's unused byte is 0, as the codecs write it.
    const uint32_t keep = alpha ? 0xFFFFFFFFu : 0x00FFFFFFu;

    const UINT64 first = bc7->box.Left - bc7->alignedLeft;
    const UINT64 top = bc7->box.Top;
    for (UINT z = 0; z < dest.depth; ++z) {
        const UINT64 slice = bc7->box.Front + z;
        for (UINT y = 0; y < dest.height;) {
            const UINT64 row = top + y;
            const unsigned firstRow = unsigned(row & 3);
            const unsigned rows = unsigned(std::min<UINT64>(4 - firstRow, dest.height - y));
            BYTE* out[4];
            for (unsigned r = 0; r < rows; ++r)
                out[r] = dest.RowAddress(y + r, z);
            const BYTE* block = bc7->bits + static_cast<size_t>(slice * bc7->slicePitch +
                                                                (row / 4) * bc7->rowPitch +
                                                                (bc7->alignedLeft / 4) * 16);
            // The blocks whose four columns all lie in the box, in one run.
            const UINT64 wholeBegin = first != 0 ? 1 : 0;
            UINT64 wholeEnd = wholeBegin;
            if (rows == 4 && wholeBegin * 4 - first < dest.width)
                wholeEnd += std::min<UINT64>((dest.width - (wholeBegin * 4 - first)) / 4,
                                             blocks - wholeBegin);
            if (wholeEnd > wholeBegin)
                decodeBlocks(block + wholeBegin * 16, wholeEnd - wholeBegin,
                             out[0] + (wholeBegin * 4 - first) * 4, dest.rowPitch, keep);
            // The rest, at the box's edges: each block decoded apart and
            // its part copied.
            for (UINT64 b = 0; b < blocks; ++b) {
                if (b == wholeBegin) b = wholeEnd;
                if (b >= blocks) break;
                // The block's columns inside the box.
                const UINT64 skipped = b == 0 ? first : 0;
                const UINT64 x = b * 4 + skipped - first;
                if (x >= dest.width) break;
                const UINT64 count = std::min<UINT64>(4 - skipped, dest.width - x);
                uint32_t words[16];
                DecodeBc7Rows(block + b * 16, reinterpret_cast<BYTE*>(words), 16, keep);
                for (unsigned r = 0; r < rows; ++r)
                    std::memcpy(out[r] + x * 4, words + (firstRow + r) * 4 + skipped,
                                size_t(count) * 4);
            }
            y += rows;
        }
    }
    return true;
}

} // namespace txlib
