// Compression at a quality level: the blocks made safe (and premultiplied
// for DXT2 and DXT4), scaled to 8-bit levels, and handed to the level's
// colour and alpha encoders on the path the codecs' slot table chose.
#include "codec/dxt_levels.h"

#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <xmmintrin.h>
#endif

#include "codec/bc_blocks.h"
#include "codec/dxt_level_paths.h"
#include "codec/pixel_fields.h"
#include "codec/rounding_scope.h"

namespace txlib {

namespace {

// What each level searches, by level (Legacy's row is unused).
// clang-format off
const dxtq::LevelSettings kLevelSettings[kDxtLevelCount] = {
    //  axis  refine  cluster  three  rounds  cuts  rounded  nudge  alpha refine  alpha reach
    {   0,    0,      false,   false, 0,      0,    false,   0,     0,            0},  // Legacy
    {   3,    2,      false,   false, 0,      0,    false,   0,     1,            0},  // Fast
    {   6,    2,      true,    true,  1,      1,    false,   0,     2,            1},  // High
    {   8,    2,      true,    true,  1,      2,    true,    1,     3,            2},  // Max
};
// clang-format on

constexpr size_t kChunkGroups = 8;
constexpr size_t kChunkBlocks = kChunkGroups * dxtq::kGroupBlocks;

bool Premultiplied(D3DFORMAT format) {
    return format == D3DFMT_DXT2 || format == D3DFMT_DXT4;
}

// Explicit 4-bit alpha, each pixel its nearest level.
void EncodeNearestExplicitAlpha(BYTE* block, const float* levels, size_t lane) {
    for (int i = 0; i < 8; ++i)
        block[i] = 0;
    for (int i = 0; i < 16; ++i) {
        const int32_t q =
            DxtRound(levels[size_t(i) * dxtq::kGroupBlocks + lane] * (15.0f / 255.0f));
        block[i >> 1] |= static_cast<BYTE>(q << (4 * (i & 1)));
    }
}

#if defined(__SSE2__)
// NaN to 0 and limited to +-65536, as DxtSanitize.
inline __m128 Sanitized(__m128 v) {
    v = _mm_and_ps(v, _mm_cmpord_ps(v, v));
    return _mm_max_ps(_mm_min_ps(v, _mm_set1_ps(65536.0f)), _mm_set1_ps(-65536.0f));
}
#endif

// Blocks of `pixels` into the lanes of `groups`: made safe as the legacy
// encoder makes them (premultiplied for DXT2 and DXT4), limited to 0..1 and
// scaled to 8-bit levels; a pixel is transparent when its alpha is below one
// half or NaN (which reads as 0). The last group's empty lanes repeat its
// last block. Four blocks at a time with SSE2: the same operations.
void Prepare(const ColorF* pixels, size_t count, bool premultiplied, dxtq::PreparedGroup* groups) {
    constexpr size_t kLanes = dxtq::kGroupBlocks;
    const size_t filled = (count + kLanes - 1) / kLanes * kLanes;
#if defined(__SSE2__)
    for (size_t b = 0; b < filled; b += 4) {
        dxtq::PreparedGroup& g = groups[b / kLanes];
        const size_t lane = b % kLanes;
        const ColorF* in[4];
        for (size_t k = 0; k < 4; ++k)
            in[k] = pixels + (b + k < count ? b + k : count - 1) * 16;
        for (int i = 0; i < 16; ++i) {
            __m128 v[4];
            for (int k = 0; k < 4; ++k) {
                v[k] = _mm_loadu_ps(&in[k][i].r);
                if (premultiplied) {
                    v[k] = Sanitized(v[k]);
                    const __m128 alpha = _mm_shuffle_ps(v[k], v[k], _MM_SHUFFLE(3, 3, 3, 3));
                    const __m128 product = _mm_mul_ps(v[k], alpha);
                    // r, g, b times alpha; alpha kept.
                    v[k] = Sanitized(_mm_shuffle_ps(product, _mm_unpackhi_ps(product, v[k]),
                                                    _MM_SHUFFLE(3, 0, 1, 0)));
                } else {
                    v[k] = _mm_and_ps(v[k], _mm_cmpord_ps(v[k], v[k]));
                }
            }
            _MM_TRANSPOSE4_PS(v[0], v[1], v[2], v[3]);
            for (int c = 0; c < 4; ++c) {
                const __m128 unit =
                    _mm_min_ps(_mm_max_ps(v[c], _mm_setzero_ps()), _mm_set1_ps(1.0f));
                _mm_storeu_ps(&g.channel[c][i][lane], _mm_mul_ps(unit, _mm_set1_ps(255.0f)));
            }
            const __m128 transparent = _mm_cmplt_ps(v[3], _mm_set1_ps(0.5f));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(&g.transparent[i][lane]),
                             _mm_and_si128(_mm_castps_si128(transparent), _mm_set1_epi32(1)));
        }
    }
#else
    // Limited to 0..1 and scaled to 8-bit levels.
    auto toLevels = [](float v) {
        v = v > 0.0f ? v : 0.0f;
        v = v < 1.0f ? v : 1.0f;
        return v * 255.0f;
    };
    for (size_t b = 0; b < filled; ++b) {
        const ColorF* in = pixels + (b < count ? b : count - 1) * 16;
        dxtq::PreparedGroup& g = groups[b / kLanes];
        const size_t lane = b % kLanes;
        for (int i = 0; i < 16; ++i) {
            const ColorF c =
                premultiplied ? DxtSanitize(Premultiply(DxtSanitize(in[i]))) : DxtSanitize(in[i]);
            g.channel[0][i][lane] = toLevels(c.r);
            g.channel[1][i][lane] = toLevels(c.g);
            g.channel[2][i][lane] = toLevels(c.b);
            g.channel[3][i][lane] = toLevels(c.a);
            g.transparent[i][lane] = c.a < 0.5f ? 1 : 0;
        }
    }
#endif
}

} // namespace

