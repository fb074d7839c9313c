// The codec families. Each creates the codecs of its own formats and gives
// null for every other format (and when memory runs out).
#pragma once

#include <memory>
#include <new>

#include "codec/pixel_codec.h"

// Packed formats, one integer of fields per pixel (codec/packed_codecs.cpp
// lists them).
std::unique_ptr<PixelCodec> CreatePackedCodec(const PixelBlock& block);
// Palette indices, with or without alpha beside them.
std::unique_ptr<PixelCodec> CreatePaletteCodec(const PixelBlock& block);
// Block-compressed DXT1 to DXT5.
std::unique_ptr<PixelCodec> CreateDxtCodec(const PixelBlock& block);

// A codec of class Codec for the block; null when memory runs out.
template <class Codec>
std::unique_ptr<PixelCodec> MakeCodec(const PixelBlock& block) {
    return std::unique_ptr<PixelCodec>(new (std::nothrow) Codec(block));
}
