// BC7 blocks side by side into four rows of A8R8G8B8 words, the variants of
// the codecs' slot table. Plain: block after block, each by its mode's
// scalar decoder. AVX2: the blocks of a run sorted by mode first, so that
// each mode's blocks are decoded in one loop (the modes of a picture change
// from block to block, and a jump mispredicted per block costs more than a
// block's arithmetic), and every block's 16 pixels interpolated at once:
// for each pixel and channel its subset's two endpoints and its index's
// weight, 64 (64 - w) * e0 + w * e1 sums in 16-bit lanes, the palette never
// built. Both give the bits of DecodeBc7Rows.
#include <cstring>
#include <utility>

#include "codec/bc7_modes.h"
#include "codec/bc_blocks.h"
#include "codec/codec_slots.h"
#include "codec/simd_support.h"
#include "format/compile_checks.h"
#if TX_CODEC_AVX2
#include <immintrin.h>
#endif

namespace txlib {

namespace codecslots {

void plain::Bc7DecodeBlocks(const BYTE* blocks, UINT64 count, BYTE* out, size_t pitch,
                            uint32_t keep) {
    for (UINT64 b = 0; b < count; ++b)
        DecodeBc7Rows(blocks + 16 * b, out + 16 * b, pitch, keep);
}

} // namespace codecslots

#if TX_CODEC_AVX2
namespace {

// 16 fields of kBits bits (2, 3 or 4) packed from bit 0, each moved into a
// nibble of its own (field i in nibble i).
template <unsigned kBits>
inline uint64_t ToNibbles(uint64_t x) {
    if constexpr (kBits == 2) {
        x &= 0xFFFFFFFF;
        x = (x | (x << 16)) & 0x0000FFFF0000FFFFull;
        x = (x | (x << 8)) & 0x00FF00FF00FF00FFull;
        x = (x | (x << 4)) & 0x0F0F0F0F0F0F0F0Full;
        x = (x | (x << 2)) & 0x3333333333333333ull;
    } else if constexpr (kBits == 3) {
        x = (x & 0xFFFFFF) | ((x & 0xFFFFFF000000ull) << 8);
        x = (x & 0x00000FFF00000FFFull) | ((x & 0x00FFF00000FFF000ull) << 4);
        x = (x & 0x003F003F003F003Full) | ((x & 0x0FC00FC00FC00FC0ull) << 2);
        x = (x & 0x0707070707070707ull) | ((x & 0x3838383838383838ull) << 1);
    }
    return x;
}

// Nibble i of `x` as byte i.
TX_TARGET_AVX2 inline __m128i NibbleBytes(uint64_t x) {
    const __m128i v = _mm_cvtsi64_si128(static_cast<long long>(x));
    const __m128i low = _mm_set1_epi8(0x0F);
    return _mm_unpacklo_epi8(_mm_and_si128(v, low), _mm_and_si128(_mm_srli_epi16(v, 4), low));
}

// An endpoint as stored, in the bytes of its A8R8G8B8 word, with its P-bit
// as a low bit below every channel it widens (alpha is left 0 in the modes
// without it, and filled after widening).
template <unsigned M>
inline uint32_t StoredWord(const unsigned* e, unsigned pbit) {
    constexpr bc7::Mode mode = bc7::kModes[M];
    constexpr bool kP = mode.endpointPBits || mode.sharedPBits;
    const uint32_t word = e[2] | e[1] << 8 | e[0] << 16 | (mode.alphaBits ? e[3] << 24 : 0);
    if constexpr (!kP) return word;
    return word << 1 | pbit * (mode.alphaBits ? 0x01010101u : 0x00010101u);
}

// Bytes of `bits` bits widened to 8 by repeating their top bits.
template <unsigned kBits>
TX_TARGET_AVX2 inline __m256i ExpandBytes(__m256i v) {
    if constexpr (kBits == 8) return v;
    const __m256i x = _mm256_slli_epi16(v, 8 - kBits);
    return _mm256_or_si256(
        x, _mm256_and_si256(_mm256_srli_epi16(x, kBits), _mm256_set1_epi8(char(0xFF >> kBits))));
}

TX_TARGET_AVX2 inline __m256i WeightTable(unsigned bits) {
    alignas(16) BYTE table[16] = {};
    std::memcpy(table, IndexWeights(bits), size_t(1) << bits);
    return _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(table)));
}

// The weights by index width (2, 3, 4), the per-pixel byte swaps of the
// rotations (alpha exchanged with red, green, blue), and for each partition
// of two and of three subsets the shuffle that gives every byte of eight
// pixels (two rows) its subset's endpoint byte: 4 * subset + channel.
struct Constants {
    __m256i weights[5];
    __m256i rotations[4];
    __m256i twoSubsets[64][2];
    __m256i threeSubsets[64][2];
};

