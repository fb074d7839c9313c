// The single-channel block at a level: the values made safe and scaled to
// 8-bit levels, then the level's search on the chosen path.
#include "codec/dxt_alpha_encoder.h"

#include "codec/dxt_level_paths.h"
#include "codec/rounding_scope.h"

namespace txlib {

namespace {

constexpr size_t kChunkBlocks = 64;

float ToLevels(float v) {
    v = v == v ? v : 0.0f;
    v = v > 0.0f ? v : 0.0f;
    v = v < 1.0f ? v : 1.0f;
    return v * 255.0f;
}

} // namespace

void EncodeChannelBlocks(DxtLevel level, const float* values, size_t count, BYTE* out,
                         size_t stride) {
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
    const dxtq::LevelPath& path = dxtq::ChosenLevelPath();
    float scaled[kChunkBlocks * 16];
    for (size_t done = 0; done < count; done += kChunkBlocks) {
        const size_t n = count - done < kChunkBlocks ? count - done : kChunkBlocks;
        for (size_t i = 0; i < n * 16; ++i)
            scaled[i] = ToLevels(values[done * 16 + i]);
        const dxtq::AlphaJob job = {scaled, n, out + done * stride, stride,
                                    &DxtLevelSettings(level)};
        path.encodeAlpha(job);
    }
}

void EncodeChannelBlock(DxtLevel level, const float values[16], BYTE out[8]) {
    EncodeChannelBlocks(level, values, 1, out, 8);
}

} // namespace txlib
