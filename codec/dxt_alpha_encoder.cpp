// The single-channel block at a level: the values made safe and scaled to
// 8-bit levels, then the level's search on the chosen path.
#include "codec/dxt_alpha_encoder.h"

#include "codec/dxt_level_paths.h"
#include "codec/rounding_scope.h"

namespace txlib {

namespace {

// Blocks handled per pass: eight lane groups of dxtq::kGroupBlocks blocks each. The lanes array
// below holds exactly one such chunk on the stack.
constexpr size_t kChunkGroups = 8;
constexpr size_t kChunkBlocks = kChunkGroups * dxtq::kGroupBlocks;

// Turns a nominal 0..1 value into 0..255 levels. NaN fails v == v and reads as 0; the rest is
// clamped to 0..1 before scaling, so 0.5 gives 127.5.
float ToLevels(float v) {
    v = v == v ? v : 0.0f;
    v = v > 0.0f ? v : 0.0f;
    v = v < 1.0f ? v : 1.0f;
    return v * 255.0f;
}

} // namespace

void EncodeChannelBlocks(DxtLevel level, const float* values, size_t count, BYTE* out,
                         size_t stride) {
    // Holds the rounding mode at round-to-nearest until return, so both paths give the same bytes
    // whatever mode the caller runs in.
    NearestRoundingScope nearest;
    if (level == DxtLevel::Legacy) {
        for (size_t b = 0; b < count; ++b) {
            ColorF pixels[16];
            for (int i = 0; i < 16; ++i)
                pixels[i] = DxtSanitize({0.0f, 0.0f, 0.0f, values[b * 16 + size_t(i)]});
            EncodeInterpolatedAlphaBlock(out + b * stride, pixels);
        }
        return;
    }
    const CodecSlots& slots = CodecSlotsInUse();
    float lanes[kChunkGroups][16][dxtq::kGroupBlocks];
    for (size_t done = 0; done < count; done += kChunkBlocks) {
        const size_t n = count - done < kChunkBlocks ? count - done : kChunkBlocks;
        // Rounds n up to whole groups. Padding lanes repeat block n - 1, so the search only sees
        // real values, and AlphaFit::Write stops at job.count, so padding is never written.
        const size_t filled =
            (n + dxtq::kGroupBlocks - 1) / dxtq::kGroupBlocks * dxtq::kGroupBlocks;
        for (size_t b = 0; b < filled; ++b) {
            const float* in = values + (done + (b < n ? b : n - 1)) * 16;
            for (int i = 0; i < 16; ++i)
                lanes[b / dxtq::kGroupBlocks][i][b % dxtq::kGroupBlocks] = ToLevels(in[i]);
        }
        // values, groupStride (floats between groups), count, out, stride, settings. AlphaFit
        // finds block b at values + (b / kGroupBlocks) * groupStride, lane b % kGroupBlocks.
        const dxtq::AlphaJob job = {
            &lanes[0][0][0], 16 * dxtq::kGroupBlocks, n, out + done * stride,
            stride,          &DxtLevelSettings(level)};
        slots.DxtLevelAlpha(job);
    }
}

void EncodeChannelBlock(DxtLevel level, const float values[16], BYTE out[8]) {
    EncodeChannelBlocks(level, values, 1, out, 8);
}

} // namespace txlib
