// The cluster-fit tables, computed once from the step weights.
#include "codec/dxt_cluster_tables.h"

namespace txlib {
namespace dxtq {

namespace {

// Builds every cut of 16 sorted points into four or three ordered clusters, with each cut's
// least-squares sums and the coefficients the cluster fit reads. FourTable and ThreeTable walk the
// cuts in loop order, pass the size-weighted weight sums of each cut to Coefficients, and pack its
// bounds. The accessors build each table on first use and return it.
constexpr int kPoints = 16;
constexpr int kFourCuts = 969;  // (16 + 3 choose 3)
constexpr int kThreeCuts = 153; // (16 + 2 choose 2)

// Step weights of the first endpoint in ninths (four steps) or quarters of
// a square (three steps: 1, 1/2, 0 squared and multiplied are in quarters).
ClusterCut Coefficients(double a, double b, double c) {
    const double det = a * b - c * c;
    // det is never negative and is 0 only when every point sits in one cluster; for example i = j
    // = k = 0 gives a = 0, b = 16, c = 0. The fit terms then stay 0 and only a, b and c are kept.
    if (det <= 1e-9) return {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, float(a), float(b), float(c)};
    return {static_cast<float>((b + 2.0 * c + a) / det),
            static_cast<float>((2.0 * c + 2.0 * a) / det),
            static_cast<float>(a / det),
            static_cast<float>(a / det),
            static_cast<float>(b / det),
            static_cast<float>(c / det),
            float(a),
            float(b),
            float(c)};
}

struct FourTable {
    ClusterCut cuts[kFourCuts];
    int32_t bounds[kFourCuts];
    ClusterTable table;
    FourTable() {
        int t = 0;
        for (int i = 0; i <= kPoints; ++i) {
            for (int j = i; j <= kPoints; ++j) {
                for (int k = j; k <= kPoints; ++k, ++t) {
                    // These are the cluster sizes. Step weights 1, 2/3, 1/3 and 0, squared or
                    // multiplied by their complements, give the ninths below.
                    const double n0 = i, n1 = j - i, n2 = k - j, n3 = kPoints - k;
                    cuts[t] = Coefficients((9 * n0 + 4 * n1 + n2) / 9, (n1 + 4 * n2 + 9 * n3) / 9,
                                           (2 * n1 + 2 * n2) / 9);
                    // Each bound is at most 16, so eight bits a field hold it.
                    bounds[t] = i | (j << 8) | (k << 16);
                }
            }
        }
        table = {t, cuts, bounds};
    }
};

struct ThreeTable {
    ClusterCut cuts[kThreeCuts];
    int32_t bounds[kThreeCuts];
    ClusterTable table;
    ThreeTable() {
        int t = 0;
        for (int i = 0; i <= kPoints; ++i) {
            for (int j = i; j <= kPoints; ++j, ++t) {
                const double n0 = i, n1 = j - i, n2 = kPoints - j;
                // Step weights are 1, 1/2 and 0. For example, i = 4 and j = 10 give a = 5.5, b =
                // 7.5 and c = 1.5.
                cuts[t] = Coefficients((4 * n0 + n1) / 4, (n1 + 4 * n2) / 4, n1 / 4);
                bounds[t] = i | (j << 8) | (kPoints << 16);
            }
        }
        table = {t, cuts, bounds};
    }
};

} // namespace

const ClusterTable& FourClusterTable() {
    // A function-local static is built once, on the first call, and C++11 makes that first
    // construction thread-safe.
    static const FourTable table;
    return table.table;
}

const ClusterTable& ThreeClusterTable() {
    static const ThreeTable table;
    return table.table;
}

} // namespace dxtq
} // namespace txlib
