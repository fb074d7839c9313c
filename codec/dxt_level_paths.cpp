// The quality-level encoders, one block per lane: the plain variants of the
// codecs' slots DxtLevelColor and DxtLevelAlpha.
#include "codec/dxt_level_paths.h"

#include "codec/dxt_alpha_fit.h"
#include "codec/dxt_color_fit.h"
#include "codec/dxt_lanes.h"

namespace txlib {

void codecslots::plain::DxtLevelColor(const dxtq::ColorJob& job) {
    dxtq::EncodeGroups<dxtq::ColorFit<dxtq::ScalarLanes>, dxtq::ColorJob>(job);
}

void codecslots::plain::DxtLevelAlpha(const dxtq::AlphaJob& job) {
    dxtq::EncodeGroups<dxtq::AlphaFit<dxtq::ScalarLanes>, dxtq::AlphaJob>(job);
}

} // namespace txlib
