// Every processor variant against the plain variant of its slot, over random
// and edge inputs, with the output apart from the inputs and placed over
// them: agreement within a bound per operation, in units in the last place
// of the largest component of the plain result.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <random>
#include <string>

#include "math_environment.h"
#include "variant_cases.h"

namespace mathtest {
namespace {

using txmath::MathTable;
using txmath::VariantSet;

const struct {
    VariantSet set;
    const char* name;
} kSets[] = {{VariantSet::kX86, "x86"},
             {VariantSet::kSse, "SSE"},
             {VariantSet::kSse2, "SSE2"},
             {VariantSet::k3dNow, "3DNow!"}};

// The difference of two outcomes in units in the last place of the largest
// finite component of `plain`; infinite where they differ in kind (null
// against an output, NaN or infinity against a number).
double Ulps(const Outcome& plain, const Outcome& variant) {
    if (plain.returnedOutput != variant.returnedOutput) return INFINITY;
    if (plain.values.size() != variant.values.size()) return INFINITY;
    float scale = FLT_MIN;
    for (float v : plain.values)
        if (std::isfinite(v)) scale = std::fmax(scale, std::fabs(v));
    const double ulp = std::nextafter(scale, INFINITY) - scale;
    double worst = 0;
    for (size_t i = 0; i < plain.values.size(); ++i) {
        const float p = plain.values[i], v = variant.values[i];
        if (std::isnan(p) || std::isnan(v)) {
            if (std::isnan(p) != std::isnan(v)) return INFINITY;
            continue;
        }
        if (std::isinf(p) || std::isinf(v)) {
            if (p != v) return INFINITY;
            continue;
        }
        worst = std::fmax(worst, std::fabs(double(p) - double(v)) / ulp);
    }
    return worst;
}

// The plain variants of composed operations reach their parts through the
// dispatch table, which holds the plain table here.
using MathVariants = mathtest::PlainMathTest;

TEST_F(MathVariants, AgreeWithThePlainVariantsWithinTheirBounds) {
    constexpr int kRandomRounds = 400;
    const MathTable& plain = txmath::PlainTable();
    const std::vector<EdgeInputs> edges = EdgeCases();
    for (const auto& set : kSets) {
        const MathTable& column = txmath::VariantTable(set.set);
        const MathTable variants = txmath::Overlaid(plain, column);
        const int setIndex = static_cast<int>(set.set) - 1;
        for (const VariantCase& c : VariantCases()) {
            const int bound = c.ulps[setIndex];
            const bool replaced = txmath::SlotEntry(column, c.slot) != nullptr;
            SCOPED_TRACE(testing::Message() << set.name << " " << c.name);
            if (!replaced) {
                // (Every set of this build replaces the matrix product.)
                if (column.MatrixMultiply != nullptr) {
                    EXPECT_EQ(bound, kNotReplaced);
                }
                continue;
            }
            ASSERT_NE(bound, kNotReplaced);
            std::mt19937 random(1234u + static_cast<unsigned>(c.slot));
            double worst = 0;
            std::string worstAt = "nowhere";
            auto compare = [&](const Inputs& in, const std::string& what) {
                const Outcome apart = c.run(plain, in, Placement::kApart);
                for (Placement p :
                     {Placement::kApart, Placement::kFirstInput, Placement::kSecondInput}) {
                    const std::string where =
                        what + ", placement " + std::to_string(static_cast<int>(p));
                    // The plain variants themselves do not mind where the
                    // output lies (where they write one).
                    const Outcome expected = c.run(plain, in, p);
                    if (expected.returnedOutput && Ulps(apart, expected) != 0.0)
                        ADD_FAILURE() << "plain variant differs with its output at " << where;
                    const double ulps = Ulps(expected, c.run(variants, in, p));
                    if (ulps > worst) {
                        worst = ulps;
                        worstAt = where;
                    }
                }
            };
            for (int round = 0; round < kRandomRounds; ++round)
                compare(RandomInputs(c.kind, random), "random inputs " + std::to_string(round));
            for (const EdgeInputs& edge : edges)
                compare(edge.inputs, edge.name);
            EXPECT_LE(worst, bound) << "at " << worstAt;
        }
    }
}

} // namespace
} // namespace mathtest
