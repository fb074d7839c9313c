// The quality-level encoders, eight blocks at a time. This file alone is
// compiled for AVX2 (CMakeLists.txt), and it includes nothing but the
// encoders' templates and plain data, so that no inline function of another
// header is compiled here with AVX2 instructions and shared with callers
// that run without them; ChosenLevelPath calls it only where AVX2 runs.
#include "codec/dxt_alpha_fit.h"
#include "codec/dxt_color_fit.h"
#include "codec/dxt_lanes.h"
#include "codec/dxt_level_paths.h"

#if defined(__AVX2__)

namespace txlib {
namespace dxtq {

const LevelPath& Avx2LevelPath() {
    static const LevelPath path = {EncodeGroups<ColorFit<Avx2Lanes>, ColorJob>,
                                   EncodeGroups<AlphaFit<Avx2Lanes>, AlphaJob>};
    return path;
}

} // namespace dxtq
} // namespace txlib

#endif
