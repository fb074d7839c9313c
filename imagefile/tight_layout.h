// How an image of a format lies in memory without padding: the layout of
// the buffers that saving converts into and of the levels of a DDS file.
#pragma once

#include "tx/d3d8_types.h"

namespace txlib {

// Bytes of a row (a row of 4x4 blocks for DXT) and the number of such rows in
// a slice. Block formats are laid out by whole blocks (DXT) or pixel pairs
// (YUY2, UYVY), so that an image of any size fits. 64 bits: the sizes may
// come from files.
struct TightLayout {
    UINT64 rowPitch;
    UINT64 rows;

    UINT64 SlicePitch() const { return rowPitch * rows; }
};

// The layout of a width x height image of `format`; rows of bitsPerPixel / 8
// bytes per pixel (the format table's) for the formats that are not blocks.
TightLayout TightLayoutOf(D3DFORMAT format, UINT64 width, UINT64 height);

} // namespace txlib
