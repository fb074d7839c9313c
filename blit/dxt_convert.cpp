// DXT1 to packed formats, one encoded palette per block.
#include "blit/dxt_convert.h"

#include <cstring>
#include <memory>
#include <new>

#include "blit/blit_slots.h"
#include "codec/dxt_codec.h"
#include "codec/packed_access.h"
#include "codec/simd_support.h"

#if TX_CODEC_AVX2
#include <immintrin.h>
#endif

namespace txlib {

namespace {

// The stored value of palette entry `entry` into a destination pixel.
template <UINT Bytes>
inline void CopyPixel(BYTE* to, const BYTE* palette, UINT entry) {
    // Entries lie Bytes apart, so entry 4 * block + index is colour `index` of that block, and
    // only Bytes bytes are copied.
    std::memcpy(to, palette + size_t(entry) * Bytes, Bytes);
}

} // namespace

#if TX_CODEC_AVX2
// The AVX2 variant of the blit's slot Dxt1PairsRow4: the eight stored
// colours of two blocks are one vector, and each pixel picks its lane.
TX_TARGET_AVX2 void blitslots::avx2::Dxt1PairsRow4(BYTE* out, const BYTE* palette,
                                                   const DWORD* indices, UINT64 block, UINT pairs,
                                                   UINT row) {
    // Each DXT1 index byte holds one block row, two bits per pixel; these shifts bring pixels 0 to
    // 3 into lanes 0 to 3 and again into lanes 4 to 7.
    const __m256i shifts = _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6);
    // The right block's colours sit in lanes 4 to 7 of the loaded vector, so its indices are
    // offset by 4.
    const __m256i halves = _mm256_setr_epi32(0, 0, 0, 0, 4, 4, 4, 4);
    const __m256i three = _mm256_set1_epi32(3);
    for (UINT p = 0; p < pairs; ++p, block += 2) {
        // Example: row 1 takes bits 8 to 15; a byte 0xE4 gives indices 0, 1, 2, 3, which pick
        // lanes 0 to 3 (4 to 7 for the right block).
        const int left = int((indices[block] >> (8 * row)) & 0xFF);
        const int right = int((indices[block + 1] >> (8 * row)) & 0xFF);
        const __m256i bits = _mm256_setr_epi32(left, left, left, left, right, right, right, right);
        const __m256i lanes =
            _mm256_add_epi32(_mm256_and_si256(_mm256_srlv_epi32(bits, shifts), three), halves);
        // Four 4-byte stored colours per block make 16 bytes, so two blocks fill the eight 32-bit
        // lanes.
        const __m256i colors =
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(palette + block * 16));
        // Each pair writes eight pixels, 32 bytes.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + size_t(p) * 32),
                            _mm256_permutevar8x32_epi32(colors, lanes));
    }
}
#endif

namespace {

// Row `row` (0 to 3 within the blocks) of `width` pixels from column
// `first` of the block row on.
template <UINT Bytes>
void WriteRow(BYTE* out, const BYTE* palette, const DWORD* indices, UINT64 first, UINT width,
              UINT row, blitslots::Dxt1PairsRow4* pairs4) {
    UINT x = 0;
    auto pixel = [&](UINT64 column) {
        const UINT64 block = column >> 2;
        // Example: row 2, column 5 is block 1, pixel 1, so its index is bits 18 and 19.
        const UINT index = (indices[block] >> (2 * (4 * row + (column & 3)))) & 3;
        CopyPixel<Bytes>(out + size_t(x) * Bytes, palette, UINT(4 * block + index));
        ++x;
    };
    // Up to the first whole block, then whole blocks, then the rest.
    while (x < width && ((first + x) & 3) != 0)
        pixel(first + x);
    // Only 4-byte pixels fit the 32-bit lanes; with pairs 0 the call writes nothing.
    if (Bytes == 4 && pairs4 != nullptr) {
        const UINT pairs = (width - x) / 8;
        pairs4(out + size_t(x) * 4, palette, indices, (first + x) >> 2, pairs, row);
        x += pairs * 8;
    }
    // x never passes width here, so the unsigned difference does not wrap.
    for (; width - x >= 4; x += 4) {
        const UINT64 block = (first + x) >> 2;
        const UINT bits = indices[block] >> (8 * row);
        const BYTE* colors = palette + size_t(4 * block) * Bytes;
        BYTE* to = out + size_t(x) * Bytes;
        CopyPixel<Bytes>(to, colors, bits & 3);
        CopyPixel<Bytes>(to + Bytes, colors, (bits >> 2) & 3);
        CopyPixel<Bytes>(to + 2 * Bytes, colors, (bits >> 4) & 3);
        CopyPixel<Bytes>(to + 3 * Bytes, colors, (bits >> 6) & 3);
    }
    while (x < width)
        pixel(first + x);
}

} // namespace

