// The thresholds that every variant of the math operations shares, and the
// ones that tell the processor variants apart.
#pragma once

#include <cmath>

namespace txmath {

// Two values are nearly equal when they differ by at most 2^-23.
constexpr float kNearlyEqual = 1.1920929e-7f;
// A value is tiny when it is not greater than the smallest normal float.
constexpr float kTiny = 1.1754944e-38f;
// A quaternion whose squared length is at most 2^-63 has no inverse.
constexpr float kQuaternionInverseTiny = 1.0842022e-19f;

// The x86 3-vector normalisation keeps vectors whose squared length is this
// close to 1 and zeroes only an exactly zero one.
constexpr float kX86KeepUnitWithin = 0.00001f;
// The SSE and SSE2 3-vector normalisations give zero below this squared
// length (2^-46).
constexpr float kSseNormalizeZeroBelow = 1.4210855e-14f;

inline bool NearlyEqual(float a, float b) {
    return std::fabs(a - b) <= kNearlyEqual;
}
inline bool Tiny(float a) {
    return a <= kTiny;
}

} // namespace txmath
