// Four pixels at a time with SSE2, one channel per vector: the four channels
// of four pixels are transposed on the way in and out, so that each field
// costs exactly the scalar operations (one multiply on decode; multiply, add,
// limit and truncate on encode) and gives the same bits. Pixels of more than
// four bytes are held as two 32-bit words per pixel, the low and the high one
// (packed::HasVectorPath: no field crosses from one to the other).
#pragma once

#include <emmintrin.h>

#include <cstring>

#include "codec/packed_layout.h"

namespace txlib {

namespace packed {

// Four pixels as four 32-bit lanes.
template <UINT Bytes>
inline __m128i LoadFour(const BYTE* p) {
    const __m128i zero = _mm_setzero_si128();
    if constexpr (Bytes == 1) {
        int32_t w;
        std::memcpy(&w, p, 4);
        return _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(w), zero), zero);
    } else if constexpr (Bytes == 2) {
        return _mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), zero);
    } else if constexpr (Bytes == 3) {
        return _mm_setr_epi32(
            static_cast<int>(LoadPixel<3>(p)), static_cast<int>(LoadPixel<3>(p + 3)),
            static_cast<int>(LoadPixel<3>(p + 6)), static_cast<int>(LoadPixel<3>(p + 9)));
    } else {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    }
}

// Stores four pixels from four 32-bit lanes whose values fit the pixel size.
template <UINT Bytes>
inline void StoreFour(BYTE* p, __m128i v) {
    if constexpr (Bytes == 1) {
        const __m128i words = _mm_packs_epi32(v, v); // values below 256: no saturation
        const int32_t w = _mm_cvtsi128_si32(_mm_packus_epi16(words, words));
        std::memcpy(p, &w, 4);
    } else if constexpr (Bytes == 2) {
        // Sign-extend the low halves so that the signed pack keeps them as
        // they are.
        const __m128i low = _mm_srai_epi32(_mm_slli_epi32(v, 16), 16);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_packs_epi32(low, low));
    } else if constexpr (Bytes == 3) {
        alignas(16) DWORD lanes[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(lanes), v);
        for (int i = 0; i < 4; ++i)
            StorePixel<3>(p + 3 * i, lanes[i]);
    } else {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
    }
}

inline int32_t Load16(const BYTE* p) {
    uint16_t w;
    std::memcpy(&w, p, 2);
    return w;
}
inline int32_t Load32(const BYTE* p) {
    int32_t w;
    std::memcpy(&w, p, 4);
    return w;
}

// Four pixels as 32-bit lanes: their low words, and for pixels of more than
// four bytes their high words (zero otherwise).
struct FourWords {
    __m128i low;
    __m128i high;
};

template <UINT Bytes>
inline FourWords LoadFourWords(const BYTE* p) {
    if constexpr (Bytes <= 4) {
        return {LoadFour<Bytes>(p), _mm_setzero_si128()};
    } else if constexpr (Bytes == 8) {
        // Pixels 0 and 1, then 2 and 3: the even words are the low ones.
        const __m128 a = _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
        const __m128 b =
            _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16)));
        return {_mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0))),
                _mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)))};
    } else {
        static_assert(Bytes == 6, "pixels of 1 to 4, 6 or 8 bytes");
        return {_mm_setr_epi32(Load32(p), Load32(p + 6), Load32(p + 12), Load32(p + 18)),
                _mm_setr_epi32(Load16(p + 4), Load16(p + 10), Load16(p + 16), Load16(p + 22))};
    }
}

template <UINT Bytes>
inline void StoreFourWords(BYTE* p, const FourWords& v) {
    if constexpr (Bytes <= 4) {
        StoreFour<Bytes>(p, v.low);
    } else if constexpr (Bytes == 8) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_unpacklo_epi32(v.low, v.high));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 16), _mm_unpackhi_epi32(v.low, v.high));
    } else {
        alignas(16) DWORD low[4], high[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(low), v.low);
        _mm_store_si128(reinterpret_cast<__m128i*>(high), v.high);
        for (int i = 0; i < 4; ++i) {
            std::memcpy(p + 6 * i, &low[i], 4);
            std::memcpy(p + 6 * i + 4, &high[i], 2);
        }
    }
}

// The word that holds a field at bit Shift of the pixel.
template <UINT Shift>
inline __m128i WordOf(const FourWords& v) {
    return Shift >= 32 ? v.high : v.low;
}

template <UINT Shift, UINT Bits, FieldKind Kind>
inline __m128 DecodeFieldFour(const FourWords& words) {
    constexpr UINT kShift = Shift % 32;
    constexpr float factor = DecodeFactor(Kind, Bits);
    const __m128i v = WordOf<Shift>(words);
    __m128i n;
    if constexpr (Kind == FieldKind::Signed) {
        // The field's top bit to bit 31, then back with the sign.
        n = _mm_srai_epi32(_mm_slli_epi32(v, 32 - kShift - Bits), 32 - Bits);
    } else {
        n = _mm_and_si128(_mm_srli_epi32(v, kShift), _mm_set1_epi32(int((1u << Bits) - 1u)));
    }
    return _mm_mul_ps(_mm_cvtepi32_ps(n), _mm_set1_ps(factor));
}