bool ConvertDxt1ToPacked(const PixelCodec& source, PixelCodec& dest) {
    const DxtCodec* dxt = source.AsDxt();
    // A colour key can make pixels of the same colour decode differently, which the shared palette
    // cannot express.
    if (dxt == nullptr || dxt->format != D3DFMT_DXT1 || dxt->colorKey != 0) return false;
    // Thresholds must be neutral, because dithering would store different bits for the same colour
    // at different positions.
    if (PackedLayoutOf(dest) == nullptr || dest.thresholds != NeutralThresholds ||
        dest.convertFrom != ChannelType::None || dest.channelType != source.channelType)
        return false;
    const UINT bytes = dest.bytesPerPixel;
    // An empty box is done with nothing written; a pixel size outside 1 to 4 is refused.
    if (bytes < 1 || bytes > 4 || dest.width == 0 || dest.height == 0 || dest.depth == 0)
        return dest.width == 0 || dest.height == 0 || dest.depth == 0;

    // Four colours per block, and what the destination stores for each.
    const UINT64 blocks = dxt->blocksAcross;
    const UINT64 entries = blocks * 4;
    // Keeps entries * bytes within the UINT row pitch and entries within the UINT bounds below.
    if (entries > 0xFFFFFFFFu / 8) return false;
    std::unique_ptr<ColorF[]> colors(new (std::nothrow) ColorF[entries]);
    std::unique_ptr<BYTE[]> stored(new (std::nothrow) BYTE[entries * bytes]);
    std::unique_ptr<DWORD[]> indices(new (std::nothrow) DWORD[blocks]);
    if (!colors || !stored || !indices) return false;
    // The palette is one row of `entries` pixels in the destination's format, filled in `stored`
    // by the encoder.
    PixelBlock palette = {};
    palette.data = stored.get();
    palette.format = dest.format;
    palette.rowPitch = UINT(entries * bytes);
    palette.bounds = {0, 0, UINT(entries), 1, 0, 1};
    palette.box = palette.bounds;
    std::unique_ptr<PixelCodec> encoder = SamePackedCodec(dest, palette);
    if (!encoder) return false;

    blitslots::Dxt1PairsRow4* const pairs4 = BlitSlotsInUse().Dxt1PairsRow4;
    // Blocks are decoded from alignedLeft on, so the box's left edge is `first` columns into the
    // block row.
    const UINT64 first = dxt->box.Left - dxt->alignedLeft;
    const UINT64 top = dxt->box.Top;
    for (UINT z = 0; z < dest.depth; ++z) {
        const UINT64 slice = dxt->box.Front + z;
        for (UINT y = 0; y < dest.height; ++y) {
            const UINT64 row = top + y;
            // A block row is decoded on the first row and on each row that starts a new one; with
            // top 6, rows 6 and 8 decode block rows 1 and 2.
            if (y == 0 || (row & 3) == 0) {
                // A DXT1 block takes 8 bytes; alignedLeft / 4 is the first block in the row.
                const BYTE* block = dxt->bits + static_cast<size_t>(slice * dxt->slicePitch +
                                                                    (row / 4) * dxt->rowPitch +
                                                                    (dxt->alignedLeft / 4) * 8);
                for (UINT64 b = 0; b < blocks; ++b, block += 8)
                    DecodeColorPalette(block, colors.get() + 4 * b, &indices[b]);
                // The whole block row's colours are encoded in one call, rewriting `stored`.
                encoder->EncodeRow(0, 0, colors.get());
            }
            BYTE* out = dest.RowAddress(y, z);
            const UINT r = UINT(row & 3);
            // Bytes is already known to be 1 to 4, so the default case is 4.
            switch (bytes) {
            case 1:
                WriteRow<1>(out, stored.get(), indices.get(), first, dest.width, r, pairs4);
                break;
            case 2:
                WriteRow<2>(out, stored.get(), indices.get(), first, dest.width, r, pairs4);
                break;
            case 3:
                WriteRow<3>(out, stored.get(), indices.get(), first, dest.width, r, pairs4);
                break;
            default:
                WriteRow<4>(out, stored.get(), indices.get(), first, dest.width, r, pairs4);
                break;
            }
        }
    }
    return true;
}

} // namespace txlib
