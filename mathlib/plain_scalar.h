// Scalar helpers of the plain variants, in double precision and rounded
// once. Sine and cosine are our own (sincos_poly.h) within the reduced range,
// so that the SSE2 set, which evaluates the same operations two lanes at a
// time, gives their bits on every processor; beyond it, and for the arc
// cosine and arc tangent, the C library's. The spherical interpolation,
// whose cost is mostly its calls of these, uses the single-precision library
// functions instead.
#pragma once

#include <cmath>

#include "mathlib/sincos_poly.h"

namespace txmath::plain {

inline float Sin(float a) {
    if (!(std::fabs(a) <= sincos::kReducedRangeLimit))
        return static_cast<float>(std::sin(static_cast<double>(a)));
    double s, c;
    sincos::SinCosDouble(a, &s, &c);
    return static_cast<float>(s);
}
inline float Cos(float a) {
    if (!(std::fabs(a) <= sincos::kReducedRangeLimit))
        return static_cast<float>(std::cos(static_cast<double>(a)));
    double s, c;
    sincos::SinCosDouble(a, &s, &c);
    return static_cast<float>(c);
}
inline float Acos(float a) {
    return static_cast<float>(std::acos(static_cast<double>(a)));
}
inline float Atan2(float y, float x) {
    return static_cast<float>(std::atan2(static_cast<double>(y), static_cast<double>(x)));
}

} // namespace txmath::plain
