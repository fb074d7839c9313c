// The pixel format table and format matching.
#pragma once

#include "platform/direct3d8.h"
// The extended formats with 16-bit channels (TXFMT_L16, TXFMT_A16L16,
// TXFMT_R16G16B16, TXFMT_A16R16G16B16) and the layout of every packed
// format, from which the table's bit counts come.
#include "platform/pixel_layout.h"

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

// The bits per pixel and the five channel columns of a packed layout for a
// row of kind `kind`: colour rows hold alpha, red, green, blue; luminance rows
// repeat L in red, green and blue; signed rows hold Q in alpha, W, V, U in
// red, green, blue, and an unsigned L or A in extra.
struct FormatBits {
    DWORD bitsPerPixel, extraBits, alphaBits, redBits, greenBits, blueBits;
};
constexpr FormatBits FormatBitsOf(const PixelLayout& l, DWORD kind) {
    const DWORD lum = l.luminance.bits;
    if (kind == FORMAT_KIND_SIGNED) {
        const bool signedAlpha = l.alpha.kind == FieldKind::Signed;
        return {8 * l.bytesPerPixel,
                lum + (signedAlpha ? 0 : l.alpha.bits),
                signedAlpha ? l.alpha.bits : 0,
                l.blue.bits,
                l.green.bits,
                l.red.bits};
    }
    if (lum != 0) return {8 * l.bytesPerPixel, 0, l.alpha.bits, lum, lum, lum};
    return {8 * l.bytesPerPixel, 0, l.alpha.bits, l.red.bits, l.green.bits, l.blue.bits};
}

// The row of `format`, or the fallback row for a format outside the table;
// never null.
const FormatInfo* TxGetFormatInfo(D3DFORMAT format);

// How well `candidate` holds `wanted`; 0xFFFFFFFF when it cannot.
DWORD FormatMatchCost(const FormatInfo* wanted, const FormatInfo* candidate);

// Best of a zero-terminated list of formats for `wanted`; 0 when none fits.
D3DFORMAT TxFindClosestFormat(const D3DFORMAT* candidates, BOOL paletteAvailable,
                              const FormatInfo* wanted);

// Best format of the table that `device` accepts for the usage and resource
// type (every format when `device` is null); 0 when none fits.
D3DFORMAT TxFindClosestDeviceFormat(IDirect3DDevice8* device, DWORD usage,
                                    D3DRESOURCETYPE resourceType, const FormatInfo* wanted);

// The 8-bit counterpart of an extended 16-bit-channel format; other formats
// unchanged.
D3DFORMAT TxMapToStandardFormat(D3DFORMAT format);

// Silences (TRUE) or restores (FALSE) the runtime's debug output around calls
// that are expected to fail. Does not nest.
void TxDebugMute(BOOL mute);
