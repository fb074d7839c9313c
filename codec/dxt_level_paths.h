// The two instances of the quality-level encoders, one block at a time and
// eight at a time with AVX2, and the one place that picks between them.
#pragma once

#include "codec/dxt_level_jobs.h"

namespace txlib {
namespace dxtq {

struct LevelPath {
    void (*encodeColor)(const ColorJob& job);
    void (*encodeAlpha)(const AlphaJob& job);
};

// One block per lane, on every processor.
const LevelPath& ScalarLevelPath();
// Eight blocks per lane group; only where AVX2 runs (dxt_level_avx2.cpp).
const LevelPath& Avx2LevelPath();
// The path this processor takes: AVX2 where it runs (and tests allow it),
// else the scalar one. Both give the same bytes.
const LevelPath& ChosenLevelPath();

} // namespace dxtq
} // namespace txlib