TX_TARGET_AVX2 inline __m256i SubsetControl(unsigned subsets, unsigned partition,
                                            unsigned half) {
    alignas(32) BYTE control[32];
    for (unsigned i = 0; i < 32; ++i)
        control[i] = BYTE(4 * SubsetOf(subsets, partition, 8 * half + i / 4) + i % 4);
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(control));
}

TX_TARGET_AVX2 Constants MakeConstants() {
    Constants k;
    for (unsigned bits = 2; bits <= 4; ++bits)
        k.weights[bits] = WeightTable(bits);
    k.weights[0] = k.weights[1] = _mm256_setzero_si256(); // no such widths
    const BYTE swaps[4][4] = {{0, 1, 2, 3}, {0, 1, 3, 2}, {0, 3, 2, 1}, {3, 1, 2, 0}};
    for (unsigned r = 0; r < 4; ++r) {
        alignas(32) BYTE control[32];
        for (unsigned i = 0; i < 32; ++i)
            control[i] = BYTE((i & 12) + swaps[r][i & 3]);
        k.rotations[r] = _mm256_load_si256(reinterpret_cast<const __m256i*>(control));
    }
    for (unsigned p = 0; p < 64; ++p)
        for (unsigned half = 0; half < 2; ++half) {
            k.twoSubsets[p][half] = SubsetControl(2, p, half);
            k.threeSubsets[p][half] = SubsetControl(3, p, half);
        }
    return k;
}

// Eight pixels (two rows) from their subsets' endpoints and their weights:
// `subsetControl` picks each byte's endpoint bytes from `e0` and `e1`, and
// `weights` holds a weight per byte.
TX_TARGET_AVX2 inline __m256i Interpolate8(__m256i e0, __m256i e1, __m256i subsetControl,
                                           __m256i weights) {
    const __m256i a = _mm256_shuffle_epi8(e0, subsetControl);
    const __m256i b = _mm256_shuffle_epi8(e1, subsetControl);
    const __m256i rest = _mm256_sub_epi8(_mm256_set1_epi8(64), weights);
    const __m256i low = _mm256_maddubs_epi16(_mm256_unpacklo_epi8(a, b),
                                             _mm256_unpacklo_epi8(rest, weights));
    const __m256i high = _mm256_maddubs_epi16(_mm256_unpackhi_epi8(a, b),
                                              _mm256_unpackhi_epi8(rest, weights));
    // (x + 32) >> 6 as a rounded high product: ((x * 512 >> 14) + 1) >> 1.
    const __m256i scale = _mm256_set1_epi16(512);
    return _mm256_packus_epi16(_mm256_mulhrs_epi16(low, scale), _mm256_mulhrs_epi16(high, scale));
}

