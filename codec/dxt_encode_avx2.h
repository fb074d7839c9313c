// Compression of eight DXT blocks at once with AVX2: each lane of a vector
// belongs to one block and does exactly the operations of dxt_blocks.cpp, so
// every block gets the same bytes as from its own encodeBlock.
#pragma once

#include "codec/dxt_blocks.h"
#include "codec/simd_support.h"

#if TX_CODEC_AVX2
#define TX_DXT_AVX2 1

namespace txlib {

// Compresses the largest multiple of eight of `count` blocks (laid out as for
// EncodeDxtBlocks) and returns how many it did: the AVX2 variant of the
// codecs' slot DxtEncodeBlocks (codec_slots.h). In round-to-nearest.
size_t EncodeDxtBlocksAvx2(const DxtFormatRow& row, BYTE* out, const ColorF* pixels, size_t count);

} // namespace txlib

#endif
