// Where the processor variants differ from the plain ones on purpose: the
// normalisations' lines for zero and for "already of unit length", the x86
// set's reciprocal square root table, the 3DNow! estimates, and the sine and
// cosine that the SSE2 and 3DNow! sets compute themselves.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <random>

#include "math_environment.h"
#include "mathlib/amd3dnow_emulation.h"
#include "mathlib/math_slots.h"
#include "mathlib/rsqrt_table.h"
#include "mathlib/sincos_poly.h"

// The project's internals, used unqualified.
using namespace txlib;
using namespace txwin32;

namespace {

using txmath::MathTable;
using txmath::VariantSet;

const MathTable& Set(VariantSet set) {
    static const MathTable x86 = Overlaid(txmath::PlainTable(), VariantTable(VariantSet::kX86));
    static const MathTable sse = Overlaid(txmath::PlainTable(), VariantTable(VariantSet::kSse));
    static const MathTable sse2 = Overlaid(txmath::PlainTable(), VariantTable(VariantSet::kSse2));
    static const MathTable amd = Overlaid(txmath::PlainTable(), VariantTable(VariantSet::k3dNow));
    switch (set) {
    case VariantSet::kX86:
        return x86;
    case VariantSet::kSse:
        return sse;
    case VariantSet::kSse2:
        return sse2;
    case VariantSet::k3dNow:
        return amd;
    case VariantSet::kPlain:
        break;
    }
    return txmath::PlainTable();
}

using VariantDifferences = mathtest::PlainMathTest;

bool HaveSse() {
    return txmath::SlotEntry(VariantTable(VariantSet::kSse), 0) != nullptr;
}

enum class Result { kZero, kUnchanged, kUnitLength };

void ExpectResult(const D3DVECTOR& in, const D3DVECTOR& out, Result expected, float ulps) {
    switch (expected) {
    case Result::kZero:
        EXPECT_TRUE(out.x == 0 && out.y == 0 && out.z == 0)
            << out.x << " " << out.y << " " << out.z;
        break;
    case Result::kUnchanged:
        EXPECT_EQ(std::memcmp(&in, &out, sizeof in), 0) << out.x << " " << out.y << " " << out.z;
        break;
    case Result::kUnitLength: {
        const double length =
            std::sqrt(double(in.x) * in.x + double(in.y) * in.y + double(in.z) * in.z);
        const double tolerance = ulps * 5.9604645e-8; // ulps of values in [0.5, 1)
        EXPECT_NEAR(out.x, in.x / length, tolerance);
        EXPECT_NEAR(out.y, in.y / length, tolerance);
        EXPECT_NEAR(out.z, in.z / length, tolerance);
        break;
    }
    }
}

// The 3-vector normalisations, set by set: where each gives zero, where each
// keeps the vector as it is.
TEST_F(VariantDifferences, Vec3NormalizeDrawsItsLinesPerSet) {
    using R = Result;
    const struct {
        const char* what;
        D3DVECTOR in;
        Result plain, x86, sse, amd3dNow;
    } cases[] = {
        {"exact zero", {0, 0, 0}, R::kZero, R::kZero, R::kZero, R::kZero},
        // s = 1e-38, below the smallest normal float but not 0.
        {"square 1e-38", {1e-19f, 0, 0}, R::kZero, R::kUnitLength, R::kZero, R::kZero},
        // s = 1e-60 is 0 in single precision.
        {"square 1e-60", {1e-30f, 0, 0}, R::kZero, R::kZero, R::kZero, R::kZero},
        // s = 1e-20: normal, but below 2^-46.
        {"square 1e-20", {1e-10f, 0, 0}, R::kUnitLength, R::kUnitLength, R::kZero, R::kUnitLength},
        // s = 1e-12, above every line.
        {"square 1e-12",
         {0, 1e-6f, 0},
         R::kUnitLength,
         R::kUnitLength,
         R::kUnitLength,
         R::kUnitLength},
        // s = 1.000008: within 0.00001 of 1 but not within 2^-23.
        {"square 1.000008",
         {1.000004f, 0, 0},
         R::kUnitLength,
         R::kUnchanged,
         R::kUnitLength,
         R::kUnitLength},
        {"square 0.999992",
         {0, 0, 0.999996f},
         R::kUnitLength,
         R::kUnchanged,
         R::kUnitLength,
         R::kUnitLength},
        {"square 1.0001",
         {0, 1.00005f, 0},
         R::kUnitLength,
         R::kUnitLength,
         R::kUnitLength,
         R::kUnitLength},
        {"3-4-5", {3, 0, 4}, R::kUnitLength, R::kUnitLength, R::kUnitLength, R::kUnitLength},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        D3DVECTOR out;
        txmath::PlainTable().Vec3Normalize(&out, &c.in);
        ExpectResult(c.in, out, c.plain, 1);
        Set(VariantSet::kX86).Vec3Normalize(&out, &c.in);
        ExpectResult(c.in, out, c.x86, 24);
        Set(VariantSet::k3dNow).Vec3Normalize(&out, &c.in);
        ExpectResult(c.in, out, c.amd3dNow, 2);
        if (!HaveSse()) continue;
        for (VariantSet s : {VariantSet::kSse, VariantSet::kSse2}) {
            Set(s).Vec3Normalize(&out, &c.in);
            ExpectResult(c.in, out, c.sse, 6);
        }
    }
}

// The 4-vector and quaternion normalisations of the processor sets keep the
// plain line for zero; none keeps a vector as it is, so a unit vector comes
// out through the estimate of 1 / sqrt.
TEST_F(VariantDifferences, Vec4AndQuaternionNormalizeKeepThePlainZeroLine) {
    std::vector<VariantSet> sets = {VariantSet::k3dNow};
    if (HaveSse()) sets.insert(sets.end(), {VariantSet::kSse, VariantSet::kSse2});
    for (VariantSet s : sets) {
        SCOPED_TRACE(static_cast<int>(s));
        const Vector4 tiny{1e-20f, 0, 0, 1e-20f}, small{1e-10f, 0, 0, 0};
        Vector4 out;
        Set(s).Vec4Normalize(&out, &tiny);
        EXPECT_TRUE(out.x == 0 && out.w == 0);
        Set(s).Vec4Normalize(&out, &small);
        EXPECT_NEAR(out.x, 1.0f, 4e-7f);
        const Quaternion q{0, 0, 1e-20f, 0}, r{0, 0, 0, 2};
        Quaternion qOut;
        Set(s).QuaternionNormalize(&qOut, &q);
        EXPECT_EQ(qOut.z, 0.0f);
        Set(s).QuaternionNormalize(&qOut, &r);
        EXPECT_NEAR(qOut.w, 1.0f, 4e-7f);
    }
}

TEST(X86ReciprocalSquareRoot, TableHoldsTheChordsOfOneOverSqrt) {
    const auto& pieces = txmath::x86::kRsqrtTable.pieces;
    EXPECT_EQ(pieces[0].slope, -1.4100952f);
    EXPECT_EQ(pieces[0].offset, 2.1192613f);
    EXPECT_EQ(pieces[1].slope, -1.4018555f);
    EXPECT_EQ(pieces[1].offset, 2.1151252f);
    // Every piece: the chord through the single-precision values of 1 / sqrt
    // at its ends, taken in single precision (recomputed here at run time
    // with the library's square root).
    for (int i = 0; i < txmath::x86::kRsqrtPieces; ++i) {
        const double step = i >= 256 ? 1.0 / 256 : 1.0 / 512;
        const double start = (i >= 256 ? 1.0 : 0.5) + (i % 256) * step;
        const float atStart = static_cast<float>(1.0 / std::sqrt(start));
        const float atEnd = static_cast<float>(1.0 / std::sqrt(start + step));
        const float slope = (atEnd - atStart) * static_cast<float>(1.0 / step);
        EXPECT_EQ(pieces[i].slope, slope) << i;
        EXPECT_EQ(pieces[i].offset, atStart - slope * static_cast<float>(start)) << i;
    }
}

TEST(X86ReciprocalSquareRoot, LinearPiecesWithoutRefinement) {
    using txmath::x86::TableRsqrt;
    // Exact where the chords meet the curve: at the start of each piece
    // (within the single-precision rounding of the chord).
    EXPECT_NEAR(TableRsqrt(1.0f), 1.0f, 1.2e-7f);
    EXPECT_NEAR(TableRsqrt(0.25f), 2.0f, 2.4e-7f);
    // Powers of four scale the result by powers of two, exactly.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> mantissa(1.0f, 4.0f);
    double worst = 0;
    for (int i = 0; i < 20000; ++i) {
        const float s = mantissa(random);
        const float r = TableRsqrt(s);
        EXPECT_EQ(TableRsqrt(s * 4096.0f), r / 64.0f);
        EXPECT_EQ(TableRsqrt(s / 1099511627776.0f), r * 1048576.0f); // 2^-40, 2^20
        worst = std::fmax(worst, std::fabs(r * std::sqrt(double(s)) - 1.0));
    }
    // No refinement: the chords are off by up to 1.5e-6 between their ends
    // (and the evaluation rounds).
    EXPECT_LT(worst, 1.6e-6);
    EXPECT_GT(worst, 1e-6);
    // Below the normal range, and the special values.
    EXPECT_NEAR(TableRsqrt(1e-40f) * std::sqrt(double(1e-40f)), 1.0, 2e-6);
    EXPECT_NEAR(TableRsqrt(FLT_MAX) * std::sqrt(double(FLT_MAX)), 1.0, 2e-6);
    EXPECT_EQ(TableRsqrt(INFINITY), 0.0f);
    EXPECT_TRUE(std::isnan(TableRsqrt(NAN)));
}

TEST(Amd3dNowEmulation, EstimatesAndTheirRefinement) {
    using namespace txmath::amd3dnow;
    std::mt19937 random(11);
    std::uniform_real_distribution<float> exponent(-30.0f, 30.0f);
    double worstEstimate = 0, worstRsqrtEstimate = 0, worstReciprocal = 0, worstRsqrt = 0,
           worstSqrt = 0;
    for (int i = 0; i < 20000; ++i) {
        const float b = std::exp2(exponent(random)) * (i % 2 ? -1.0f : 1.0f);
        const double exact = 1.0 / double(b);
        worstEstimate = std::fmax(worstEstimate, std::fabs(Pfrcp(b).lo / exact - 1));
        worstReciprocal = std::fmax(worstReciprocal, std::fabs(Reciprocal(b) / exact - 1));
        const float s = std::fabs(b);
        const double exactRsqrt = 1.0 / std::sqrt(double(s));
        worstRsqrtEstimate =
            std::fmax(worstRsqrtEstimate, std::fabs(Pfrsqrt(s).lo / exactRsqrt - 1));
        worstRsqrt = std::fmax(worstRsqrt, std::fabs(ReciprocalSqrt(s) / exactRsqrt - 1));
        worstSqrt = std::fmax(worstSqrt, std::fabs(Sqrt(s) * exactRsqrt - 1));
    }
    // The estimates to 14 and 15 bits; after both refinement steps, within
    // about an ulp of single precision.
    EXPECT_LT(worstEstimate, std::exp2(-14));
    EXPECT_GT(worstEstimate, std::exp2(-16));
    EXPECT_LT(worstRsqrtEstimate, std::exp2(-15));
    EXPECT_GT(worstRsqrtEstimate, std::exp2(-17));
    EXPECT_LT(worstReciprocal, std::exp2(-23));
    EXPECT_LT(worstRsqrt, std::exp2(-23));
    EXPECT_LT(worstSqrt, 1.5 * std::exp2(-23));

    // The estimate of 1 / 0 saturates as the processor's does; refined, it
    // becomes the IEEE infinity that callers rely on.
    EXPECT_EQ(Pfrcp(0.0f).lo, FLT_MAX);
    EXPECT_EQ(Reciprocal(0.0f), INFINITY);
    EXPECT_EQ(Reciprocal(-0.0f), -INFINITY);
    EXPECT_EQ(Reciprocal(INFINITY), 0.0f);
    EXPECT_TRUE(std::isnan(Reciprocal(NAN)));
    EXPECT_EQ(Reciprocal(1e-40f), INFINITY); // beyond the largest float
    EXPECT_EQ(Pfrsqrt(0.0f).lo, FLT_MAX);
    EXPECT_EQ(ReciprocalSqrt(0.0f), INFINITY);
    EXPECT_EQ(ReciprocalSqrt(INFINITY), 0.0f);
    EXPECT_EQ(Sqrt(0.0f), 0.0f);
    EXPECT_EQ(Sqrt(INFINITY), INFINITY);
    EXPECT_TRUE(std::isnan(Sqrt(-1.0f)));
    // PFACC sums across each operand.
    const Mm sums = Pfacc(Mm{1.0f, 2.0f}, Mm{10.0f, 20.0f});
    EXPECT_EQ(sums.lo, 3.0f);
    EXPECT_EQ(sums.hi, 30.0f);
}

// The sine and cosine that the SSE2 and 3DNow! sets compute themselves,
// against the plain variants', over many turns and past the reduced range,
// where all fall back to the C library. The 3DNow! set works in single
// precision and stays within an ulp of 1 (two ulps of the values just below
// it); the SSE2 set repeats the plain variants' double-precision steps two
// lanes at a time and gives their bits.
TEST_F(VariantDifferences, OwnSineAndCosine) {
    struct Sweep {
        const char* name;
        const MathTable* table;
        double bound;
    };
    std::vector<Sweep> sweeps = {{"3DNow!", &Set(VariantSet::k3dNow), std::exp2(-23)}};
    if (HaveSse()) sweeps.push_back({"SSE2", &Set(VariantSet::kSse2), 0.0});
    for (const Sweep& sweep : sweeps) {
        SCOPED_TRACE(sweep.name);
        const MathTable& t = *sweep.table;
        double worst = 0;
        for (float angle = -8200.0f; angle <= 8200.0f; angle += 0.37109375f) {
            D3DMATRIX mine, plain;
            for (auto rotation : {&MathTable::MatrixRotationX, &MathTable::MatrixRotationY}) {
                (t.*rotation)(&mine, angle);
                (txmath::PlainTable().*rotation)(&plain, angle);
                for (int r = 0; r < 4; ++r)
                    for (int c = 0; c < 4; ++c)
                        worst = std::fmax(worst, std::fabs(double(mine.m[r][c]) - plain.m[r][c]));
            }
        }
        EXPECT_LE(worst, sweep.bound);
        for (float angle : {8192.5f, -1e6f, 3e7f, 1e30f}) {
            D3DMATRIX mine, plain;
            t.MatrixRotationX(&mine, angle);
            txmath::PlainTable().MatrixRotationX(&plain, angle);
            EXPECT_EQ(std::memcmp(&mine, &plain, sizeof mine), 0) << angle;
        }
        D3DMATRIX m;
        t.MatrixRotationX(&m, NAN);
        EXPECT_TRUE(std::isnan(m.m[1][1]));
        t.MatrixRotationX(&m, INFINITY);
        EXPECT_TRUE(std::isnan(m.m[1][2]));
    }
    // The SSE set's own sine and cosine (in the yaw-pitch-roll quaternion)
    // are single precision like the 3DNow! set's.
    if (!HaveSse()) return;
    double worst = 0;
    for (float angle = -100.0f; angle <= 100.0f; angle += 0.0173f) {
        Quaternion mine, plain;
        Set(VariantSet::kSse).QuaternionRotationYawPitchRoll(&mine, angle, 0, 0);
        txmath::PlainTable().QuaternionRotationYawPitchRoll(&plain, angle, 0, 0);
        worst = std::fmax(worst, std::fabs(double(mine.y) - plain.y));
        worst = std::fmax(worst, std::fabs(double(mine.w) - plain.w));
    }
    EXPECT_LE(worst, std::exp2(-23));
    EXPECT_GT(worst, 0.0);
}

// The plain variants and the SSE2 set share one sine and cosine, so their
// rotations agree bit for bit on every processor, whatever path the C
// library's own sine would take there: over a spread of bit patterns through
// the whole reduced range (every mantissa pattern class, both signs, zeros
// and the smallest numbers), and over every float of the quarter turns where
// the quadrant changes.
TEST_F(VariantDifferences, Sse2RotationsCarryThePlainBitsThroughoutTheReducedRange) {
    if (!HaveSse()) GTEST_SKIP() << "no SSE2";
    const MathTable& sse2 = Set(VariantSet::kSse2);
    size_t differing = 0, compared = 0;
    auto compare = [&](float angle) {
        for (auto rotation : {&MathTable::MatrixRotationX, &MathTable::MatrixRotationY}) {
            D3DMATRIX mine, plain;
            (sse2.*rotation)(&mine, angle);
            (txmath::PlainTable().*rotation)(&plain, angle);
            if (std::memcmp(&mine, &plain, sizeof mine) != 0 && ++differing <= 5)
                ADD_FAILURE() << "angle " << std::hexfloat << angle;
            ++compared;
        }
    };
    uint32_t limitBits;
    const float limit = txmath::sincos::kReducedRangeLimit;
    std::memcpy(&limitBits, &limit, sizeof limitBits);
    for (uint32_t sign : {0u, 0x80000000u}) {
        for (uint32_t bits = 0; bits <= limitBits; bits += 1021) {
            const uint32_t pattern = bits | sign;
            float angle;
            std::memcpy(&angle, &pattern, sizeof angle);
            compare(angle);
        }
    }
    for (int quarter = -8; quarter <= 8; ++quarter) {
        float angle = static_cast<float>(quarter * 0.78539816339744830962);
        for (int i = 0; i < 2048; ++i) angle = std::nextafter(angle, -INFINITY);
        for (int i = 0; i < 4096; ++i, angle = std::nextafter(angle, INFINITY)) compare(angle);
    }
    EXPECT_EQ(differing, 0u) << "of " << compared;
    EXPECT_GT(compared, 4000000u);
    // The sine of −0 is −0 in both.
    for (const MathTable* table : {&txmath::PlainTable(), &sse2}) {
        D3DMATRIX m;
        table->MatrixRotationX(&m, -0.0f);
        EXPECT_TRUE(std::signbit(m.m[1][2]));
        EXPECT_FALSE(std::signbit(m.m[2][1]));
        EXPECT_EQ(m.m[1][1], 1.0f);
    }
}

} // namespace