template <class Layout>
inline void DecodeFour(const BYTE* p, ColorF* out) {
    static constexpr const PixelLayout& L = Layout::value;
    const FourWords v = LoadFourWords<L.bytesPerPixel>(p);
    __m128 r = _mm_set1_ps(L.missing.r);
    __m128 g = _mm_set1_ps(L.missing.g);
    __m128 b = _mm_set1_ps(L.missing.b);
    __m128 a = _mm_set1_ps(L.missing.a);
    if constexpr (L.luminance.bits != 0) {
        const __m128 l = DecodeFieldFour<TX_PACKED_FIELD(L, luminance)>(v);
        if constexpr (LuminanceIsAlpha(L)) {
            a = l;
        } else {
            r = g = b = l;
        }
    }
    if constexpr (L.red.bits != 0) r = DecodeFieldFour<TX_PACKED_FIELD(L, red)>(v);
    if constexpr (L.green.bits != 0) g = DecodeFieldFour<TX_PACKED_FIELD(L, green)>(v);
    if constexpr (L.blue.bits != 0) b = DecodeFieldFour<TX_PACKED_FIELD(L, blue)>(v);
    if constexpr (L.alpha.bits != 0) a = DecodeFieldFour<TX_PACKED_FIELD(L, alpha)>(v);
    _MM_TRANSPOSE4_PS(r, g, b, a);
    float* f = &out->r;
    _mm_storeu_ps(f, r);
    _mm_storeu_ps(f + 4, g);
    _mm_storeu_ps(f + 8, b);
    _mm_storeu_ps(f + 12, a);
}

// The vector forms of QuantiseUnorm and QuantiseSnorm: _mm_max_ps(v, low)
// is v > low ? v : low and _mm_min_ps(v, high) is v < high ? v : high, NaN
// included; the mask of v == v keeps every value but NaN, which becomes 0.
// Stores the field into its word of `out`.
template <UINT Shift, UINT Bits, FieldKind Kind>
inline void EncodeFieldFour(__m128 c, __m128 t, FourWords& out) {
    constexpr UINT kShift = Shift % 32;
    constexpr float scale = EncodeScale(Kind, Bits);
    __m128i& word = Shift >= 32 ? out.high : out.low;
    __m128 v = _mm_add_ps(_mm_mul_ps(c, _mm_set1_ps(scale)), t);
    if constexpr (Kind == FieldKind::Signed) {
        v = _mm_and_ps(v, _mm_cmpeq_ps(v, v)); // NaN to 0
        v = _mm_min_ps(_mm_max_ps(v, _mm_set1_ps(-scale)), _mm_set1_ps(scale - 1.0f));
        const __m128i n =
            _mm_and_si128(_mm_cvttps_epi32(v), _mm_set1_epi32(int((1u << Bits) - 1u)));
        word = _mm_or_si128(word, _mm_slli_epi32(n, kShift));
    } else {
        v = _mm_min_ps(_mm_max_ps(v, _mm_setzero_ps()), _mm_set1_ps(scale));
        word = _mm_or_si128(word, _mm_slli_epi32(_mm_cvttps_epi32(v), kShift));
    }
}

template <class Layout>
inline void EncodeFour(const ColorF* in, __m128 t, BYTE* p) {
    static constexpr const PixelLayout& L = Layout::value;
    const float* f = &in->r;
    __m128 r = _mm_loadu_ps(f);
    __m128 g = _mm_loadu_ps(f + 4);
    __m128 b = _mm_loadu_ps(f + 8);
    __m128 a = _mm_loadu_ps(f + 12);
    _MM_TRANSPOSE4_PS(r, g, b, a);
    FourWords v = {_mm_setzero_si128(), _mm_setzero_si128()};
    if constexpr (L.luminance.bits != 0) {
        __m128 lum = a;
        if constexpr (!LuminanceIsAlpha(L)) {
            const __m128 redGreen = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(kLuminanceRed), r),
                                               _mm_mul_ps(_mm_set1_ps(kLuminanceGreen), g));
            lum = _mm_add_ps(redGreen, _mm_mul_ps(_mm_set1_ps(kLuminanceBlue), b));
        }
        EncodeFieldFour<TX_PACKED_FIELD(L, luminance)>(lum, t, v);
    }
    if constexpr (L.red.bits != 0) EncodeFieldFour<TX_PACKED_FIELD(L, red)>(r, t, v);
    if constexpr (L.green.bits != 0) EncodeFieldFour<TX_PACKED_FIELD(L, green)>(g, t, v);
    if constexpr (L.blue.bits != 0) EncodeFieldFour<TX_PACKED_FIELD(L, blue)>(b, t, v);
    if constexpr (L.alpha.bits != 0) EncodeFieldFour<TX_PACKED_FIELD(L, alpha)>(a, t, v);
    StoreFourWords<L.bytesPerPixel>(p, v);
}

} // namespace packed

} // namespace txlib
