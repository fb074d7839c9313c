// The interpolated single-channel block at a quality level: 16 values in,
// 8 bytes out (two endpoint bytes and 16 three-bit indices, the layout of
// the alpha half of DXT4 and DXT5). Any channel stored this way uses it.
#pragma once

#include <cstddef>

#include "codec/dxt_levels.h"

namespace txlib {

// `values` holds 16 values per block in row order, nominally 0..1 (NaN
// reads as 0, the rest is limited to 0..1); block i goes to
// out + i * stride. Legacy gives what the original DXT5 encoder makes of
// the values as alpha. Runs in round-to-nearest whatever the caller's mode;
// the same bytes on every processor.
void EncodeChannelBlocks(DxtLevel level, const float* values, size_t count, BYTE* out,
                         size_t stride);

// One block.
void EncodeChannelBlock(DxtLevel level, const float values[16], BYTE out[8]);

} // namespace txlib
