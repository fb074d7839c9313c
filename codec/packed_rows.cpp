// The packed codecs' row loops, compiled per layout for each variant of the
// codecs' slot table: pixel by pixel (plain), four at a time with SSE2, and
// eight at a time with AVX2 before the fours. All three give the same bits:
// each does, per field, exactly the scalar operations of packed_layout.h.
// The dither threshold of pixel x is t[(x + z) mod 4]; for groups that start
// at multiples of 4 that is one constant vector for the whole row.
#include <array>
#include <utility>

#include "codec/codec_slots.h"
#include "codec/packed_layout.h"
#include "codec/simd_support.h"
#if TX_CODEC_SSE2
#include "codec/packed_sse2.h"
#endif
#if TX_CODEC_AVX2
#include "codec/packed_avx2.h"
#endif

namespace txlib {

namespace {

enum class RowSet { kPlain, kSse2, kAvx2 };

template <class Layout, RowSet Set>
void DecodeRow(const BYTE* row, ColorF* out, UINT width) {
    static constexpr const PixelLayout& L = Layout::value;
    constexpr size_t kBytes = L.bytesPerPixel;
    UINT x = 0;
    if constexpr (packed::HasVectorPath(L) && Set != RowSet::kPlain) {
#if TX_CODEC_AVX2
        if constexpr (Set == RowSet::kAvx2) x = packed::DecodeEights<Layout>(row, out, width);
#endif
#if TX_CODEC_SSE2
        for (; width - x >= 4; x += 4) {
            packed::DecodeFour<Layout>(row + kBytes * x, out + x);
        }
#endif
    }
    for (; x < width; ++x) {
        out[x] = packed::DecodePixel<Layout>(packed::LoadPixel<kBytes>(row + kBytes * x));
    }
}

template <class Layout, RowSet Set>
void EncodeRow(const ColorF* in, const float* t, UINT z, BYTE* row, UINT width) {
    static constexpr const PixelLayout& L = Layout::value;
    constexpr size_t kBytes = L.bytesPerPixel;
    UINT x = 0;
    if constexpr (packed::HasVectorPath(L) && Set != RowSet::kPlain) {
#if TX_CODEC_AVX2
        if constexpr (Set == RowSet::kAvx2) x = packed::EncodeEights<Layout>(in, t, z, row, width);
#endif
#if TX_CODEC_SSE2
        const __m128 t4 = _mm_setr_ps(t[z & 3], t[(z + 1) & 3], t[(z + 2) & 3], t[(z + 3) & 3]);
        for (; width - x >= 4; x += 4) {
            packed::EncodeFour<Layout>(in + x, t4, row + kBytes * x);
        }
#endif
    }
    for (; x < width; ++x) {
        packed::StorePixel<kBytes>(row + kBytes * x,
                                   packed::EncodePixel<Layout>(in[x], t[(x + z) & 3]));
    }
}

template <RowSet Set, size_t... I>
constexpr std::array<PackedRowLoops, sizeof...(I)> LoopsOf(std::index_sequence<I...>) {
    return {{{DecodeRow<TableLayout<kPixelLayouts[I].format>, Set>,
              EncodeRow<TableLayout<kPixelLayouts[I].format>, Set>}...}};
}

// Each layout's loops, in the layouts' order.
template <RowSet Set>
constexpr auto kLoops = LoopsOf<Set>(std::make_index_sequence<kPixelLayoutCount>());

} // namespace

namespace codecslots {

PackedRowLoops plain::PackedRows(size_t layout) {
    return kLoops<RowSet::kPlain>[layout];
}

#if TX_CODEC_SSE2
PackedRowLoops sse2::PackedRows(size_t layout) {
    return kLoops<RowSet::kSse2>[layout];
}
#endif

#if TX_CODEC_AVX2
PackedRowLoops avx2::PackedRows(size_t layout) {
    return kLoops<RowSet::kAvx2>[layout];
}
#endif

} // namespace codecslots

} // namespace txlib
