// Scalar helpers of the plain variants: the processor's own sine, cosine,
// arc cosine and arc tangent, taken in double precision and rounded once (the
// SSE2 set reproduces these bits in its rotations, so that the viewer's
// frames do not depend on the processor). The spherical interpolation, whose
// cost is mostly its calls of these, uses the single-precision library
// functions instead.
#pragma once

#include <cmath>

namespace txmath::plain {

inline float Sin(float a) {
    return static_cast<float>(std::sin(static_cast<double>(a)));
}
inline float Cos(float a) {
    return static_cast<float>(std::cos(static_cast<double>(a)));
}
inline float Acos(float a) {
    return static_cast<float>(std::acos(static_cast<double>(a)));
}
inline float Atan2(float y, float x) {
    return static_cast<float>(std::atan2(static_cast<double>(y), static_cast<double>(x)));
}

} // namespace txmath::plain
