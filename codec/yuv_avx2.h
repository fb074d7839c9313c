// Eight pixel pairs at a time with AVX2, for processors that have it: the
// operations of yuv_sse2.h on twice the lanes, so the bits are the same.
#pragma once

#include <immintrin.h>

#include "codec/packed_avx2.h"
#include "codec/simd_support.h"
#include "codec/yuv_pairs.h"

namespace txlib {

namespace yuv {

// Takes the byte at bit `shift` of each 32-bit lane and gives it as a float less `offset`, as
// ByteLessFour does on four lanes. For example, a chroma byte of 200 with offset 128 gives 72.0f.
TX_TARGET_AVX2 inline __m256 ByteLessEight(__m256i words, __m128i shift, int offset) {
    const __m256i n = _mm256_and_si256(_mm256_srl_epi32(words, shift), _mm256_set1_epi32(0xFF));
    return _mm256_cvtepi32_ps(_mm256_sub_epi32(n, _mm256_set1_epi32(offset)));
}

// Limits each lane to 0..1 with the same max-then-min order as Unit.
TX_TARGET_AVX2 inline __m256 UnitEight(__m256 c) {
    return _mm256_min_ps(_mm256_max_ps(c, _mm256_setzero_ps()), _mm256_set1_ps(1.0f));
}

// Decodes the largest multiple of eight of `pairs` pairs; returns its size.
TX_TARGET_AVX2 inline UINT64 DecodePairsEight(const BYTE* from, ColorF* out, UINT64 pairs,
                                              UINT lumaShift, UINT chromaShift) {
    // The luma of the pair's first pixel lies in its first 16-bit word and the second pixel's in
    // the second word, 16 bits higher. The array lets the k loop pick either one.
    const __m128i luma[2] = {_mm_cvtsi32_si128(int(lumaShift)),
                             _mm_cvtsi32_si128(int(lumaShift + 16))};
    const __m128i chroma0 = _mm_cvtsi32_si128(int(chromaShift));
    const __m128i chroma1 = _mm_cvtsi32_si128(int(chromaShift + 16));
    UINT64 i = 0;
    // Testing `pairs - i` rather than `i + 8 <= pairs` keeps the bound from wrapping. With 13
    // pairs the loop runs once and leaves 5 pairs to the caller.
    for (; pairs - i >= 8; i += 8) {
        // 32 bytes are eight 4-byte pairs, one pair per 32-bit lane.
        const __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + 4 * i));
        const __m256 u = ByteLessEight(w, chroma0, 128);
        const __m256 v = ByteLessEight(w, chroma1, 128);
        const __m256 red = _mm256_mul_ps(v, _mm256_set1_ps(kRedFromV));
        // Flipping the sign bit gives exactly -(u * kGreenFromU), as DecodePair computes it.
        const __m256 green =
            _mm256_xor_ps(_mm256_mul_ps(u, _mm256_set1_ps(kGreenFromU)), _mm256_set1_ps(-0.0f));
        const __m256 greenV = _mm256_mul_ps(v, _mm256_set1_ps(kGreenFromV));
        const __m256 blue = _mm256_mul_ps(u, _mm256_set1_ps(kBlueFromU));
        __m256 channels[2][4];
        for (int k = 0; k < 2; ++k) {
            const __m256 y = _mm256_mul_ps(ByteLessEight(w, luma[k], 16), _mm256_set1_ps(kLuma));
            channels[k][0] = UnitEight(_mm256_add_ps(y, red));
            // The sum and then the difference, in DecodePair's order, so the single-precision
            // rounding matches the plain loop.
            channels[k][1] = UnitEight(_mm256_sub_ps(_mm256_add_ps(y, green), greenV));
            channels[k][2] = UnitEight(_mm256_add_ps(y, blue));
            channels[k][3] = _mm256_set1_ps(1.0f);
            // Channels to pixels: pixel k of pairs j and j + 4 in vector j.
            packed::TransposeHalves(channels[k][0], channels[k][1], channels[k][2], channels[k][3]);
        }
        // Each pair fills 8 floats (two ColorF), so one pass writes 64 floats. Vector j holds pair
        // j in its low half and pair j + 4 in its high half. The 0x20 permute joins the low halves
        // of pixel 0 and pixel 1 for pair j at float 8j. The 0x31 permute joins the high halves
        // for pair j + 4 at float 32 + 8j.
        float* f = &out[2 * i].r;
        for (int j = 0; j < 4; ++j) {
            _mm256_storeu_ps(f + 8 * j,
                             _mm256_permute2f128_ps(channels[0][j], channels[1][j], 0x20));
            _mm256_storeu_ps(f + 32 + 8 * j,
                             _mm256_permute2f128_ps(channels[0][j], channels[1][j], 0x31));
        }
    }
    // A multiple of eight no larger than `pairs`; 0 when fewer than eight pairs are given.
    return i;
}

