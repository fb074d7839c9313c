// The UYVY and YUY2 codecs' pair loops, the variants of the codecs' slot
// table: pair by pair (plain), four pairs at a time with SSE2, and eight at
// a time with AVX2 before the fours; all give the plain loop's bits.
#include <cstring>

#include "codec/codec_slots.h"
#include "codec/simd_support.h"
#include "codec/yuv_pairs.h"
#if TX_CODEC_SSE2
#include "codec/yuv_sse2.h"
#endif
#if TX_CODEC_AVX2
#include "codec/yuv_avx2.h"
#endif

namespace txlib {

namespace {

// Runs the scalar pair loop from pair `i` to `count`. The SIMD variants use it to finish the pairs
// left over after their wide loops. Pair i is read from byte 4i and fills pixels 2i and 2i + 1.
void DecodePairsFrom(UINT64 i, const BYTE* pairs, ColorF* out, UINT64 count, UINT lumaShift,
                     UINT chromaShift) {
    for (; i < count; ++i) {
        uint32_t w;
        // memcpy reads the 4 bytes without an aligned or type-punned load. UnpackPair then selects
        // the bytes by bit position within the word.
        std::memcpy(&w, pairs + 4 * i, 4);
        yuv::DecodePair(yuv::UnpackPair(w, lumaShift, chromaShift), out + 2 * i);
    }
}

// Runs the encoding counterpart from pair `i` to `count`, writing each packed word at byte 4i.
void EncodePairsFrom(UINT64 i, const ColorF* in, BYTE* pairs, UINT64 count, UINT lumaShift,
                     UINT chromaShift) {
    for (; i < count; ++i) {
        const uint32_t w = yuv::PackPair(yuv::EncodePair(in + 2 * i), lumaShift, chromaShift);
        std::memcpy(pairs + 4 * i, &w, 4);
    }
}

} // namespace

namespace codecslots {

// The plain variant does every pair in the scalar loop.
void plain::YuvDecodePairs(const BYTE* pairs, ColorF* out, UINT64 count, UINT lumaShift,
                           UINT chromaShift) {
    DecodePairsFrom(0, pairs, out, count, lumaShift, chromaShift);
}

void plain::YuvEncodePairs(const ColorF* in, BYTE* pairs, UINT64 count, UINT lumaShift,
                           UINT chromaShift) {
    EncodePairsFrom(0, in, pairs, count, lumaShift, chromaShift);
}

#if TX_CODEC_SSE2
void sse2::YuvDecodePairs(const BYTE* pairs, ColorF* out, UINT64 count, UINT lumaShift,
                          UINT chromaShift) {
    // Returns a multiple of four, for example 4 of 7 pairs, and the scalar loop writes the
    // remaining 3.
    const UINT64 i = yuv::DecodePairsFour(pairs, out, count, lumaShift, chromaShift);
    DecodePairsFrom(i, pairs, out, count, lumaShift, chromaShift);
}

void sse2::YuvEncodePairs(const ColorF* in, BYTE* pairs, UINT64 count, UINT lumaShift,
                          UINT chromaShift) {
    const UINT64 i = yuv::EncodePairsFour(in, pairs, count, lumaShift, chromaShift);
    EncodePairsFrom(i, in, pairs, count, lumaShift, chromaShift);
}
#endif

#if TX_CODEC_AVX2
void avx2::YuvDecodePairs(const BYTE* pairs, ColorF* out, UINT64 count, UINT lumaShift,
                          UINT chromaShift) {
    UINT64 i = yuv::DecodePairsEight(pairs, out, count, lumaShift, chromaShift);
    // The four-pair loop receives pointers advanced past the first i pairs, so the count it
    // returns is added to i. For 13 pairs this gives 8, then 4, and the scalar loop does the last
    // one.
    i += yuv::DecodePairsFour(pairs + 4 * i, out + 2 * i, count - i, lumaShift, chromaShift);
    // DecodePairsFrom indexes from the unadvanced pointers, so it takes the running total i as its
    // start.
    DecodePairsFrom(i, pairs, out, count, lumaShift, chromaShift);
}

void avx2::YuvEncodePairs(const ColorF* in, BYTE* pairs, UINT64 count, UINT lumaShift,
                          UINT chromaShift) {
    // Uses the same eight-then-four-then-scalar split as decoding.
    UINT64 i = yuv::EncodePairsEight(in, pairs, count, lumaShift, chromaShift);
    i += yuv::EncodePairsFour(in + 2 * i, pairs + 4 * i, count - i, lumaShift, chromaShift);
    EncodePairsFrom(i, in, pairs, count, lumaShift, chromaShift);
}
#endif

} // namespace codecslots

} // namespace txlib
