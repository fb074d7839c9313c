// The codec families. Each creates the codecs of its own formats. For a
// block of another format it returns null and leaves *result alone; for a
// block of its own format it returns the codec, or null with *result set to
// E_OUTOFMEMORY (the codec or its buffers could not be allocated) or
// D3DERR_INVALIDCALL (memory that cannot hold the block's pixels).
#pragma once

#include <memory>
#include <new>

#include "codec/pixel_codec.h"

namespace txlib {

// Packed formats, one integer of fields per pixel (codec/packed_codecs.cpp
// lists them).
std::unique_ptr<PixelCodec> CreatePackedCodec(const PixelBlock& block, HRESULT* result);
// Palette indices, with or without alpha beside them.
std::unique_ptr<PixelCodec> CreatePaletteCodec(const PixelBlock& block, HRESULT* result);
// The 4:2:2 video formats UYVY and YUY2.
std::unique_ptr<PixelCodec> CreateYuvCodec(const PixelBlock& block, HRESULT* result);
// Block-compressed formats: DXT1 to DXT5 and those of
// platform/block_layout.h.
std::unique_ptr<PixelCodec> CreateDxtCodec(const PixelBlock& block, HRESULT* result);
// Four floats a pixel (TXFMT_A32B32G32R32F).
std::unique_ptr<PixelCodec> CreateFloatCodec(const PixelBlock& block, HRESULT* result);

// A codec of class Codec for the block (and the constructor's further
// arguments); null, with *result E_OUTOFMEMORY, when memory runs out.
template <class Codec, class... Args>
std::unique_ptr<PixelCodec> MakeCodec(const PixelBlock& block, HRESULT* result, Args&&... args) {
    std::unique_ptr<PixelCodec> codec(new (std::nothrow) Codec(block, args...));
    if (!codec) *result = E_OUTOFMEMORY;
    return codec;
}

} // namespace txlib
