// The quality levels of DXT compression: which one a thread asks for, what
// each level searches, and compression at a level.
//
// Legacy is the original encoder (dxt_blocks.cpp), bit for bit, and the
// default. Fast, High and Max fit every block against the palette as
// current hardware decodes it (endpoints expanded by bit replication, exact
// interpolation), minimising the squared error over r, g, b, each channel
// multiplied by its weight (1, 1, 1 unless the caller asks otherwise).
#pragma once

#include <cstddef>

#include "codec/dxt_blocks.h"
#include "codec/dxt_level_jobs.h"

namespace txlib {

enum class DxtLevel : uint32_t { Legacy = 0, Fast = 1, High = 2, Max = 3 };
constexpr uint32_t kDxtLevelCount = 4;

struct DxtLevelOptions {
    DxtLevel level = DxtLevel::Legacy;
    float weights[3] = {1.0f, 1.0f, 1.0f}; // red, green, blue
    // DXT1: dark opaque pixels may take the three-colour mode's black, which
    // decoders give alpha 0; for pictures whose alpha nobody reads.
    bool dxt1Black = false;
};

// Whether weights are usable: finite, above 0 and at most kDxtMaxWeight.
constexpr float kDxtMaxWeight = 1000.0f;
bool ValidDxtWeights(const float* weights);

// The options of the calling thread; codecs take them when they are made.
DxtLevelOptions& ThreadDxtLevelOptions();

// What a level other than Legacy searches.
const dxtq::LevelSettings& DxtLevelSettings(DxtLevel level);

// Compresses `count` blocks of 16 pixels, laid out one after the other, into
// consecutive blocks of the format at `out`: at Legacy exactly
// EncodeDxtBlocks, otherwise the level's search (the same bytes on every
// processor). Runs in round-to-nearest whatever the caller's mode.
void EncodeDxtBlocksAtLevel(const DxtFormatRow& row, const DxtLevelOptions& options, BYTE* out,
                            const ColorF* pixels, size_t count);

} // namespace txlib
