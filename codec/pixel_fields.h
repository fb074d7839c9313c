// Scalar arithmetic of pixel fields, shared by the codecs.
#pragma once

#include "codec/pixel_codec.h"
#include "platform/pixel_layout.h"

namespace txlib {

// The decode factors and encode scales of unsigned fields of k bits
// (platform/pixel_layout.h computes them): decoding is one multiply by the
// factor, rounded to nearest; the products of the largest field values are
// exactly 1.0. A width that no table covers does not compile where the
// width is a constant.
constexpr float UnormDecodeFactor(UINT bits) {
    return DecodeFactor(FieldKind::Unsigned, bits);
}
constexpr float UnormEncodeScale(UINT bits) {
    return EncodeScale(FieldKind::Unsigned, bits);
}
// The factors by width, for code that names one (computed as above).
constexpr float kUnorm4Factor = UnormDecodeFactor(4);
constexpr float kUnorm5Factor = UnormDecodeFactor(5);
constexpr float kUnorm6Factor = UnormDecodeFactor(6);
constexpr float kUnorm8Factor = UnormDecodeFactor(8);

// Luminance weights of the luminance formats, as single-precision constants.
constexpr float kLuminanceRed = 0.2125f;
constexpr float kLuminanceGreen = 0.7154f;
constexpr float kLuminanceBlue = 0.0721f;

// The luminance of a pixel, summed red, green, blue in that order. Under the
// encoders' rounding toward zero the sum of an in-range grey is slightly below
// the grey itself.
inline float Luminance(const ColorF& c) {
    const float redGreen = kLuminanceRed * c.r + kLuminanceGreen * c.g;
    return redGreen + kLuminanceBlue * c.b;
}

// truncate(c x scale + t) for an unsigned field whose largest value is
// `scale`. The sum is limited to 0..scale before the conversion: for every
// channel value in 0..1 and every threshold below 1 that changes nothing (a
// sum between scale and scale + 1 truncates to scale anyway), while a value
// out of range saturates instead of spilling into the neighbouring fields,
// and NaN stores 0 instead of converting an undefined integer. The two
// comparisons are written so that they match the vector minimum and maximum.
inline DWORD QuantiseUnorm(float c, float scale, float t) {
    float v = c * scale + t;
    v = v > 0.0f ? v : 0.0f;
    v = v < scale ? v : scale;
    return static_cast<DWORD>(static_cast<int32_t>(v));
}

// truncate(c x scale + t) for a signed field whose scale is 2^(k-1), limited
// to the field's range -scale..scale - 1 before the conversion, as
// QuantiseUnorm limits: in-range values are unchanged (-1.0 with t = 0.5
// stores -scale + 1), +1.0, which the field cannot hold, stores the largest
// value instead of wrapping to -1.0, and NaN stores 0, the middle of the
// range. The caller cuts the result to the field's width. The NaN test and
// the two comparisons are written so that they match the vector compare and
// mask, maximum and minimum.
inline int32_t QuantiseSnorm(float c, float scale, float t) {
    float v = c * scale + t;
    v = v == v ? v : 0.0f;
    const float low = -scale;
    const float high = scale - 1.0f;
    v = v > low ? v : low;
    v = v < high ? v : high;
    return static_cast<int32_t>(v);
}

} // namespace txlib
