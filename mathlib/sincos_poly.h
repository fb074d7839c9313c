// The sine and cosine that the processor variants compute themselves: the
// angle is reduced by the nearest multiple k of π/2, and short polynomials
// give sine and cosine of the remainder r in [−π/4, π/4]; k mod 4 then
// decides the signs and whether the two swap. Each set evaluates this with
// its own instructions; the constants are shared so that all agree.
#pragma once

namespace txmath::sincos {

constexpr float kTwoOverPi = 0.636619746685f;

// π/2 split into three parts: the first two have few enough significant bits
// (8 and 11) that k times each is exact for |k| < 2^13, so the remainder
// keeps its accuracy far from zero.
constexpr float kHalfPi1 = 1.5703125f;
constexpr float kHalfPi2 = 4.837512969970703125e-4f;
constexpr float kHalfPi3 = 7.54979012640433e-8f;

// Beyond this (and for infinities and NaN) the variants fall back to the
// processor's own sine and cosine: k times the first two parts would no
// longer be exact.
constexpr float kReducedRangeLimit = 8192.0f;

// sin r ≈ r + r·z·(S1 + z·(S2 + z·S3)) and
// cos r ≈ 1 − z/2 + z²·(C1 + z·(C2 + z·C3)), with z = r².
constexpr float kSin1 = -1.6666654611e-1f;
constexpr float kSin2 = 8.3321608736e-3f;
constexpr float kSin3 = -1.9515295891e-4f;
constexpr float kCos1 = 4.166664568298827e-2f;
constexpr float kCos2 = -1.388731625493765e-3f;
constexpr float kCos3 = 2.443315711809948e-5f;

} // namespace txmath::sincos
