// From 32-bit RGB straight into the video formats, for conversions without
// resampling.
//
// Through ColorF, each channel of such a pixel is its byte times the 8-bit
// decode factor, and the video encoder stores a pair's luma and chroma from
// those channels in round-to-nearest. With the caller in round-to-nearest
// too, the same operations on the bytes give the same bits without the ColorF
// row, the row cache and its copies: both steps done lane for lane, eight
// pixels (four pairs) at a time with AVX2.
#pragma once

#include "codec/pixel_codec.h"

namespace txlib {

// Converts the whole box of `source` into `dest` (boxes of equal size) and
// returns true; false, with nothing written, when the pair is not one this
// path takes: a source other than a 4-byte format with 8-bit red, green and
// blue bytes (A8R8G8B8, X8R8G8B8) or with a colour key, a destination other
// than UYVY or YUY2 or whose box cuts through pairs, a caller's rounding mode
// other than round-to-nearest, or a processor without AVX2.
bool ConvertRgbToYuv(const PixelCodec& source, PixelCodec& dest);

} // namespace txlib
