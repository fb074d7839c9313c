// The choice of path for the quality-level encoders, and their scalar
// instance.
#include "codec/dxt_level_paths.h"

#include "codec/dxt_alpha_fit.h"
#include "codec/dxt_color_fit.h"
#include "codec/dxt_lanes.h"
#include "codec/simd_support.h"

namespace txlib {
namespace dxtq {

const LevelPath& ScalarLevelPath() {
    static const LevelPath path = {EncodeGroups<ColorFit<ScalarLanes>, ColorJob>,
                                   EncodeGroups<AlphaFit<ScalarLanes>, AlphaJob>};
    return path;
}

const LevelPath& ChosenLevelPath() {
#if TX_CODEC_AVX2
    if (UseAvx2()) return Avx2LevelPath();
#endif
    return ScalarLevelPath();
}

} // namespace dxtq
} // namespace txlib
