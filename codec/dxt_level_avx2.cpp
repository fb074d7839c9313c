// The quality-level encoders, eight blocks at a time: the AVX2 variants of
// the codecs' slots DxtLevelColor and DxtLevelAlpha. This file alone is
// compiled for AVX2 (CMakeLists.txt), and it includes nothing but the
// encoders' templates, plain data and the slot table's declarations, so that
// no inline function of another header is compiled here with AVX2
// instructions and shared with callers that run without them; the slot table
// installs these only where AVX2 runs.
#include "codec/dxt_alpha_fit.h"
#include "codec/dxt_color_fit.h"
#include "codec/dxt_lanes.h"
#include "codec/dxt_level_paths.h"

#if defined(__AVX2__)

namespace txlib {

void codecslots::avx2::DxtLevelColor(const dxtq::ColorJob& job) {
    dxtq::EncodeGroups<dxtq::ColorFit<dxtq::Avx2Lanes>, dxtq::ColorJob>(job);
}

void codecslots::avx2::DxtLevelAlpha(const dxtq::AlphaJob& job) {
    dxtq::EncodeGroups<dxtq::AlphaFit<dxtq::Avx2Lanes>, dxtq::AlphaJob>(job);
}

} // namespace txlib

#endif
