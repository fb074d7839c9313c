// The pixel-format record of a DDS file and DdsFormatTable, the one
// translation between it and the library's formats, which the DDS reader and
// writer and the save dispatch's list of storable formats share.
#pragma once

#include <array>
#include <cstddef>

#include "platform/block_layout.h"
#include "platform/pixel_layout.h"
#include "tx/d3d8_types.h"

namespace txlib {

// Flags of the pixel-format record.
constexpr DWORD kDdpfAlphaPixels = 0x1;
constexpr DWORD kDdpfAlpha = 0x2;
constexpr DWORD kDdpfFourCC = 0x4;
constexpr DWORD kDdpfPaletteIndexed8 = 0x20;
constexpr DWORD kDdpfRgb = 0x40;
constexpr DWORD kDdpfZBuffer = 0x400;
constexpr DWORD kDdpfLuminance = 0x20000;
constexpr DWORD kDdpfBumpLuminance = 0x40000;
constexpr DWORD kDdpfBumpDuDv = 0x80000;

// The 32-byte pixel-format record, as stored (size always 32).
struct DdsPixelFormat {
    DWORD size;
    DWORD flags;
    DWORD fourCC;
    DWORD bitCount;
    DWORD redMask;
    DWORD greenMask;
    DWORD blueMask;
    DWORD alphaMask;
};

struct DdsFormatRow {
    D3DFORMAT format;
    DdsPixelFormat pixelFormat;
};

// The record of a packed format, from its pixel layout: the flags by the
// kinds of its fields (signed ones make a bump map, with luminance beside
// them a bump-luminance one; luminance alone, or alpha alone, their own
// flag; RGB otherwise, each with alpha pixels when an unsigned alpha is
// stored), the bit count by its bytes, and each mask from its field.
// Luminance goes in the red mask, or beside signed fields in the blue one;
// the unused bits of X formats in none.
constexpr DWORD DdsFieldMask(const txplatform::LayoutField& field) {
    return field.bits == 0 ? 0 : DWORD(((uint64_t(1) << field.bits) - 1) << field.shift);
}

constexpr DdsPixelFormat DdsPixelFormatOf(const txplatform::PixelLayout& l) {
    using txplatform::FieldKind;
    const bool isSigned = l.red.kind == FieldKind::Signed;
    const bool luminance = l.luminance.bits != 0;
    const bool unsignedAlpha = l.alpha.bits != 0 && l.alpha.kind == FieldKind::Unsigned;
    const bool colour = l.red.bits != 0 || l.green.bits != 0 || l.blue.bits != 0;
    DWORD flags = isSigned ? (luminance ? kDdpfBumpLuminance : kDdpfBumpDuDv)
                  : luminance ? kDdpfLuminance
                  : colour    ? kDdpfRgb
                              : kDdpfAlpha;
    if (unsignedAlpha && (colour || luminance)) flags |= kDdpfAlphaPixels;
    const DWORD lum = DdsFieldMask(l.luminance);
    return {32,
            flags,
            0,
            8 * l.bytesPerPixel,
            DdsFieldMask(l.red) | (isSigned ? 0 : lum),
            DdsFieldMask(l.green),
            DdsFieldMask(l.blue) | (isSigned ? lum : 0),
            DdsFieldMask(l.alpha)};
}

constexpr DdsFormatRow DdsPacked(D3DFORMAT format) {
    return {format, DdsPixelFormatOf(txplatform::PixelLayoutOf(format))};
}

// The same with the red and blue masks exchanged.
constexpr DdsFormatRow DdsPackedRedBlueExchanged(D3DFORMAT format) {
    DdsPixelFormat pf = DdsPixelFormatOf(txplatform::PixelLayoutOf(format));
    const DWORD red = pf.redMask;
    pf.redMask = pf.blueMask;
    pf.blueMask = red;
    return {format, pf};
}

// The record of a block format whose code is the FourCC that DDS files
// give it: DXT1 to DXT5, ATI1 (BC4), ATI2 (BC5), RXGB. (BC6H and BC7 have
// no FourCC: files name them in the extended header.)
constexpr DdsFormatRow DdsBlocked(D3DFORMAT format) {
    const txplatform::BlockLayout& l = txplatform::BlockLayoutOf(format);
    return {l.format, {32, kDdpfFourCC, DWORD(l.format), 0, 0, 0, 0, 0}};
}

// Every format a DDS file stores as it is, in the order files are matched
// against the rows (the first match wins) and in which the save dispatch
// offers them. The records of the packed formats derive from their pixel
// layouts (DdsPacked), those of the block formats from their block layouts
// (DdsBlocked); palette, video and depth records are written out.
// The A2B10G10R10 and A2W10V10U10 rows name red (U) the high bits and blue
// (W) the low ones, the other way round from where these formats keep them:
// files written with these masks exist and load as these formats. (The
// reader also takes the masks the right way round for A2B10G10R10; see
// dds_file.cpp.)
// clang-format off
inline constexpr DdsFormatRow DdsFormatTable[] = {
    // format              size flags    FourCC                       bits red         green        blue         alpha
    DdsPacked(D3DFMT_R8G8B8),
    DdsPacked(D3DFMT_A8R8G8B8),
    DdsPacked(D3DFMT_X8R8G8B8),
    DdsPacked(D3DFMT_R5G6B5),
    DdsPacked(D3DFMT_X1R5G5B5),
    {D3DFMT_A8P8,          {32, 0x21,    0,                           16, 0,           0,           0,           0xFF00}},
    {D3DFMT_P8,            {32, 0x20,    0,                           8,  0,           0,           0,           0}},
    DdsPacked(D3DFMT_A1R5G5B5),
    DdsPacked(D3DFMT_A4R4G4B4),
    DdsPacked(D3DFMT_R3G3B2),
    DdsPacked(D3DFMT_A8),
    DdsPacked(D3DFMT_A8R3G3B2),
    DdsPacked(D3DFMT_X4R4G4B4),
    DdsPackedRedBlueExchanged(D3DFMT_A2B10G10R10),
    DdsPacked(D3DFMT_G16R16),
    DdsPacked(D3DFMT_L8),
    DdsPacked(D3DFMT_A8L8),
    DdsPacked(D3DFMT_A4L4),
    DdsPacked(D3DFMT_V8U8),
    DdsPacked(D3DFMT_L6V5U5),
    DdsPacked(D3DFMT_X8L8V8U8),
    DdsPacked(D3DFMT_Q8W8V8U8),
    DdsPacked(D3DFMT_V16U16),
    DdsPacked(D3DFMT_W11V11U10),
    DdsPackedRedBlueExchanged(D3DFMT_A2W10V10U10),
    {D3DFMT_UYVY,          {32, 0x4,     DWORD(D3DFMT_UYVY),          0,  0,           0,           0,           0}},
    {D3DFMT_YUY2,          {32, 0x4,     DWORD(D3DFMT_YUY2),          0,  0,           0,           0,           0}},
    DdsBlocked(D3DFMT_DXT1),
    DdsBlocked(D3DFMT_DXT2),
    DdsBlocked(D3DFMT_DXT3),
    DdsBlocked(D3DFMT_DXT4),
    DdsBlocked(D3DFMT_DXT5),
    {D3DFMT_D16_LOCKABLE,  {32, 0x400,   0,                           16, 0,           0xFFFF,      0,           0}},
    DdsBlocked(TXFMT_BC4),
    DdsBlocked(TXFMT_BC5),
    DdsBlocked(TXFMT_RXGB),
};
// clang-format on

// The row of `format`, or null for a format that DDS files do not store.
const DdsFormatRow* FindDdsFormat(D3DFORMAT format);

// Whether a file's record describes `row`: the size is 32, the flags are the
// row's exactly, and of the FourCC, bit count and four masks only those that
// the row's flags call for agree (a mask the flags do not use may hold
// anything).
bool MatchesDdsFormat(const DdsPixelFormat& file, const DdsPixelFormat& row);

// Whether the library writes DDS files of `format`: every row but the block
// formats it reads only (RXGB).
constexpr bool DdsWritten(D3DFORMAT format) {
    // By index: a pointer's test against null is no constant expression
    // under GCC's null checks (a sanitized build).
    const int index = txplatform::BlockLayoutIndex(format);
    return index < 0 || txplatform::kBlockLayouts[index].written;
}

// The formats of DdsFormatTable that the library writes, in its order, ended
// by D3DFMT_UNKNOWN: the list the closest-format search picks a DDS file's
// stored format from.
constexpr auto DdsSaveFormats = [] {
    constexpr size_t rows = sizeof DdsFormatTable / sizeof DdsFormatTable[0];
    constexpr size_t count = [] {
        size_t n = 0;
        for (const DdsFormatRow& row : DdsFormatTable)
            n += DdsWritten(row.format) ? 1 : 0;
        return n;
    }();
    std::array<D3DFORMAT, count + 1> formats{};
    size_t n = 0;
    for (size_t i = 0; i < rows; ++i)
        if (DdsWritten(DdsFormatTable[i].format)) formats[n++] = DdsFormatTable[i].format;
    formats[count] = D3DFMT_UNKNOWN;
    return formats;
}();

} // namespace txlib
