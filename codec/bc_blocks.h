// The block functions of the block formats beyond DXT1 to DXT5: BC4 and BC5
// (one and two channels in the interpolated alpha block of DXT5), RXGB (DXT5
// with red in alpha), BC6H and BC7. Decoders give 16 pixels in row order
// from one block; every block, whatever its bits, decodes to defined pixels
// and nothing beyond its bytes is read.
#pragma once

#include <cstddef>
#include <cstdint>

#include "codec/dxt_levels.h"
#include "codec/pixel_codec.h"

namespace txlib {

// BC4: the channel as a grey (r = g = b), alpha 1.
HRESULT DecodeBc4Block(ColorF* out, const BYTE* block);
// BC5: red from the first half, green from the second, blue 0, alpha 1.
HRESULT DecodeBc5Block(ColorF* out, const BYTE* block);
// RXGB: the DXT5 block with red taken from alpha; alpha 1.
HRESULT DecodeRxgbBlock(ColorF* out, const BYTE* block);
// BC6H: the half floats as they are (signed ones may be negative; none is
// infinite or NaN), alpha 1. A reserved mode gives black.
HRESULT DecodeBc6hUnsignedBlock(ColorF* out, const BYTE* block);
HRESULT DecodeBc6hSignedBlock(ColorF* out, const BYTE* block);
// BC7: a block without a mode (first byte 0) gives transparent black.
HRESULT DecodeBc7Block(ColorF* out, const BYTE* block);
// The same as 8-bit red, green, blue, alpha of each pixel, which the block
// holds exactly (DecodeBc7Block gives each value over 255), and as
// A8R8G8B8 words (alpha in the top byte).
void DecodeBc7Texels(const BYTE* block, BYTE out[64]);
void DecodeBc7Argb(const BYTE* block, uint32_t out[16]);
// The same words and'ed with `keep` (0x00FFFFFF for X8R8G8B8), stored as
// four rows of four words `pitch` bytes apart: straight into a destination.
void DecodeBc7Rows(const BYTE* block, BYTE* out, size_t pitch, uint32_t keep);

// One BC4 or BC5 block from 16 pixels (red; red and green) as the original
// encoder makes the DXT5 alpha block.
HRESULT EncodeBc4Block(BYTE* block, const ColorF* in);
HRESULT EncodeBc5Block(BYTE* block, const ColorF* in);

// `count` BC4 (channels 1) or BC5 (channels 2) blocks from 16 pixels each,
// at a level (the channel encoder of DXT5's alpha, codec/dxt_alpha_encoder.h).
void EncodeChannelFormatBlocks(unsigned channels, DxtLevel level, BYTE* out, const ColorF* pixels,
                               size_t count);

// The value of a half float's bits, exactly.
float HalfToFloat(uint16_t half);

} // namespace txlib
