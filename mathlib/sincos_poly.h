// The sine and cosine that the processor variants compute themselves: the
// angle is reduced by the nearest multiple k of π/2, and short polynomials
// give sine and cosine of the remainder r in [−π/4, π/4]; k mod 4 then
// decides the signs and whether the two swap.
//
// The SSE and 3DNow! sets evaluate this in single precision, within an ulp
// or two of a correctly rounded sine and cosine. The plain variants and the
// SSE2 set evaluate it in double precision with longer polynomials and round
// once: the plain variants through SinCosDouble below, the SSE2 set in two
// lanes at a time with the same operations in the same order. Neither goes
// through the C library, whose sine takes other code paths on other
// processors (with and without fused multiply-add), so the two agree bit for
// bit on every processor, and the viewer's rotations about X and Y are the
// same whichever of the two sets draws them.
#pragma once

#include <cmath>

namespace txmath::sincos {

constexpr float kTwoOverPi = 0.636619746685f;

// π/2 split into three parts: the first two have few enough significant bits
// (8 and 11) that k times each is exact for |k| < 2^13, so the remainder
// keeps its accuracy far from zero.
constexpr float kHalfPi1 = 1.5703125f;
constexpr float kHalfPi2 = 4.837512969970703125e-4f;
constexpr float kHalfPi3 = 7.54979012640433e-8f;

// Beyond this (and for infinities and NaN) every variant falls back to the
// C library's sine and cosine in double precision, rounded once: k times the
// first two single-precision parts would no longer be exact, and reducing
// huge angles well takes more than a few parts of π/2.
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

// Sine and cosine of an angle within ±kReducedRangeLimit, in double
// precision. The SSE2 set's packed version repeats these operations in this
// order: k is rounded to nearest (ties to even, as the conversion
// instruction does), bit 0 of k swaps sine and cosine, bit 1 of k (of k + 1
// for the cosine) gives the sign; a zero remainder is its own sine.
inline void SinCosDouble(double a, double* sine, double* cosine) {
    // Through the integer, as the packed version goes, so that k = 0 is +0
    // and the sine of −0 stays −0.
    const int k = static_cast<int>(std::nearbyint(a * kTwoOverPiDouble));
    const double kd = k;
    const double r = (a - kd * kHalfPiHead) - kd * kHalfPiTail;
    const double z = r * r;
    double ps = kSinDouble[5], pc = kCosDouble[5];
    for (int i = 4; i >= 0; --i) {
        ps = kSinDouble[i] + z * ps;
        pc = kCosDouble[i] + z * pc;
    }
    // r + (r·z)·ps would make the sine of −0 +0.
    const double sinR = r == 0.0 ? r : r + (r * z) * ps;
    const double cosR = (1.0 - z * 0.5) + (z * z) * pc;
    const double s = (k & 1) ? cosR : sinR;
    const double c = (k & 1) ? sinR : cosR;
    *sine = (k & 2) ? -s : s;
    *cosine = ((k + 1) & 2) ? -c : c;
}

} // namespace txmath::sincos
