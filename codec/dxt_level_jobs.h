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
    int axisIterations;   // power iterations toward the principal axis
    int refinePasses;     // least squares, optimal rounding and new indices
    bool clusterFit;      // every cut of the sorted points (four colours)
    bool threeColorSearch; // DXT1: fit the three-colour mode as well
    int clusterRounds;    // cluster fits, each along the line the last one found
    int nudgePasses;      // passes of +-1 over every endpoint field
    int alphaRefinePasses; // alpha: least squares and new indices
    int alphaReach;       // alpha: endpoints tried around each fit, +-reach
};

// One block ready for the colour encoder: r, g, b and alpha in 0..255, and
// which pixels DXT1 stores as transparent.
struct PreparedBlock {
    float rgb[3][16];
    float alpha[16];
    int32_t transparent[16];
};

struct ColorJob {
    const PreparedBlock* blocks;
    size_t count;
    uint8_t* out; // the colour block of block i at out + i * stride
    size_t stride;
    bool dxt1; // the three-colour mode and transparent pixels allowed
    const LevelSettings* settings;
    float weights[3]; // of the squared error per channel
    float scales[3];  // their square roots, for the fits
    const ClusterTable* four;
    const ClusterTable* three;
    const SingleColorTables* single;
};

struct AlphaJob {
    const float* values; // 16 per block, 0..255
    size_t count;
    uint8_t* out; // the 8-byte block of block i at out + i * stride
    size_t stride;
    const LevelSettings* settings;
};

} // namespace dxtq
} // namespace txlib
