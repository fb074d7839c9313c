// What the DDS reader reads a file's pixels as, beyond the rows of
// DdsFormatTable that it takes as they are: the mask layouts, Direct3D
// format numbers and extended-header (DXGI) formats that current tools write,
// each with the format it becomes and the conversion of its stored pixels.
#pragma once

#include <cstddef>

#include "imagefile/dds_format.h"
#include "tx/d3d8_types.h"

namespace txlib {

// How the stored pixels become the format's:
// - None: as they are (the image borrows them);
// - SwapRedBlue: bytes 0 and 2 of each pixel exchanged (ABGR and BGR);
// - SwapRedBlue16: 16-bit words 0 and 2 exchanged (A16B16G16R16);
// - SwapWords16: the two 16-bit words exchanged (G16R16 with red high);
// - WidenRedGreen: 8-bit red and green widened to G16R16's 16 bits;
// - Float: one to four half or single floats, red first, into
//   TXFMT_A32B32G32R32F; the channels a file does not store take `missing`
//   (alpha 1).
enum class Conversion { None, SwapRedBlue, SwapRedBlue16, SwapWords16, WidenRedGreen, Float };

struct Reading {
    D3DFORMAT format;
    Conversion conversion;
    // Float only: bytes of each stored channel (2 half, 4 single), their
    // count, and what red, green and blue read as where not stored.
    unsigned channelBytes = 0;
    unsigned channels = 0;
    float missing = 0.0f;
};

// Bytes of one stored pixel when the conversion changes its size (widened
// and float pixels); 0 when the stored pixels are the format's own size.
unsigned StoredPixelBytes(const Reading& reading);

// The reading of a pixel-format record that no row of DdsFormatTable
// matches, or null.
const Reading* FindMaskVariant(const DdsPixelFormat& pf);
// The reading of a Direct3D format number in the FourCC beyond the table's
// own formats, or null.
const Reading* FindNumberVariant(DWORD number);
// The reading of a FourCC beyond the table's own, or null.
const Reading* FindFourCCVariant(DWORD fourCC);
// The reading of an extended header's DXGI format number, or null.
const Reading* FindExtendedFormat(DWORD dxgiFormat);

// A format that the reader knows and refuses, named for the words of the
// refusal ("BC4 (signed)"), or null. For FourCCs, Direct3D numbers and DXGI
// numbers.
const char* RefusedFourCCName(DWORD fourCC);
const char* RefusedDxgiName(DWORD dxgiFormat);

// Converts `rows` rows of `width` stored pixels into the format's pixels.
void ConvertRows(const Reading& reading, const BYTE* stored, size_t storedPitch, BYTE* out,
                 size_t outPitch, size_t rows, UINT width);

} // namespace txlib
