// Compression at a quality level: the blocks made safe (and premultiplied
// for DXT2 and DXT4), scaled to 8-bit levels, and handed to the level's
// colour and alpha encoders on the chosen path.
#include "codec/dxt_levels.h"

#include <cmath>

#include "codec/dxt_level_paths.h"
#include "codec/pixel_fields.h"
#include "codec/rounding_scope.h"

namespace txlib {

namespace {

// What each level searches, by level (Legacy's row is unused).
// clang-format off
const dxtq::LevelSettings kLevelSettings[kDxtLevelCount] = {
    //  axis  refine  cluster  three  rounds  nudge  alpha refine  alpha reach
    {   0,    0,      false,   false, 0,      0,     0,            0},  // Legacy
    {   3,    1,      false,   false, 0,      0,     1,            0},  // Fast
    {   6,    2,      true,    true,  1,      0,     2,            1},  // High
    {   8,    3,      true,    true,  2,      2,     3,            2},  // Max
};
// clang-format on

constexpr size_t kChunkBlocks = 64;

float ToLevels(float v) {
    v = v > 0.0f ? v : 0.0f;
    v = v < 1.0f ? v : 1.0f;
    return v * 255.0f;
}

bool Premultiplied(D3DFORMAT format) {
    return format == D3DFMT_DXT2 || format == D3DFMT_DXT4;
}

// Explicit 4-bit alpha, each pixel its nearest level.
void EncodeNearestExplicitAlpha(BYTE* block, const ColorF* in) {
    for (int i = 0; i < 8; ++i)
        block[i] = 0;
    for (int i = 0; i < 16; ++i) {
        const float a = ToLevels(in[i].a) * (15.0f / 255.0f);
        int32_t q = DxtRound(a);
        q = q < 0 ? 0 : (q > 15 ? 15 : q);
        block[i >> 1] |= static_cast<BYTE>(q << (4 * (i & 1)));
    }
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
    if (options.level == DxtLevel::Legacy || static_cast<uint32_t>(options.level) >= kDxtLevelCount) {
        EncodeDxtBlocks(row, out, pixels, count);
        return;
    }
    NearestRoundingScope nearest;
    const dxtq::LevelPath& path = dxtq::ChosenLevelPath();
    const bool dxt1 = row.format == D3DFMT_DXT1;
    const bool interpolatedAlpha = row.format == D3DFMT_DXT4 || row.format == D3DFMT_DXT5;
    const size_t colorOffset = dxt1 ? 0 : 8;

    dxtq::ColorJob color = {};
    color.stride = row.blockBytes;
    color.dxt1 = dxt1;
    color.settings = &DxtLevelSettings(options.level);
    for (int c = 0; c < 3; ++c) {
        color.weights[c] = options.weights[c];
        color.scales[c] = std::sqrt(options.weights[c]);
    }
    color.four = &dxtq::FourClusterTable();
    color.three = &dxtq::ThreeClusterTable();
    color.single = &dxtq::SingleColorTable();

    dxtq::PreparedBlock prepared[kChunkBlocks];
    float alpha[kChunkBlocks * 16];
    for (size_t done = 0; done < count; done += kChunkBlocks) {
        const size_t n = count - done < kChunkBlocks ? count - done : kChunkBlocks;
        BYTE* blocks = out + done * row.blockBytes;
        for (size_t b = 0; b < n; ++b) {
            const ColorF* in = pixels + (done + b) * 16;
            ColorF safe[16];
            for (int i = 0; i < 16; ++i) {
                safe[i] = DxtSanitize(in[i]);
                if (Premultiplied(row.format)) safe[i] = DxtSanitize(Premultiply(safe[i]));
            }
            dxtq::PreparedBlock& p = prepared[b];
            for (int i = 0; i < 16; ++i) {
                p.rgb[0][i] = ToLevels(safe[i].r);
                p.rgb[1][i] = ToLevels(safe[i].g);
                p.rgb[2][i] = ToLevels(safe[i].b);
                p.alpha[i] = ToLevels(safe[i].a);
                p.transparent[i] = safe[i].a < 0.5f ? 1 : 0;
                alpha[b * 16 + size_t(i)] = p.alpha[i];
            }
            if (!dxt1 && !interpolatedAlpha) EncodeNearestExplicitAlpha(blocks + b * row.blockBytes, safe);
        }
        color.blocks = prepared;
        color.count = n;
        color.out = blocks + colorOffset;
        path.encodeColor(color);
        if (interpolatedAlpha) {
            const dxtq::AlphaJob job = {alpha, n, blocks, row.blockBytes, color.settings};
            path.encodeAlpha(job);
        }
    }
}

} // namespace txlib
