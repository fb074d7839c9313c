// The sine and cosine that the processor variants compute themselves: the
// angle is reduced by the nearest multiple k of π/2, and short polynomials
// give sine and cosine of the remainder r in [−π/4, π/4]; k mod 4 then
// decides the signs and whether the two swap.
//
// The SSE and 3DNow! sets evaluate this in single precision, within an ulp
// or two of the processor's own sine and cosine. The SSE2 set uses SSE2's
// double precision with longer polynomials and rounds once, which gives the
// plain variants' bits: the viewer's rotations about X and Y run through it
// on most processors, and its frames stay exactly as the plain variants
// draw them.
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

// Double precision (SSE2): π/2 as its first 33 bits and the rest, so that k
// times the first part is exact; sin r ≈ r + r·z·(S1 + z·(S2 + … + z·S6))
// and cos r ≈ 1 − z/2 + z²·(C1 + z·(C2 + … + z·C6)), minimax polynomials
// good to double precision on [−π/4, π/4].
constexpr double kTwoOverPiDouble = 6.36619772367581382433e-01;
constexpr double kHalfPiHead = 1.57079632673412561417e+00;
constexpr double kHalfPiTail = 6.07710050650619224932e-11;
constexpr double kSinDouble[6] = {-1.66666666666666324348e-01, 8.33333333332248946124e-03,
                                  -1.98412698298579493134e-04, 2.75573137070700676789e-06,
                                  -2.50507602534068634195e-08, 1.58969099521155010221e-10};
constexpr double kCosDouble[6] = {4.16666666666666019037e-02, -1.38888888888741095749e-03,
                                  2.48015872894767294178e-05, -2.75573143513906633035e-07,
                                  2.08757232129817482790e-09, -1.13596475577881948265e-11};

} // namespace txmath::sincos
