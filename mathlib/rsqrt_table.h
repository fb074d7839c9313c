// The x86 set's reciprocal square root: 512 linear pieces over one factor of
// four, no refinement. Exposed for its tests.
#pragma once

#include <cstdint>
#include <cstring>

namespace txmath::x86 {

struct LinearPiece {
    float slope;
    float offset;
};

// Pieces 0-255 cover s' in [0.5, 1) in steps of 1/512, pieces 256-511 cover
// [1, 2) in steps of 1/256: a float's lowest exponent bit and top 8 mantissa
// bits select the piece, and the rest of the exponent scales the result.
constexpr int kRsqrtPieces = 512;

namespace detail {

// sqrt in double by Newton's method, for building the table at compile time.
constexpr double Sqrt(double a) {
    double x = a < 1.0 ? 1.0 : a;
    for (int i = 0; i < 64; ++i) {
        const double next = 0.5 * (x + a / x);
        if (next == x) break;
        x = next;
    }
    return x;
}

constexpr float RsqrtAt(double s) {
    return static_cast<float>(1.0 / Sqrt(s));
}

struct RsqrtTable {
    LinearPiece pieces[kRsqrtPieces];
};

// Each piece is the chord through the single-precision values of 1 / sqrt
// at its two ends, computed in single precision.
constexpr RsqrtTable MakeRsqrtTable() {
    RsqrtTable table{};
    for (int i = 0; i < kRsqrtPieces; ++i) {
        const bool upper = i >= 256;
        const double step = upper ? 1.0 / 256.0 : 1.0 / 512.0;
        const double start = (upper ? 1.0 : 0.5) + (i % 256) * step;
        const float atStart = RsqrtAt(start);
        const float atEnd = RsqrtAt(start + step);
        const float slope = (atEnd - atStart) * static_cast<float>(1.0 / step);
        const float offset = atStart - slope * static_cast<float>(start);
        table.pieces[i] = LinearPiece{slope, offset};
    }
    return table;
}

} // namespace detail

inline constexpr detail::RsqrtTable kRsqrtTable = detail::MakeRsqrtTable();

// 1 / sqrt(s) from the table, for s > 0. Infinity gives 0 and NaN gives NaN,
// as the exact reciprocal square root would.
inline float TableRsqrt(float s) {
    uint32_t bits;
    std::memcpy(&bits, &s, sizeof bits);
    uint32_t exponent = (bits >> 23) & 0xFF;
    if (exponent == 0xFF) return bits & 0x7FFFFF ? s : 0.0f;
    float unscale = 1.0f;
    if (exponent == 0) {
        // Below the normal range: scaled up by 2^24 first (exactly), and the
        // result by 2^12 afterwards.
        s *= 16777216.0f;
        std::memcpy(&bits, &s, sizeof bits);
        exponent = (bits >> 23) & 0xFF;
        unscale = 4096.0f;
    }
    const uint32_t odd = exponent & 1;
    const uint32_t index = (odd << 8) | ((bits >> 15) & 0xFF);
    // s' = s scaled by an even power of two into [0.5, 2): exponent 126 or
    // 127 with the mantissa of s.
    const uint32_t scaledBits = (bits & 0x7FFFFF) | ((126 + odd) << 23);
    float scaled;
    std::memcpy(&scaled, &scaledBits, sizeof scaled);
    // s = s' × 2^(2k), so 1 / sqrt(s) = f(s') × 2^-k.
    const int k = (static_cast<int>(exponent) - 126 - static_cast<int>(odd)) / 2;
    const uint32_t powerBits = static_cast<uint32_t>(127 - k) << 23;
    float power;
    std::memcpy(&power, &powerBits, sizeof power);
    const LinearPiece& piece = kRsqrtTable.pieces[index];
    return (piece.slope * scaled + piece.offset) * power * unscale;
}

} // namespace txmath::x86
