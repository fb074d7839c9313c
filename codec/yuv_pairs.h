// The arithmetic of one pixel pair of the 4:2:2 video formats: ITU-R BT.601
// between video-range Y (16 to 235) and chroma (16 to 240) and the channels
// of ColorF. All of it in single precision, in a fixed order, under
// round-to-nearest (the codec sets that mode for its rows).
#pragma once

#include <cstdint>

#include "codec/pixel_codec.h"

namespace txlib {

namespace yuv {

// The bytes of one pair.
struct PairBytes {
    uint32_t y0, u, y1, v;
};

// A pair's four bytes out of its stored 32 bits and back: luma at bit
// lumaShift of each 16-bit word, chroma (U in the first word, V in the
// second) at bit chromaShift.
inline PairBytes UnpackPair(uint32_t w, unsigned lumaShift, unsigned chromaShift) {
    return {(w >> lumaShift) & 0xFF, (w >> chromaShift) & 0xFF, (w >> (16 + lumaShift)) & 0xFF,
            (w >> (16 + chromaShift)) & 0xFF};
}

inline uint32_t PackPair(const PairBytes& p, unsigned lumaShift, unsigned chromaShift) {
    return p.y0 << lumaShift | p.u << chromaShift | p.y1 << (16 + lumaShift) |
           p.v << (16 + chromaShift);
}

// Decoding: (Y - 16) x kLuma, plus the chroma terms, each channel limited to
// 0..1.
constexpr float kLuma = 0.00456621f;
constexpr float kRedFromV = 0.00625893f;
constexpr float kGreenFromU = 0.00153632f;
constexpr float kGreenFromV = 0.00318811f;
constexpr float kBlueFromU = 0.00791071f;

inline float Unit(float c) {
    c = c > 0.0f ? c : 0.0f;
    return c < 1.0f ? c : 1.0f;
}

// Both pixels of a pair; alpha is 1.
inline void DecodePair(const PairBytes& p, ColorF* out) {
    const float u = static_cast<float>(static_cast<int32_t>(p.u) - 128);
    const float v = static_cast<float>(static_cast<int32_t>(p.v) - 128);
    const float red = v * kRedFromV;
    const float green = -(u * kGreenFromU);
    const float greenV = v * kGreenFromV;
    const float blue = u * kBlueFromU;
    const uint32_t ys[2] = {p.y0, p.y1};
    for (int i = 0; i < 2; ++i) {
        const float y = static_cast<float>(static_cast<int32_t>(ys[i]) - 16) * kLuma;
        out[i] = {Unit(y + red), Unit((y + green) - greenV), Unit(y + blue), 1.0f};
    }
}

// Encoding: Y = 16 + floor(65.481 r + 128.553 g + 24.966 b + 0.5), and from
// the pair's first pixel alone U = 128 + floor(112 b - 74.203 g - 37.797 r +
// 0.5) and V = 128 + floor(112 r - 93.786 g - 18.214 b + 0.5), each limited to
// 0..255. Rounding half up (the floor of the sum plus one half) makes every
// pair that decodes without clipping encode to its own bytes again, negative
// chroma included.
constexpr float kYRed = 65.481f, kYGreen = 128.553f, kYBlue = 24.966f;
constexpr float kUBlue = 112.0f, kUGreen = 74.203f, kURed = 37.797f;
constexpr float kVRed = 112.0f, kVGreen = 93.786f, kVBlue = 18.214f;

// offset + floor(sum + 0.5), limited to 0..255. The sum is limited to
// +-1024 before it is converted, NaN taken as 0, so that any input gives a
// defined byte.
inline uint32_t Level(float sum, int32_t offset) {
    float v = sum + 0.5f;
    v = v == v ? v : 0.0f;
    v = v > -1024.0f ? v : -1024.0f;
    v = v < 1024.0f ? v : 1024.0f;
    int32_t n = static_cast<int32_t>(v); // toward zero
    n -= static_cast<float>(n) > v ? 1 : 0;
    n += offset;
    n = n > 0 ? n : 0;
    return static_cast<uint32_t>(n < 255 ? n : 255);
}

inline float LumaSum(const ColorF& c) {
    return (kYRed * c.r + kYGreen * c.g) + kYBlue * c.b;
}

inline PairBytes EncodePair(const ColorF* in) {
    const ColorF& first = in[0];
    return {Level(LumaSum(first), 16),
            Level((kUBlue * first.b - kUGreen * first.g) - kURed * first.r, 128),
            Level(LumaSum(in[1]), 16),
            Level((kVRed * first.r - kVGreen * first.g) - kVBlue * first.b, 128)};
}

} // namespace yuv

} // namespace txlib