bool ValidDxtWeights(const float* weights) {
    for (int c = 0; c < 3; ++c)
        if (!(weights[c] > 0.0f && weights[c] <= kDxtMaxWeight)) return false;
    return true;
}

DxtLevelOptions& ThreadDxtLevelOptions() {
    static thread_local DxtLevelOptions options;
    return options;
}

const dxtq::LevelSettings& DxtLevelSettings(DxtLevel level) {
    const uint32_t i = static_cast<uint32_t>(level);
    return kLevelSettings[i < kDxtLevelCount ? i : 0];
}

void EncodeDxtBlocksAtLevel(const DxtFormatRow& row, const DxtLevelOptions& options, BYTE* out,
                            const ColorF* pixels, size_t count) {
    if (!row.encodeBlock) return; // read only: the blit engine refuses it
    if (row.channelBlocks != 0) {
        EncodeChannelFormatBlocks(row.channelBlocks, options.level, out, pixels, count);
        return;
    }
    if (options.level == DxtLevel::Legacy ||
        static_cast<uint32_t>(options.level) >= kDxtLevelCount) {
        EncodeDxtBlocks(row, out, pixels, count);
        return;
    }
    NearestRoundingScope nearest;
    const CodecSlots& slots = CodecSlotsInUse();
    const bool dxt1 = row.format == D3DFMT_DXT1;
    const bool interpolatedAlpha = row.format == D3DFMT_DXT4 || row.format == D3DFMT_DXT5;
    const size_t colorOffset = dxt1 ? 0 : 8;

    dxtq::ColorJob color = {};
    color.stride = row.blockBytes;
    color.dxt1 = dxt1;
    color.black = dxt1 && options.dxt1Black;
    color.settings = &DxtLevelSettings(options.level);
    for (int c = 0; c < 3; ++c)
        color.scales[c] = std::sqrt(options.weights[c]);
    color.four = &dxtq::FourClusterTable();
    color.three = &dxtq::ThreeClusterTable();
    color.single = &dxtq::SingleColorTable();

    dxtq::PreparedGroup groups[kChunkGroups];
    for (size_t done = 0; done < count; done += kChunkBlocks) {
        const size_t n = count - done < kChunkBlocks ? count - done : kChunkBlocks;
        BYTE* blocks = out + done * row.blockBytes;
        Prepare(pixels + done * 16, n, Premultiplied(row.format), groups);
        color.groups = groups;
        color.count = n;
        color.out = blocks + colorOffset;
        slots.DxtLevelColor(color);
        if (interpolatedAlpha) {
            const dxtq::AlphaJob job = {&groups[0].channel[3][0][0],
                                        sizeof(dxtq::PreparedGroup) / sizeof(float),
                                        n,
                                        blocks,
                                        row.blockBytes,
                                        color.settings};
            slots.DxtLevelAlpha(job);
        } else if (!dxt1) {
            for (size_t b = 0; b < n; ++b)
                EncodeNearestExplicitAlpha(blocks + b * row.blockBytes,
                                           &groups[b / dxtq::kGroupBlocks].channel[3][0][0],
                                           b % dxtq::kGroupBlocks);
        }
    }
}

} // namespace txlib
