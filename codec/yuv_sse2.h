// Four pixel pairs at a time with SSE2: each lane does the operations of
// yuv_pairs.h for one pair, in the same order, so the bits are the same.
#pragma once

#include <emmintrin.h>

#include "codec/yuv_pairs.h"

namespace txlib {

namespace yuv {

// The byte at `shift` of every 32-bit lane, as a float less `offset`.
inline __m128 ByteLessFour(__m128i words, __m128i shift, int offset) {
    const __m128i n = _mm_and_si128(_mm_srl_epi32(words, shift), _mm_set1_epi32(0xFF));
    return _mm_cvtepi32_ps(_mm_sub_epi32(n, _mm_set1_epi32(offset)));
}

inline __m128 UnitFour(__m128 c) {
    return _mm_min_ps(_mm_max_ps(c, _mm_setzero_ps()), _mm_set1_ps(1.0f));
}

// Decodes the largest multiple of four of `pairs` pairs; returns its size.
inline UINT64 DecodePairsFour(const BYTE* from, ColorF* out, UINT64 pairs, UINT lumaShift,
                              UINT chromaShift) {
    const __m128i luma0 = _mm_cvtsi32_si128(int(lumaShift));
    const __m128i luma1 = _mm_cvtsi32_si128(int(lumaShift + 16));
    const __m128i chroma0 = _mm_cvtsi32_si128(int(chromaShift));
    const __m128i chroma1 = _mm_cvtsi32_si128(int(chromaShift + 16));
    UINT64 i = 0;
    for (; pairs - i >= 4; i += 4) {
        const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 4 * i));
        const __m128 u = ByteLessFour(w, chroma0, 128);
        const __m128 v = ByteLessFour(w, chroma1, 128);
        const __m128 red = _mm_mul_ps(v, _mm_set1_ps(kRedFromV));
        const __m128 green =
            _mm_xor_ps(_mm_mul_ps(u, _mm_set1_ps(kGreenFromU)), _mm_set1_ps(-0.0f));
        const __m128 greenV = _mm_mul_ps(v, _mm_set1_ps(kGreenFromV));
        const __m128 blue = _mm_mul_ps(u, _mm_set1_ps(kBlueFromU));
        __m128 channels[2][4];
        for (int k = 0; k < 2; ++k) {
            const __m128 y =
                _mm_mul_ps(ByteLessFour(w, k == 0 ? luma0 : luma1, 16), _mm_set1_ps(kLuma));
            channels[k][0] = UnitFour(_mm_add_ps(y, red));
            channels[k][1] = UnitFour(_mm_sub_ps(_mm_add_ps(y, green), greenV));
            channels[k][2] = UnitFour(_mm_add_ps(y, blue));
            channels[k][3] = _mm_set1_ps(1.0f);
            _MM_TRANSPOSE4_PS(channels[k][0], channels[k][1], channels[k][2], channels[k][3]);
        }
        // After the transposes channels[k][j] is pixel k of pair j.
        float* f = &out[2 * i].r;
        for (int j = 0; j < 4; ++j) {
            _mm_storeu_ps(f + 8 * j, channels[0][j]);
            _mm_storeu_ps(f + 8 * j + 4, channels[1][j]);
        }
    }
    return i;
}

// offset + floor(sum + 0.5) limited to 0..255, as Level does: NaN taken as 0,
// the sum limited to +-1024, the floor as the truncation less one where it
// lies above. The saturating packs of the caller do the last limit.
inline __m128i LevelFour(__m128 sum, int offset) {
    __m128 v = _mm_add_ps(sum, _mm_set1_ps(0.5f));
    v = _mm_and_ps(v, _mm_cmpeq_ps(v, v));
    v = _mm_min_ps(_mm_max_ps(v, _mm_set1_ps(-1024.0f)), _mm_set1_ps(1024.0f));
    __m128i n = _mm_cvttps_epi32(v);
    n = _mm_add_epi32(n, _mm_castps_si128(_mm_cmpgt_ps(_mm_cvtepi32_ps(n), v)));
    return _mm_add_epi32(n, _mm_set1_epi32(offset));
}

// Limits 32-bit lanes to 0..255 (they lie well within 16 bits).
inline __m128i ToByteFour(__m128i n) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i words = _mm_packs_epi32(n, n);
    return _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_packus_epi16(words, words), zero), zero);
}

// Encodes the largest multiple of four of `pairs` pairs; returns its size.
inline UINT64 EncodePairsFour(const ColorF* in, BYTE* to, UINT64 pairs, UINT lumaShift,
                              UINT chromaShift) {
    const __m128i luma0 = _mm_cvtsi32_si128(int(lumaShift));
    const __m128i luma1 = _mm_cvtsi32_si128(int(lumaShift + 16));
    const __m128i chroma0 = _mm_cvtsi32_si128(int(chromaShift));
    const __m128i chroma1 = _mm_cvtsi32_si128(int(chromaShift + 16));
    UINT64 i = 0;
    for (; pairs - i >= 4; i += 4) {
        const float* f = &in[2 * i].r;
        // The first and the second pixels of the four pairs, one channel per
        // vector.
        __m128 first[4], second[4];
        for (int j = 0; j < 4; ++j) {
            first[j] = _mm_loadu_ps(f + 8 * j);
            second[j] = _mm_loadu_ps(f + 8 * j + 4);
        }
        _MM_TRANSPOSE4_PS(first[0], first[1], first[2], first[3]);
        _MM_TRANSPOSE4_PS(second[0], second[1], second[2], second[3]);
        auto luma = [](const __m128* c) {
            const __m128 redGreen = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(kYRed), c[0]),
                                               _mm_mul_ps(_mm_set1_ps(kYGreen), c[1]));
            return _mm_add_ps(redGreen, _mm_mul_ps(_mm_set1_ps(kYBlue), c[2]));
        };
        const __m128 uSum = _mm_sub_ps(_mm_sub_ps(_mm_mul_ps(_mm_set1_ps(kUBlue), first[2]),
                                                  _mm_mul_ps(_mm_set1_ps(kUGreen), first[1])),
                                       _mm_mul_ps(_mm_set1_ps(kURed), first[0]));
        const __m128 vSum = _mm_sub_ps(_mm_sub_ps(_mm_mul_ps(_mm_set1_ps(kVRed), first[0]),
                                                  _mm_mul_ps(_mm_set1_ps(kVGreen), first[1])),
                                       _mm_mul_ps(_mm_set1_ps(kVBlue), first[2]));
        __m128i w = _mm_sll_epi32(ToByteFour(LevelFour(luma(first), 16)), luma0);
        w = _mm_or_si128(w, _mm_sll_epi32(ToByteFour(LevelFour(uSum, 128)), chroma0));
        w = _mm_or_si128(w, _mm_sll_epi32(ToByteFour(LevelFour(luma(second), 16)), luma1));
        w = _mm_or_si128(w, _mm_sll_epi32(ToByteFour(LevelFour(vSum, 128)), chroma1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 4 * i), w);
    }
    return i;
}

} // namespace yuv

} // namespace txlib
