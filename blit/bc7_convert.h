// Decompression of BC7 blocks straight into A8R8G8B8 and X8R8G8B8, for
// conversions without resampling.
//
// A BC7 block holds 8-bit channels exactly: through ColorF each becomes
// v / 255 and the destination's encoder stores v again. So the blocks are
// decoded to A8R8G8B8 words (DecodeBc7Argb) and copied, without a ColorF
// per pixel: the bits of DecodeRow followed by EncodeRow.
#pragma once

#include "codec/pixel_codec.h"

namespace txlib {

// Converts the whole box of `source` into `dest` (boxes of equal size) and
// returns true; false, with nothing written, when the pair is not one this
// path takes: a source other than BC7 or with a colour key, a destination
// other than A8R8G8B8 and X8R8G8B8 or one that dithers or converts channel
// types.
bool ConvertBc7ToArgb(const PixelCodec& source, PixelCodec& dest);

} // namespace txlib
