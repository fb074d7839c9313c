// The single-colour tables, searched once over every endpoint pair.
#include "codec/dxt_single_color.h"

namespace txlib {
namespace dxtq {

namespace {

// Distances are kept in units of a third (or a half) of a level, so that
// the search is exact in integers.
void Fill(int32_t* table, int bits, bool third) {
    const int32_t top = (1 << bits) - 1;
    for (int32_t v = 0; v < 256; ++v) {
        int32_t best = -1, bestDistance = 0, bestSpread = 0;
        for (int32_t a = 0; a <= top; ++a) {
            for (int32_t b = 0; b <= top; ++b) {
                const int32_t ea = bits == 5 ? Expand5(a) : Expand6(a);
                const int32_t eb = bits == 5 ? Expand5(b) : Expand6(b);
                const int32_t step = third ? 2 * ea + eb : ea + eb;
                int32_t distance = step - (third ? 3 : 2) * v;
                distance = distance < 0 ? -distance : distance;
                const int32_t spread = a > b ? a - b : b - a;
                if (best < 0 || distance < bestDistance ||
                    (distance == bestDistance && spread < bestSpread)) {
                    best = a | (b << 8);
                    bestDistance = distance;
                    bestSpread = spread;
                }
            }
        }
        table[v] = best;
    }
}

struct Tables {
    SingleColorTables t;
    Tables() {
        Fill(t.third5, 5, true);
        Fill(t.third6, 6, true);
        Fill(t.half5, 5, false);
        Fill(t.half6, 6, false);
    }
};

} // namespace

const SingleColorTables& SingleColorTable() {
    static const Tables tables;
    return tables.t;
}

} // namespace dxtq
} // namespace txlib
