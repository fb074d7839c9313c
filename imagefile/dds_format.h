// The pixel-format record of a DDS file and DdsFormatTable, the one
// translation between it and the library's formats, which the DDS reader and
// writer and the save dispatch's list of storable formats share.
#pragma once

#include <array>
#include <cstddef>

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

// Every format a DDS file stores as it is, in the order files are matched
// against the rows (the first match wins) and in which the save dispatch
// offers them. The A2B10G10R10 and A2W10V10U10 rows name red (U) the high
// bits and blue (W) the low ones, the other way round from where these
// formats keep them: files written with these masks exist and load as these
// formats. (The reader also takes the masks the right way round for
// A2B10G10R10; see dds_file.cpp.)
// clang-format off
inline constexpr DdsFormatRow DdsFormatTable[] = {
    // format              size flags    FourCC                       bits red         green        blue         alpha
    {D3DFMT_R8G8B8,        {32, 0x40,    0,                           24, 0xFF0000,    0xFF00,      0xFF,        0}},
    {D3DFMT_A8R8G8B8,      {32, 0x41,    0,                           32, 0xFF0000,    0xFF00,      0xFF,        0xFF000000}},
    {D3DFMT_X8R8G8B8,      {32, 0x40,    0,                           32, 0xFF0000,    0xFF00,      0xFF,        0}},
    {D3DFMT_R5G6B5,        {32, 0x40,    0,                           16, 0xF800,      0x7E0,       0x1F,        0}},
    {D3DFMT_X1R5G5B5,      {32, 0x40,    0,                           16, 0x7C00,      0x3E0,       0x1F,        0}},
    {D3DFMT_A8P8,          {32, 0x21,    0,                           16, 0,           0,           0,           0xFF00}},
    {D3DFMT_P8,            {32, 0x20,    0,                           8,  0,           0,           0,           0}},
    {D3DFMT_A1R5G5B5,      {32, 0x41,    0,                           16, 0x7C00,      0x3E0,       0x1F,        0x8000}},
    {D3DFMT_A4R4G4B4,      {32, 0x41,    0,                           16, 0xF00,       0xF0,        0xF,         0xF000}},
    {D3DFMT_R3G3B2,        {32, 0x40,    0,                           8,  0xE0,        0x1C,        0x3,         0}},
    {D3DFMT_A8,            {32, 0x2,     0,                           8,  0,           0,           0,           0xFF}},
    {D3DFMT_A8R3G3B2,      {32, 0x41,    0,                           16, 0xE0,        0x1C,        0x3,         0xFF00}},
    {D3DFMT_X4R4G4B4,      {32, 0x40,    0,                           16, 0xF00,       0xF0,        0xF,         0}},
    {D3DFMT_A2B10G10R10,   {32, 0x41,    0,                           32, 0x3FF00000,  0xFFC00,     0x3FF,       0xC0000000}},
    {D3DFMT_G16R16,        {32, 0x40,    0,                           32, 0xFFFF,      0xFFFF0000,  0,           0}},
    {D3DFMT_L8,            {32, 0x20000, 0,                           8,  0xFF,        0,           0,           0}},
    {D3DFMT_A8L8,          {32, 0x20001, 0,                           16, 0xFF,        0,           0,           0xFF00}},
    {D3DFMT_A4L4,          {32, 0x20001, 0,                           8,  0xF,         0,           0,           0xF0}},
    {D3DFMT_V8U8,          {32, 0x80000, 0,                           16, 0xFF,        0xFF00,      0,           0}},
    {D3DFMT_L6V5U5,        {32, 0x40000, 0,                           16, 0x1F,        0x3E0,       0xFC00,      0}},
    {D3DFMT_X8L8V8U8,      {32, 0x40000, 0,                           32, 0xFF,        0xFF00,      0xFF0000,    0}},
    {D3DFMT_Q8W8V8U8,      {32, 0x80000, 0,                           32, 0xFF,        0xFF00,      0xFF0000,    0xFF000000}},
    {D3DFMT_V16U16,        {32, 0x80000, 0,                           32, 0xFFFF,      0xFFFF0000,  0,           0}},
    {D3DFMT_W11V11U10,     {32, 0x80000, 0,                           32, 0x3FF,       0x1FFC00,    0xFFE00000,  0}},
    {D3DFMT_A2W10V10U10,   {32, 0x80001, 0,                           32, 0x3FF00000,  0xFFC00,     0x3FF,       0xC0000000}},
    {D3DFMT_UYVY,          {32, 0x4,     DWORD(D3DFMT_UYVY),          0,  0,           0,           0,           0}},
    {D3DFMT_YUY2,          {32, 0x4,     DWORD(D3DFMT_YUY2),          0,  0,           0,           0,           0}},
    {D3DFMT_DXT1,          {32, 0x4,     DWORD(D3DFMT_DXT1),          0,  0,           0,           0,           0}},
    {D3DFMT_DXT2,          {32, 0x4,     DWORD(D3DFMT_DXT2),          0,  0,           0,           0,           0}},
    {D3DFMT_DXT3,          {32, 0x4,     DWORD(D3DFMT_DXT3),          0,  0,           0,           0,           0}},
    {D3DFMT_DXT4,          {32, 0x4,     DWORD(D3DFMT_DXT4),          0,  0,           0,           0,           0}},
    {D3DFMT_DXT5,          {32, 0x4,     DWORD(D3DFMT_DXT5),          0,  0,           0,           0,           0}},
    {D3DFMT_D16_LOCKABLE,  {32, 0x400,   0,                           16, 0,           0xFFFF,      0,           0}},
};
// clang-format on

// The row of `format`, or null for a format that DDS files do not store.
const DdsFormatRow* FindDdsFormat(D3DFORMAT format);

// Whether a file's record describes `row`: the size is 32, the flags are the
// row's exactly, and of the FourCC, bit count and four masks only those that
// the row's flags call for agree (a mask the flags do not use may hold
// anything).
bool MatchesDdsFormat(const DdsPixelFormat& file, const DdsPixelFormat& row);

// The formats of DdsFormatTable in its order, ended by D3DFMT_UNKNOWN: the
// list the closest-format search picks a DDS file's stored format from.
constexpr auto DdsSaveFormats = [] {
    constexpr size_t count = sizeof DdsFormatTable / sizeof DdsFormatTable[0];
    std::array<D3DFORMAT, count + 1> formats{};
    for (size_t i = 0; i < count; ++i)
        formats[i] = DdsFormatTable[i].format;
    formats[count] = D3DFMT_UNKNOWN;
    return formats;
}();

} // namespace txlib