// Level on eight lanes, including its final 0..255 limit. The compare mask turns NaN into 0.
// Truncation toward zero is moved down by one where it lies above v (the all-ones mask adds -1).
// For example, a sum of -3.7 gives v = -3.2, which truncates to -3; -3 is above -3.2, so the
// result is -4, and with offset 128 the byte is 124.
TX_TARGET_AVX2 inline __m256i LevelEight(__m256 sum, int offset) {
    __m256 v = _mm256_add_ps(sum, _mm256_set1_ps(0.5f));
    v = _mm256_and_ps(v, _mm256_cmp_ps(v, v, _CMP_EQ_OQ));
    v = _mm256_min_ps(_mm256_max_ps(v, _mm256_set1_ps(-1024.0f)), _mm256_set1_ps(1024.0f));
    __m256i n = _mm256_cvttps_epi32(v);
    n = _mm256_add_epi32(n,
                         _mm256_castps_si256(_mm256_cmp_ps(_mm256_cvtepi32_ps(n), v, _CMP_GT_OQ)));
    n = _mm256_add_epi32(n, _mm256_set1_epi32(offset));
    return _mm256_min_epi32(_mm256_max_epi32(n, _mm256_setzero_si256()), _mm256_set1_epi32(255));
}

// Pixels p[0] and p[8], one per half.
TX_TARGET_AVX2 inline __m256 PixelsEightApart(const ColorF* p) {
    // p[8] is four pairs after p[0]. Loading this way puts pairs 0..3 in the low half and pairs
    // 4..7 in the high half after the transpose, so lane l holds pair i + l, the order in which
    // the words are stored.
    return _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(&p[0].r)),
                                _mm_loadu_ps(&p[8].r), 1);
}

// Computes (red + green) + blue in LumaSum's order.
TX_TARGET_AVX2 inline __m256 LumaEight(const __m256* c) {
    const __m256 redGreen = _mm256_add_ps(_mm256_mul_ps(_mm256_set1_ps(kYRed), c[0]),
                                          _mm256_mul_ps(_mm256_set1_ps(kYGreen), c[1]));
    return _mm256_add_ps(redGreen, _mm256_mul_ps(_mm256_set1_ps(kYBlue), c[2]));
}

// Encodes the largest multiple of eight of `pairs` pairs; returns its size.
TX_TARGET_AVX2 inline UINT64 EncodePairsEight(const ColorF* in, BYTE* to, UINT64 pairs,
                                              UINT lumaShift, UINT chromaShift) {
    const __m128i luma0 = _mm_cvtsi32_si128(int(lumaShift));
    const __m128i luma1 = _mm_cvtsi32_si128(int(lumaShift + 16));
    const __m128i chroma0 = _mm_cvtsi32_si128(int(chromaShift));
    const __m128i chroma1 = _mm_cvtsi32_si128(int(chromaShift + 16));
    UINT64 i = 0;
    for (; pairs - i >= 8; i += 8) {
        // Pixel k of pairs j and j + 4 side by side, then one channel of the
        // eight pairs per vector.
        const ColorF* p = in + 2 * i;
        __m256 first[4], second[4];
        for (int j = 0; j < 4; ++j) {
            first[j] = PixelsEightApart(p + 2 * j);
            second[j] = PixelsEightApart(p + 2 * j + 1);
        }
        packed::TransposeHalves(first[0], first[1], first[2], first[3]);
        packed::TransposeHalves(second[0], second[1], second[2], second[3]);
        // U and V come from each pair's first pixel alone, with the same subtraction order as
        // EncodePair.
        const __m256 uSum =
            _mm256_sub_ps(_mm256_sub_ps(_mm256_mul_ps(_mm256_set1_ps(kUBlue), first[2]),
                                        _mm256_mul_ps(_mm256_set1_ps(kUGreen), first[1])),
                          _mm256_mul_ps(_mm256_set1_ps(kURed), first[0]));
        const __m256 vSum =
            _mm256_sub_ps(_mm256_sub_ps(_mm256_mul_ps(_mm256_set1_ps(kVRed), first[0]),
                                        _mm256_mul_ps(_mm256_set1_ps(kVGreen), first[1])),
                          _mm256_mul_ps(_mm256_set1_ps(kVBlue), first[2]));
        // Each byte is already limited to 0..255, so the four shifted bytes cannot overlap when
        // they are ORed into one word.
        __m256i w = _mm256_sll_epi32(LevelEight(LumaEight(first), 16), luma0);
        w = _mm256_or_si256(w, _mm256_sll_epi32(LevelEight(uSum, 128), chroma0));
        w = _mm256_or_si256(w, _mm256_sll_epi32(LevelEight(LumaEight(second), 16), luma1));
        w = _mm256_or_si256(w, _mm256_sll_epi32(LevelEight(vSum, 128), chroma1));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + 4 * i), w);
    }
    return i;
}

} // namespace yuv

} // namespace txlib
