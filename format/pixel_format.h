// The pixel format table's internal side: the bit counts of a packed layout
// and the match cost. The public part is include/tx/format_table.h.
#pragma once

#include <cstddef>

#include "platform/pixel_layout.h"
#include "tx/format_table.h"

namespace txlib {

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

// The queries of the public format table (TxGetFormatInfo,
// TxFindClosestFormat, TxFindClosestDeviceFormat, TxMapToStandardFormat),
// which forward to these; the library calls these.
const FormatInfo* FormatInfoOf(D3DFORMAT format);
D3DFORMAT ClosestFormat(const D3DFORMAT* candidates, BOOL paletteAvailable,
                        const FormatInfo* wanted);
D3DFORMAT ClosestDeviceFormat(IDirect3DDevice8* device, DWORD usage, D3DRESOURCETYPE resourceType,
                              const FormatInfo* wanted);
D3DFORMAT StandardFormatOf(D3DFORMAT format);

// The rows of the format table, in its order.
const FormatInfo* FormatTableRows(size_t* count);

// How well `candidate` holds `wanted`; 0xFFFFFFFF when it cannot.
DWORD FormatMatchCost(const FormatInfo* wanted, const FormatInfo* candidate);

} // namespace txlib
