// What the quality-level encoders are given: blocks already made safe and
// scaled to 8-bit levels, the settings of the level, and the tables. Plain
// data, shared by the scalar and the vector instances of the encoders.
#pragma once

#include <cstddef>
#include <cstdint>

#include "codec/dxt_cluster_tables.h"
#include "codec/dxt_single_color.h"

namespace txlib {
namespace dxtq {

// What a level does. Every search runs a fixed number of times for every
// block, so that blocks side by side in vector lanes take the same steps.
struct LevelSettings {
    int axisIterations;    // power iterations toward the principal axis
    int refinePasses;      // least squares, optimal rounding and new indices
    bool clusterFit;       // every cut of the sorted points (four colours)
    bool threeColorSearch; // DXT1: fit the three-colour mode as well
    int clusterRounds;     // cluster fits, each along the line the last one found
    int clusterCuts;       // best cuts of each ranking refined and scored (1, 2 or 4)
    bool clusterRounded;   // cuts ranked also by their error with rounded endpoints
    int nudgePasses;       // passes of -1, 0, +1 moves of each channel's two fields
    int alphaRefinePasses; // alpha: least squares and new indices
    int alphaReach;        // alpha: endpoints tried around each fit, +-reach
};

// Eight blocks ready for the encoders, lane by lane as vectors load them:
// value [channel][pixel][block] with r, g, b and alpha in 0..255, and which
// pixels DXT1 stores as transparent. A group of fewer blocks repeats its
// last block in the lanes it does not fill.
constexpr int kGroupBlocks = 8;
struct PreparedGroup {
    float channel[4][16][kGroupBlocks];
    int32_t transparent[16][kGroupBlocks];
};

struct ColorJob {
    const PreparedGroup* groups; // block i is lane i % 8 of group i / 8
    size_t count;
    uint8_t* out; // the colour block of block i at out + i * stride
    size_t stride;
    bool dxt1;  // the three-colour mode and transparent pixels allowed
    bool black; // DXT1: the three-colour mode's fourth step (black, alpha 0) for dark pixels
    const LevelSettings* settings;
    float scales[3]; // square roots of the channel weights of the squared error
    const ClusterTable* four;
    const ClusterTable* three;
    const SingleColorTables* single;
};

struct AlphaJob {
    // Block i's 16 values (0..255) are values[g * groupStride + pixel * 8 +
    // lane] for group g = i / 8 and lane i % 8.
    const float* values;
    size_t groupStride;
    size_t count;
    uint8_t* out; // the 8-byte block of block i at out + i * stride
    size_t stride;
    const LevelSettings* settings;
};

// Runs an encoder (ColorFit or AlphaFit over some lanes) on every group of
// blocks of its job, kWidth blocks at a time.
template <class Fit, class Job>
void EncodeGroups(const Job& job) {
    for (size_t first = 0; first < job.count; first += Fit::kWidth) {
        Fit fit(job, first);
        fit.Run(first);
    }
}

} // namespace dxtq
} // namespace txlib
