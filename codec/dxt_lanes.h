// The lanes of the quality-level encoders: one block per lane, the same
// operations for one lane (ScalarLanes) and for eight (Avx2Lanes). The
// encoders are templates over these types, so that both paths run the same
// operations in the same order and give the same bits.
//
// Rules that keep the paths equal: no fused multiply-add (the build forbids
// contraction), Min and Max select as the comparison written beside them
// does, and conversions to integers truncate values already limited to the
// integer range. Avx2Lanes exists only where the file that includes this
// header is compiled for AVX2 (dxt_level_avx2.cpp).
#pragma once

#include <cstdint>

#if defined(__AVX2__)
#include <immintrin.h>
#endif

namespace txlib {
namespace dxtq {

struct ScalarLanes {
    static constexpr int kWidth = 1;
    using F = float;
    using I = int32_t;
    using M = bool;

    static F Set(float v) { return v; }
    static F Load(const float* p) { return *p; }
    static void Store(float* p, F v) { *p = v; }
    static F Add(F a, F b) { return a + b; }
    static F Sub(F a, F b) { return a - b; }
    static F Mul(F a, F b) { return a * b; }
    static F Div(F a, F b) { return a / b; }
    static F Min(F a, F b) { return a < b ? a : b; }
    static F Max(F a, F b) { return a > b ? a : b; }
    static M Less(F a, F b) { return a < b; }
    static M LessEqual(F a, F b) { return a <= b; }
    static M Greater(F a, F b) { return a > b; }
    static M And(M a, M b) { return a && b; }
    static M Or(M a, M b) { return a || b; }
    static M AndNot(M a, M b) { return !a && b; }
    static M True() { return true; }
    static bool Any(M m) { return m; }
    static F Select(M m, F a, F b) { return m ? a : b; }
    static I Select(M m, I a, I b) { return m ? a : b; }
    static M Select(M m, M a, M b) { return m ? a : b; }
    static M LoadMask(const int32_t* p) { return *p != 0; }

    static I SetI(int32_t v) { return v; }
    static I LoadI(const int32_t* p) { return *p; }
    static void StoreI(int32_t* p, I v) { *p = v; }
    static I AddI(I a, I b) { return a + b; }
    static I SubI(I a, I b) { return a - b; }
    static I OrI(I a, I b) { return a | b; }
    static I MinI(I a, I b) { return a < b ? a : b; }
    static I MaxI(I a, I b) { return a > b ? a : b; }
    template <int n>
    static I ShiftLeft(I a) {
        return static_cast<int32_t>(static_cast<uint32_t>(a) << n);
    }
    template <int n>
    static I ShiftRight(I a) {
        return static_cast<int32_t>(static_cast<uint32_t>(a) >> n);
    }
    static M EqualI(I a, I b) { return a == b; }
    static M LessI(I a, I b) { return a < b; }
    static F ToFloat(I a) { return static_cast<float>(a); }
    // For values inside the int32 range only.
    static I Truncate(F a) { return static_cast<int32_t>(a); }
    static I Gather(const int32_t* table, I index) { return table[index]; }
};

#if defined(__AVX2__)
struct Avx2Lanes {
    static constexpr int kWidth = 8;
    using F = __m256;
    using I = __m256i;
    using M = __m256;

    static F Set(float v) { return _mm256_set1_ps(v); }
    static F Load(const float* p) { return _mm256_loadu_ps(p); }
    static void Store(float* p, F v) { _mm256_storeu_ps(p, v); }
    static F Add(F a, F b) { return _mm256_add_ps(a, b); }
    static F Sub(F a, F b) { return _mm256_sub_ps(a, b); }
    static F Mul(F a, F b) { return _mm256_mul_ps(a, b); }
    static F Div(F a, F b) { return _mm256_div_ps(a, b); }
    // a < b ? a : b and a > b ? a : b, as the instructions select.
    static F Min(F a, F b) { return _mm256_min_ps(a, b); }
    static F Max(F a, F b) { return _mm256_max_ps(a, b); }
    static M Less(F a, F b) { return _mm256_cmp_ps(a, b, _CMP_LT_OQ); }
    static M LessEqual(F a, F b) { return _mm256_cmp_ps(a, b, _CMP_LE_OQ); }
    static M Greater(F a, F b) { return _mm256_cmp_ps(a, b, _CMP_GT_OQ); }
    static M And(M a, M b) { return _mm256_and_ps(a, b); }
    static M Or(M a, M b) { return _mm256_or_ps(a, b); }
    static M AndNot(M a, M b) { return _mm256_andnot_ps(a, b); }
    static M True() { return _mm256_castsi256_ps(_mm256_set1_epi32(-1)); }
    static bool Any(M m) { return _mm256_movemask_ps(m) != 0; }
    static F Select(M m, F a, F b) { return _mm256_blendv_ps(b, a, m); }
    static I Select(M m, I a, I b) {
        return _mm256_castps_si256(
            _mm256_blendv_ps(_mm256_castsi256_ps(b), _mm256_castsi256_ps(a), m));
    }
    static M LoadMask(const int32_t* p) {
        const I v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        return _mm256_castsi256_ps(
            _mm256_xor_si256(_mm256_cmpeq_epi32(v, _mm256_setzero_si256()), _mm256_set1_epi32(-1)));
    }

    static I SetI(int32_t v) { return _mm256_set1_epi32(v); }
    static I LoadI(const int32_t* p) {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    }
    static void StoreI(int32_t* p, I v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
    static I AddI(I a, I b) { return _mm256_add_epi32(a, b); }
    static I SubI(I a, I b) { return _mm256_sub_epi32(a, b); }
    static I OrI(I a, I b) { return _mm256_or_si256(a, b); }
    static I MinI(I a, I b) { return _mm256_min_epi32(a, b); }
    static I MaxI(I a, I b) { return _mm256_max_epi32(a, b); }
    template <int n>
    static I ShiftLeft(I a) {
        return _mm256_slli_epi32(a, n);
    }
    template <int n>
    static I ShiftRight(I a) {
        return _mm256_srli_epi32(a, n);
    }
    static M EqualI(I a, I b) { return _mm256_castsi256_ps(_mm256_cmpeq_epi32(a, b)); }
    static M LessI(I a, I b) { return _mm256_castsi256_ps(_mm256_cmpgt_epi32(b, a)); }
    static F ToFloat(I a) { return _mm256_cvtepi32_ps(a); }
    static I Truncate(F a) { return _mm256_cvttps_epi32(a); }
    static I Gather(const int32_t* table, I index) {
        return _mm256_i32gather_epi32(table, index, 4);
    }
};
#endif

} // namespace dxtq
} // namespace txlib
