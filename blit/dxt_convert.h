// Decompression of DXT1 blocks straight into a packed format, for
// conversions without resampling.
//
// Through ColorF, every pixel of a DXT1 block is one of the block's four
// colours, and without dithering the destination stores the same bits for
// the same colour wherever it lies. So the four colours of every block of a
// block row are encoded once, by a codec of the destination's own layout,
// and each pixel copies the stored value its index names: the bits of
// DecodeRow followed by EncodeRow, without a ColorF per pixel.
#pragma once

#include "codec/pixel_codec.h"

namespace txlib {

// Converts the whole box of `source` into `dest` (boxes of equal size) and
// returns true; false, with nothing written, when the pair is not one this
// path takes: a source other than DXT1 or with a colour key, a destination
// that is not packed, dithers or converts channel types, or no memory.
bool ConvertDxt1ToPacked(const PixelCodec& source, PixelCodec& dest);

} // namespace txlib