template <unsigned M>
TX_TARGET_AVX2 inline void DecodeBlock(const BYTE* block, BYTE* out, size_t pitch, __m256i keep,
                                       const Constants& k) {
    using F = bc7::Fields<M>;
    constexpr bc7::Mode mode = F::kMode;
    const F f = bc7::ReadFields<M>(bc7::LoadBlock(block));

    // The endpoints widened all at once: each subset's first endpoint in
    // the low half, its second in the high half, then either half in both.
    constexpr unsigned kP = (mode.endpointPBits || mode.sharedPBits) ? 1 : 0;
    uint32_t words[2][4] = {};
TX_UNROLL(4)
    for (unsigned s = 0; s < mode.subsets; ++s) {
        words[0][s] = StoredWord<M>(f.endpoints[2 * s], f.pbits[2 * s]);
        words[1][s] = StoredWord<M>(f.endpoints[2 * s + 1], f.pbits[2 * s + 1]);
    }
    const __m256i alphaBytes = _mm256_set1_epi32(int(0xFF000000u));
    const __m256i stored =
        _mm256_setr_epi32(int(words[0][0]), int(words[0][1]), int(words[0][2]), 0,
                          int(words[1][0]), int(words[1][1]), int(words[1][2]), 0);
    __m256i endpoints = ExpandBytes<mode.colorBits + kP>(stored);
    if constexpr (mode.alphaBits == 0)
        endpoints = _mm256_or_si256(endpoints, alphaBytes);
    else if constexpr (mode.alphaBits != mode.colorBits)
        endpoints = _mm256_blendv_epi8(endpoints, ExpandBytes<mode.alphaBits + kP>(stored),
                                       alphaBytes);
    const __m256i e0 = _mm256_permute4x64_epi64(endpoints, 0x44);
    const __m256i e1 = _mm256_permute4x64_epi64(endpoints, 0xEE);

    // Each byte's endpoint byte, by the pixel's subset.
    const __m256i* subsetControls = nullptr;
    if constexpr (mode.subsets == 2)
        subsetControls = k.twoSubsets[f.partition];
    else if constexpr (mode.subsets == 3)
        subsetControls = k.threeSubsets[f.partition];

    // Colour and alpha weight per pixel; mode 4's selection bit swaps the
    // index sets.
    __m256i colorWeights = _mm256_shuffle_epi8(
        k.weights[mode.indexBits],
        _mm256_broadcastsi128_si256(NibbleBytes(ToNibbles<mode.indexBits>(f.first))));
    __m256i alphaWeights = colorWeights;
    if constexpr (mode.secondIndexBits != 0) {
        alphaWeights = _mm256_shuffle_epi8(
            k.weights[mode.secondIndexBits],
            _mm256_broadcastsi128_si256(NibbleBytes(ToNibbles<mode.secondIndexBits>(f.second))));
        if (f.selection) std::swap(colorWeights, alphaWeights);
    }

    const __m256i channel = _mm256_set1_epi32(0x03020100);
TX_UNROLL(2)
    for (unsigned half = 0; half < 2; ++half) {
        // Pixel 8 * half + j's byte 4 * j + c: its pixel number.
        const __m256i spread = _mm256_add_epi8(
            _mm256_setr_epi8(0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5,
                             5, 6, 6, 6, 6, 7, 7, 7, 7),
            _mm256_set1_epi8(char(8 * half)));
        const __m256i subsetControl = mode.subsets == 1 ? channel : subsetControls[half];
        __m256i weights = _mm256_shuffle_epi8(colorWeights, spread);
        if constexpr (mode.secondIndexBits != 0)
            weights =
                _mm256_blendv_epi8(weights, _mm256_shuffle_epi8(alphaWeights, spread), alphaBytes);
        __m256i pixels = Interpolate8(e0, e1, subsetControl, weights);
        if constexpr (mode.rotationBits != 0)
            pixels = _mm256_shuffle_epi8(pixels, k.rotations[f.rotation]);
        pixels = _mm256_and_si256(pixels, keep);
        BYTE* row = out + 2 * half * pitch;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row), _mm256_castsi256_si128(pixels));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + pitch),
                         _mm256_extracti128_si256(pixels, 1));
    }
}

template <unsigned M>
TX_TARGET_AVX2 void DecodeList(const BYTE* blocks, const BYTE* list, unsigned size, BYTE* out,
                               size_t pitch, __m256i keep, const Constants& k) {
    for (unsigned i = 0; i < size; ++i)
        DecodeBlock<M>(blocks + 16 * size_t(list[i]), out + 16 * size_t(list[i]), pitch, keep, k);
}

} // namespace

namespace codecslots {

TX_TARGET_AVX2 void avx2::Bc7DecodeBlocks(const BYTE* blocks, UINT64 count, BYTE* out,
                                          size_t pitch, uint32_t keep) {
    static const Constants k = MakeConstants();
    const __m256i keepWords = _mm256_set1_epi32(int(keep));
    constexpr unsigned kRun = 256;
    for (UINT64 start = 0; start < count; start += kRun) {
        const unsigned n = unsigned(count - start < kRun ? count - start : kRun);
        const BYTE* run = blocks + 16 * start;
        BYTE* runOut = out + 16 * start;
        // Block numbers by mode; 8 for a first byte of 0, which names none.
        BYTE lists[9][kRun];
        unsigned sizes[9] = {};
        for (unsigned i = 0; i < n; ++i) {
            const unsigned m = unsigned(__builtin_ctz(run[16 * i] | 0x100u));
            lists[m][sizes[m]++] = BYTE(i);
        }
        DecodeList<0>(run, lists[0], sizes[0], runOut, pitch, keepWords, k);
        DecodeList<1>(run, lists[1], sizes[1], runOut, pitch, keepWords, k);
        DecodeList<2>(run, lists[2], sizes[2], runOut, pitch, keepWords, k);
        DecodeList<3>(run, lists[3], sizes[3], runOut, pitch, keepWords, k);
        DecodeList<4>(run, lists[4], sizes[4], runOut, pitch, keepWords, k);
        DecodeList<5>(run, lists[5], sizes[5], runOut, pitch, keepWords, k);
        DecodeList<6>(run, lists[6], sizes[6], runOut, pitch, keepWords, k);
        DecodeList<7>(run, lists[7], sizes[7], runOut, pitch, keepWords, k);
        // Transparent black.
        for (unsigned i = 0; i < sizes[8]; ++i)
            for (unsigned r = 0; r < 4; ++r)
                std::memset(runOut + 16 * size_t(lists[8][i]) + r * pitch, 0, 16);
    }
}

} // namespace codecslots
#endif

} // namespace txlib
