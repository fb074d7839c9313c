// The tables of the cluster fit: every way of cutting 16 points, sorted
// along a line, into consecutive clusters that take the palette's steps in
// order, with what the least-squares endpoints of each cut need.
#pragma once

#include <cstdint>

namespace txlib {
namespace dxtq {

// One cut of the sorted points: points [0, first) take step 0 (the first
// endpoint), [first, second) step 1, [second, third) step 2 and the rest the
// last step. With three steps `third` is 16.
//
// For step weights alpha (1 at the first endpoint, 0 at the second) and
// beta = 1 - alpha summed over the points, A = sum alpha^2, B = sum beta^2,
// C = sum alpha beta and det = A B - C^2; the coefficients are B / det,
// 2 C / det and A / det (0 when det is 0: every point in one cluster, which
// the single-colour search covers). With X = sum alpha x and Y = sum beta x
// per channel, the least-squares endpoints are (X B - Y C) / det and
// (Y A - X C) / det, and the squared error they leave is the sum of the
// squares of the points less (B X^2 - 2 C X Y + A Y^2) / det: the cut that
// maximises that quantity fits best. With Y = T - X for the sum T of the
// points, it is (B + 2C + A) / det X^2 - (2C + 2A) / det X T + A / det T^2,
// the form the search uses (`ofXX`, `ofXT`, `ofTT`).
struct ClusterCut {
    float ofXX;
    float ofXT;
    float ofTT;
    float overDetA;
    float overDetB;
    float overDetC;
    float a, b, c;
};

struct ClusterTable {
    int32_t count;
    const ClusterCut* cuts;
    // first | second << 8 | third << 16, by cut.
    const int32_t* bounds;
};

// 969 cuts into four clusters, in the order of the loops first <= second <=
// third; 153 cuts into three, first <= second.
const ClusterTable& FourClusterTable();
const ClusterTable& ThreeClusterTable();

} // namespace dxtq
} // namespace txlib
