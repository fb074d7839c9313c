// The pixel format table and format matching: one constant row per format,
// and the searches for the format that holds another best.
#pragma once

#include "direct3d8.h"
// The extended formats with 16-bit channels (TXFMT_L16, TXFMT_A16L16,
// TXFMT_R16G16B16, TXFMT_A16R16G16B16).
#include "extended_formats.h"

// Format classes: the `kind` of a FormatInfo row.
enum FormatKind : DWORD {
    FORMAT_KIND_COLOR = 0,
    FORMAT_KIND_PALETTIZED = 1,
    FORMAT_KIND_LUMINANCE = 2,
    FORMAT_KIND_SIGNED = 3,
    FORMAT_KIND_DEPTH = 4,
};

// One constant row of the format table. The five channel fields are compared
// position by position when formats are matched. For every format with a
// pixel layout (platform/pixel_layout.h) the bit counts are that layout's
// (FormatBitsOf); the rest are written out in the table.
struct FormatInfo {
    DWORD format;
    DWORD kind;
    DWORD bitsPerPixel;
    DWORD extraBits;
    DWORD alphaBits;
    DWORD redBits;
    DWORD greenBits;
    DWORD blueBits;
    DWORD isDeviceFormat;
};

// The row of `format`, or the fallback row for a format outside the table;
// never null.
TX_API const FormatInfo* TxGetFormatInfo(D3DFORMAT format);

// Best of a zero-terminated list of formats for `wanted`; 0 when none fits.
TX_API D3DFORMAT TxFindClosestFormat(const D3DFORMAT* candidates, BOOL paletteAvailable,
                              const FormatInfo* wanted);

// Best format of the table that `device` accepts for the usage and resource
// type (every format when `device` is null); 0 when none fits.
TX_API D3DFORMAT TxFindClosestDeviceFormat(IDirect3DDevice8* device, DWORD usage,
                                    D3DRESOURCETYPE resourceType, const FormatInfo* wanted);

// The 8-bit counterpart of an extended 16-bit-channel format; other formats
// unchanged.
TX_API D3DFORMAT TxMapToStandardFormat(D3DFORMAT format);

// Silences (TRUE) or restores (FALSE) the runtime's debug output around calls
// that are expected to fail. Does not nest.
TX_API void TxDebugMute(BOOL mute);
