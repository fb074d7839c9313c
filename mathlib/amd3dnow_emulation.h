// The 3DNow! instruction set as the 3DNow! variants use it, in portable code:
// an MMX register holds two single-precision floats, sums across a register
// come from PFACC, and there is no division or square root, only estimates
// (PFRCP to 14 bits, PFRSQRT to 15 bits) and the two-step refinements
// PFRCPIT1/PFRSQIT1 then PFRCPIT2, whose intermediate error term the
// processor keeps wider than single precision.
//
// Where the real instructions have no IEEE special values (a zero divisor
// saturating to the largest float, infinities absent), the emulation keeps
// the IEEE results instead, so that the set's special cases agree with the
// plain variants: 1 / 0 refines to infinity, 1 / ∞ is 0, NaN stays NaN.
#pragma once

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "tx/math_types.h"

namespace txmath::amd3dnow {

// One MMX register: two floats.
struct Mm {
    float lo;
    float hi;
};

inline Mm Pfadd(Mm a, Mm b) {
    return Mm{a.lo + b.lo, a.hi + b.hi};
}
inline Mm Pfsub(Mm a, Mm b) {
    return Mm{a.lo - b.lo, a.hi - b.hi};
}
inline Mm Pfmul(Mm a, Mm b) {
    return Mm{a.lo * b.lo, a.hi * b.hi};
}
// Sums across: the low half of the result from a, the high half from b.
inline Mm Pfacc(Mm a, Mm b) {
    return Mm{a.lo + a.hi, b.lo + b.hi};
}
inline Mm Punpckldq(Mm a, Mm b) {
    return Mm{a.lo, b.lo};
}
inline Mm Punpckhdq(Mm a, Mm b) {
    return Mm{a.hi, b.hi};
}
inline Mm Splat(float v) {
    return Mm{v, v};
}
// Both halves negated where the sign mask says so (PXOR with sign bits).
inline Mm Negate(Mm a, bool lo, bool hi) {
    return Mm{lo ? -a.lo : a.lo, hi ? -a.hi : a.hi};
}

namespace detail {

// `value` rounded to `bits` significant bits: within 2^-bits of it.
inline float Estimate(double value, int bits) {
    float f = static_cast<float>(value);
    if (!std::isfinite(f)) return f;
    uint32_t word;
    std::memcpy(&word, &f, sizeof word);
    const uint32_t dropped = (1u << (24 - bits)) - 1u;
    word = (word + (dropped + 1) / 2) & ~dropped;
    std::memcpy(&f, &word, sizeof f);
    return f;
}

} // namespace detail

// PFRCP: 1 / b to 14 bits, in both halves; 0 saturates to the largest float
// of its sign.
inline Mm Pfrcp(float b) {
    float r;
    if (b == 0.0f) {
        r = std::copysign(FLT_MAX, b);
    } else if (!std::isfinite(b)) {
        r = 1.0f / b;
    } else {
        r = detail::Estimate(1.0 / static_cast<double>(b), 14);
    }
    return Splat(r);
}

// PFRSQRT: 1 / sqrt(|s|) to 15 bits, in both halves; 0 saturates to the
// largest float.
inline Mm Pfrsqrt(float s) {
    const float a = std::fabs(s);
    float r;
    if (a == 0.0f) {
        r = FLT_MAX;
    } else if (!std::isfinite(a)) {
        r = 1.0f / std::sqrt(a);
    } else {
        r = detail::Estimate(1.0 / std::sqrt(static_cast<double>(a)), 15);
    }
    return Splat(r);
}

// PFRCPIT1: the error term 1 − b·x0 of an estimate x0 of 1 / b.
inline Mm Pfrcpit1(Mm b, Mm x0) {
    auto term = [](float bb, float x) {
        return static_cast<float>(1.0 - static_cast<double>(bb) * static_cast<double>(x));
    };
    return Mm{term(b.lo, x0.lo), term(b.hi, x0.hi)};
}

// PFRSQIT1: the halved error term (1 − s·x0²)/2 of an estimate x0 of
// 1 / sqrt(s), given x0² (from PFMUL).
inline Mm Pfrsqit1(Mm x0Squared, Mm s) {
    auto term = [](float sq, float ss) {
        return static_cast<float>(0.5 * (1.0 - static_cast<double>(ss) * static_cast<double>(sq)));
    };
    return Mm{term(x0Squared.lo, s.lo), term(x0Squared.hi, s.hi)};
}

// PFRCPIT2: the refined value x0 + x0·e.
inline Mm Pfrcpit2(Mm e, Mm x0) {
    return Pfadd(x0, Pfmul(x0, e));
}

// 1 / b as 3DNow! code computes it: the estimate and both refinement steps.
inline float Reciprocal(float b) {
    const Mm x0 = Pfrcp(b);
    if (!std::isfinite(b) || !std::isfinite(x0.lo)) return x0.lo;
    return Pfrcpit2(Pfrcpit1(Splat(b), x0), x0).lo;
}

// 1 / sqrt(s) for s > 0 as 3DNow! code computes it; the IEEE value for 0,
// infinity and NaN.
inline float ReciprocalSqrt(float s) {
    if (!(s > 0.0f) || !std::isfinite(s)) return 1.0f / std::sqrt(s);
    const Mm x0 = Pfrsqrt(s);
    return Pfrcpit2(Pfrsqit1(Pfmul(x0, x0), Splat(s)), x0).lo;
}

// sqrt(s) = s × 1 / sqrt(s) for s > 0; the IEEE value otherwise (0, a
// negative number, infinity, NaN).
inline float Sqrt(float s) {
    if (!(s > 0.0f) || !std::isfinite(s)) return std::sqrt(s);
    return s * ReciprocalSqrt(s);
}

} // namespace txmath::amd3dnow
