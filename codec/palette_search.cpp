// The cell lists and the colour cache of the palette search
// (codec/palette_search.h says why they give the full search's entry).
#include "codec/palette_search.h"

#include <algorithm>
#include <cfloat>
#include <cstring>
#include <new>

#include "codec/codec_slots.h"
#include "codec/simd_support.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if TX_CODEC_AVX2
#include <immintrin.h>
#endif

namespace txlib {

namespace {

// Relative room above the bound for the rounding of single-precision
// distances (a few units in the last place, 1e-7 each, in any rounding
// mode), and absolute room for distances in the subnormal range.
constexpr float kRelativeMargin = 1e-4f;
constexpr float kAbsoluteMargin = 1e-30f;

// Blocks of this many pixels or more get the large cache of colours.
constexpr UINT64 kPixelsForLargeCache = UINT64(1) << 18;
constexpr size_t kSmallCache = 4096;
constexpr size_t kLargeCache = 16384;

uint32_t Bits(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// What fills a list up to whole vectors: a colour whose distance to any
// pixel in range overflows to infinity (or to the largest float when
// rounding toward zero), which is never below the starting distance.
constexpr float kNowhere = 1e30f;

// The entry a scan keeps when its lanes disagree: the smallest distance,
// then the lowest index.
BYTE MergeLanes(const float* distance, const int32_t* index, int lanes) {
    int best = 0;
    for (int lane = 1; lane < lanes; ++lane) {
        if (distance[lane] < distance[best] ||
            (distance[lane] == distance[best] && index[lane] < index[best]))
            best = lane;
    }
    return static_cast<BYTE>(index[best]);
}

// The full search's arithmetic over a cell's list, which is in index order;
// each lane keeps the first of its nearest candidates, as the sequential
// search would, and the lanes are merged by distance and index.
template <bool WithAlpha>
BYTE ScanPlain(const float* list, uint32_t length, const ColorF& c) {
    const float* r = list;
    const float* g = r + length;
    const float* b = g + length;
    const float* a = b + length;
    const float* index = a + length;
    int32_t best = 0;
    float bestDistance = FLT_MAX;
    for (uint32_t k = 0; k < length; ++k) {
        const float dr = c.r - r[k];
        const float dg = c.g - g[k];
        const float db = c.b - b[k];
        float d = dr * dr + dg * dg;
        d = d + db * db;
        if constexpr (WithAlpha) {
            const float da = c.a - a[k];
            d = d + da * da;
        }
        if (d < bestDistance) {
            std::memcpy(&best, index + k, sizeof best);
            bestDistance = d;
        }
    }
    return static_cast<BYTE>(best);
}

#if defined(__SSE2__)
template <bool WithAlpha>
BYTE ScanSse2(const float* list, uint32_t length, const ColorF& c) {
    const float* r = list;
    const float* g = r + length;
    const float* b = g + length;
    const float* a = b + length;
    const float* index = a + length;
    const __m128 cr = _mm_set1_ps(c.r), cg = _mm_set1_ps(c.g), cb = _mm_set1_ps(c.b);
    const __m128 ca = _mm_set1_ps(c.a);
    __m128 bestDistance = _mm_set1_ps(FLT_MAX);
    __m128i bestIndex = _mm_setzero_si128();
    for (uint32_t k = 0; k < length; k += 4) {
        const __m128 dr = _mm_sub_ps(cr, _mm_loadu_ps(r + k));
        const __m128 dg = _mm_sub_ps(cg, _mm_loadu_ps(g + k));
        const __m128 db = _mm_sub_ps(cb, _mm_loadu_ps(b + k));
        __m128 d = _mm_add_ps(_mm_mul_ps(dr, dr), _mm_mul_ps(dg, dg));
        d = _mm_add_ps(d, _mm_mul_ps(db, db));
        if constexpr (WithAlpha) {
            const __m128 da = _mm_sub_ps(ca, _mm_loadu_ps(a + k));
            d = _mm_add_ps(d, _mm_mul_ps(da, da));
        }
        const __m128i nearer = _mm_castps_si128(_mm_cmplt_ps(d, bestDistance));
        const __m128i candidate = _mm_castps_si128(_mm_loadu_ps(index + k));
        bestDistance = _mm_min_ps(d, bestDistance);
        bestIndex =
            _mm_or_si128(_mm_and_si128(nearer, candidate), _mm_andnot_si128(nearer, bestIndex));
    }
    alignas(16) float laneDistance[4];
    alignas(16) int32_t laneIndex[4];
    _mm_store_ps(laneDistance, bestDistance);
    _mm_store_si128(reinterpret_cast<__m128i*>(laneIndex), bestIndex);
    return MergeLanes(laneDistance, laneIndex, 4);
}
#endif

#if TX_CODEC_AVX2
template <bool WithAlpha>
TX_TARGET_AVX2 BYTE ScanAvx2(const float* list, uint32_t length, const ColorF& c) {
    const float* r = list;
    const float* g = r + length;
    const float* b = g + length;
    const float* a = b + length;
    const float* index = a + length;
    const __m256 cr = _mm256_set1_ps(c.r), cg = _mm256_set1_ps(c.g), cb = _mm256_set1_ps(c.b);
    const __m256 ca = _mm256_set1_ps(c.a);
    __m256 bestDistance = _mm256_set1_ps(FLT_MAX);
    __m256i bestIndex = _mm256_setzero_si256();
    for (uint32_t k = 0; k < length; k += 8) {
        const __m256 dr = _mm256_sub_ps(cr, _mm256_loadu_ps(r + k));
        const __m256 dg = _mm256_sub_ps(cg, _mm256_loadu_ps(g + k));
        const __m256 db = _mm256_sub_ps(cb, _mm256_loadu_ps(b + k));
        __m256 d = _mm256_add_ps(_mm256_mul_ps(dr, dr), _mm256_mul_ps(dg, dg));
        d = _mm256_add_ps(d, _mm256_mul_ps(db, db));
        if constexpr (WithAlpha) {
            const __m256 da = _mm256_sub_ps(ca, _mm256_loadu_ps(a + k));
            d = _mm256_add_ps(d, _mm256_mul_ps(da, da));
        }
        const __m256i nearer = _mm256_castps_si256(_mm256_cmp_ps(d, bestDistance, _CMP_LT_OQ));
        const __m256i candidate = _mm256_castps_si256(_mm256_loadu_ps(index + k));
        bestDistance = _mm256_min_ps(d, bestDistance);
        bestIndex = _mm256_blendv_epi8(bestIndex, candidate, nearer);
    }
    // The lanes merged in the registers: the smallest distance, then the
    // lowest index among the lanes that hold it (a lane that never found a
    // distance below the largest float holds index 0, as the sequential
    // search would).
    __m256 smallest =
        _mm256_min_ps(bestDistance, _mm256_permute2f128_ps(bestDistance, bestDistance, 1));
    smallest =
        _mm256_min_ps(smallest, _mm256_shuffle_ps(smallest, smallest, _MM_SHUFFLE(1, 0, 3, 2)));
    smallest =
        _mm256_min_ps(smallest, _mm256_shuffle_ps(smallest, smallest, _MM_SHUFFLE(2, 3, 0, 1)));
    const __m256i holds = _mm256_castps_si256(_mm256_cmp_ps(bestDistance, smallest, _CMP_EQ_OQ));
    __m256i lowest = _mm256_blendv_epi8(_mm256_set1_epi32(-1), bestIndex, holds);
    lowest = _mm256_min_epu32(lowest, _mm256_permute2x128_si256(lowest, lowest, 1));
    lowest = _mm256_min_epu32(lowest, _mm256_shuffle_epi32(lowest, _MM_SHUFFLE(1, 0, 3, 2)));
    lowest = _mm256_min_epu32(lowest, _mm256_shuffle_epi32(lowest, _MM_SHUFFLE(2, 3, 0, 1)));
    return static_cast<BYTE>(_mm256_cvtsi256_si32(lowest));
}
#endif

} // namespace

// The list scan's variants for the codecs' slot table.
namespace codecslots {

PaletteListScan plain::PaletteScan(bool withAlpha) {
    return withAlpha ? ScanPlain<true> : ScanPlain<false>;
}

#if defined(__SSE2__)
PaletteListScan sse2::PaletteScan(bool withAlpha) {
    return withAlpha ? ScanSse2<true> : ScanSse2<false>;
}
#endif

#if TX_CODEC_AVX2
PaletteListScan avx2::PaletteScan(bool withAlpha) {
    return withAlpha ? ScanAvx2<true> : ScanAvx2<false>;
}
#endif

} // namespace codecslots

PaletteSearch::PaletteSearch(const ColorF* palette, bool withAlpha, UINT64 pixels)
    : withAlpha_(withAlpha), scan_(CodecSlotsInUse().PaletteScan(withAlpha)) {
    for (uint32_t i = 0; i < 256; ++i) {
        const ColorF& e = palette[i];
        bool repeated = false;
        for (size_t k = 0; k < index_.size() && !repeated; ++k)
            repeated = r_[k] == e.r && g_[k] == e.g && b_[k] == e.b && (!withAlpha || a_[k] == e.a);
        if (repeated) continue;
        r_.push_back(e.r);
        g_.push_back(e.g);
        b_.push_back(e.b);
        a_.push_back(withAlpha ? e.a : 0.0f);
        index_.push_back(i);
    }
    while (r_.size() % 4 != 0) {
        r_.push_back(kNowhere);
        g_.push_back(kNowhere);
        b_.push_back(kNowhere);
        a_.push_back(kNowhere);
    }
    nearest_.resize(r_.size());
    cacheMask_ = (pixels >= kPixelsForLargeCache ? kLargeCache : kSmallCache) - 1;
    cache_.reset(new CacheSlot[cacheMask_ + 1]);
    for (size_t s = 0; s <= cacheMask_; ++s)
        cache_[s].index = kEmptySlot;
}

PaletteSearch::CellList* PaletteSearch::CellOf(const ColorF& c, uint32_t* rgb, uint32_t* alpha) {
    // v * 32 is exact, so v lies within its cell's bounds k / 32 .. (k + 1) / 32.
    auto step = [](float v) {
        return std::min(uint32_t(v * float(kCellsPerChannel)), uint32_t(kCellsPerChannel - 1));
    };
    *rgb = (step(c.r) * kCellsPerChannel + step(c.g)) * kCellsPerChannel + step(c.b);
    // Opaque pixels, by far the most common, have a layer of cells of their
    // own, where alpha is the single value 1.
    *alpha = !withAlpha_ || c.a == 1.0f
                 ? kAlphaCells - 1
                 : std::min(uint32_t(c.a * float(kAlphaCells - 1)), kAlphaCells - 2);
    std::unique_ptr<CellList[]>& layer = layers_[*alpha];
    if (!layer) {
        layer.reset(new CellList[kRgbCells]);
        std::fill_n(layer.get(), kRgbCells, CellList{0, kUnbuilt});
    }
    return &layer[*rgb];
}

void PaletteSearch::BuildCell(uint32_t rgb, uint32_t alpha, CellList* cell) {
    // The cell's bounds along each channel, alpha last.
    float lo[4], hi[4];
    lo[3] = alpha == kAlphaCells - 1 ? 1.0f : float(alpha) / float(kAlphaCells - 1);
    hi[3] = alpha == kAlphaCells - 1 ? 1.0f : float(alpha + 1) / float(kAlphaCells - 1);
    uint32_t rest = rgb;
    for (int channel = 2; channel >= 0; --channel) {
        lo[channel] = float(rest % kCellsPerChannel) / float(kCellsPerChannel);
        hi[channel] = float(rest % kCellsPerChannel + 1) / float(kCellsPerChannel);
        rest /= kCellsPerChannel;
    }
    // Nearest and farthest squared distances from each entry to the cell, in
    // single precision: its rounding is far within the margin. The entry
    // arrays run on to a multiple of 4 with colours that are nowhere near.
    const size_t entries = r_.size();
    const float* channels[4] = {r_.data(), g_.data(), b_.data(), a_.data()};
    const int compared = withAlpha_ ? 4 : 3;
    float* nearest = nearest_.data();
    float smallestFarthest = FLT_MAX;
#if defined(__SSE2__)
    const __m128 zero = _mm_setzero_ps();
    __m128 smallest = _mm_set1_ps(FLT_MAX);
    for (size_t k = 0; k < entries; k += 4) {
        __m128 nearSum = zero, farSum = zero;
        for (int channel = 0; channel < compared; ++channel) {
            const __m128 p = _mm_loadu_ps(channels[channel] + k);
            const __m128 l = _mm_set1_ps(lo[channel]), h = _mm_set1_ps(hi[channel]);
            const __m128 toLow = _mm_sub_ps(p, l), toHigh = _mm_sub_ps(h, p);
            // Below the cell toLow < 0, above it toHigh < 0; inside both >= 0.
            const __m128 near =
                _mm_sub_ps(_mm_max_ps(_mm_sub_ps(zero, toLow), zero), _mm_min_ps(toHigh, zero));
            const __m128 far = _mm_max_ps(toLow, toHigh);
            nearSum = _mm_add_ps(nearSum, _mm_mul_ps(near, near));
            farSum = _mm_add_ps(farSum, _mm_mul_ps(far, far));
        }
        _mm_storeu_ps(nearest + k, nearSum);
        smallest = _mm_min_ps(smallest, farSum);
    }
    alignas(16) float lanes[4];
    _mm_store_ps(lanes, smallest);
    for (float lane : lanes)
        smallestFarthest = std::min(smallestFarthest, lane);
#else
    for (size_t k = 0; k < entries; ++k) {
        float nearSum = 0, farSum = 0;
        for (int channel = 0; channel < compared; ++channel) {
            const float p = channels[channel][k];
            const float near = std::max(lo[channel] - p, 0.0f) + std::max(p - hi[channel], 0.0f);
            const float far = std::max(p - lo[channel], hi[channel] - p);
            nearSum += near * near;
            farSum += far * far;
        }
        nearest[k] = nearSum;
        smallestFarthest = std::min(smallestFarthest, farSum);
    }
#endif
    const float bound = smallestFarthest * (1 + kRelativeMargin) + kAbsoluteMargin;

    chosen_.clear();
    for (size_t k = 0; k < index_.size(); ++k)
        if (nearest[k] <= bound) chosen_.push_back(uint32_t(k));
    const uint32_t length = (uint32_t(chosen_.size()) + kLanes - 1) / kLanes * kLanes;
    const size_t start = lists_.size();
    lists_.resize(start + 5 * size_t(length), kNowhere);
    float* list = lists_.data() + start;
    for (uint32_t n = 0; n < length; ++n) {
        const bool real = n < chosen_.size();
        const uint32_t k = real ? chosen_[n] : 0;
        if (real) {
            list[n] = r_[k];
            list[length + n] = g_[k];
            list[2 * length + n] = b_[k];
            list[3 * length + n] = a_[k];
        }
        const uint32_t index = real ? index_[k] : 0;
        std::memcpy(list + 4 * length + n, &index, sizeof index);
    }
    *cell = CellList{uint32_t(start), length};
}

bool PaletteSearch::Find(const ColorF& c, BYTE* index) {
    const float a = withAlpha_ ? c.a : 0.0f;
    // Written so that NaN fails too.
    if (!(c.r >= 0.0f && c.r <= 1.0f && c.g >= 0.0f && c.g <= 1.0f && c.b >= 0.0f && c.b <= 1.0f &&
          a >= 0.0f && a <= 1.0f))
        return false;
    const uint32_t key[4] = {Bits(c.r), Bits(c.g), Bits(c.b), Bits(a)};
    uint32_t hash =
        key[0] * 0x9E3779B1u ^ key[1] * 0x85EBCA77u ^ key[2] * 0xC2B2AE3Du ^ key[3] * 0x27D4EB2Fu;
    hash ^= hash >> 15;
    CacheSlot& slot = cache_[hash & cacheMask_];
    if (slot.index != kEmptySlot && std::memcmp(slot.key, key, sizeof key) == 0) {
        *index = static_cast<BYTE>(slot.index);
        return true;
    }
    uint32_t rgb, alpha;
    try {
        CellList* cell = CellOf(c, &rgb, &alpha);
        if (cell->length == kUnbuilt) BuildCell(rgb, alpha, cell);
        *index = scan_(lists_.data() + cell->start, cell->length, c);
    } catch (const std::bad_alloc&) {
        return false; // no memory for the cells: the full search serves
    }
    std::memcpy(slot.key, key, sizeof key);
    slot.index = *index;
    return true;
}

} // namespace txlib
