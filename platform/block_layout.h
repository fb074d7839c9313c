// One description per block-compressed format: for every format whose pixels
// lie in 4 x 4 blocks of 8 or 16 bytes, the block's bytes, the channels it
// holds, whether the library writes it, whether devices create it and what
// a texture of it is made in, written once as constant data. Everything that
// handles such blocks derives from it or is tied to it at compile time: the
// block sizes of the tight layouts and the DDS writer (imagefile/), the
// format table's rows of the block formats (format/pixel_format.cpp), the
// runtime's rows of the Direct3D ones (platform/runtime/format_layout.cpp),
// the DDS reader's and writer's records (imagefile/dds_format.h) and the
// codec's block functions (codec/block_formats.cpp), which fail to compile
// without the layout's row. It lives in the platform beside the pixel
// layouts for the same reason: the runtime and the library share nothing
// above it (docs/architecture.md).
//
// Adding a block format is one row here, its block functions' row in
// codec/block_formats.cpp and, when DDS files store it, its record row
// (docs/codecs.md).
#pragma once

#include <cstdint>

#include "tx/d3d8_types.h"
// TXFMT_BC4 and the other extended block formats, TXFMT_A32B32G32R32F.
#include "tx/extended_formats.h"
// FORMAT_KIND_COLOR, FORMAT_KIND_LUMINANCE.
#include "tx/format_table.h"

namespace txplatform {

// The channels a block format stores, as the format table counts them: bits
// of alpha, red, green and blue (luminance rows repeat L in all three), and
// the kind of the format's row.
struct BlockChannels {
    DWORD kind;
    unsigned alphaBits, redBits, greenBits, blueBits;
};

struct BlockLayout {
    D3DFORMAT format;
    const char* name;    // as txinfo, txconv and the error words say it
    unsigned blockBytes; // 8 or 16, for 4 x 4 pixels
    BlockChannels channels;
    bool written; // the library compresses it; read-only otherwise
    bool device;  // a Direct3D 8 format, which devices may create
    // What a texture of it is made in and ImageInfo reports (the format
    // itself for those devices create): the nearest format that holds
    // everything the blocks decode to.
    D3DFORMAT readAs;
};

namespace blocklayout {

constexpr DWORD kColor = FORMAT_KIND_COLOR;
constexpr DWORD kLuminance = FORMAT_KIND_LUMINANCE;

// Every block format. DXT1 to DXT5 are Direct3D formats; the others are the
// library's extended formats, read from files (and BC4, BC5 written) but
// never created on a device.
// clang-format off
inline constexpr BlockLayout kTable[] = {
    // format          name                 bytes  kind        alpha red green blue  written device readAs
    {D3DFMT_DXT1,      "DXT1",              8,     {kColor,     1,    5,  6,    5},  true,   true,  D3DFMT_DXT1},
    {D3DFMT_DXT2,      "DXT2",              16,    {kColor,     4,    5,  6,    5},  true,   true,  D3DFMT_DXT2},
    {D3DFMT_DXT3,      "DXT3",              16,    {kColor,     4,    5,  6,    5},  true,   true,  D3DFMT_DXT3},
    {D3DFMT_DXT4,      "DXT4",              16,    {kColor,     8,    5,  6,    5},  true,   true,  D3DFMT_DXT4},
    {D3DFMT_DXT5,      "DXT5",              16,    {kColor,     8,    5,  6,    5},  true,   true,  D3DFMT_DXT5},
    // One channel, decoded as a grey (L8 holds it); two channels, red and
    // green (G16R16, the two-channel unsigned format of devices, holds them).
    {TXFMT_BC4,        "BC4",               8,     {kLuminance, 0,    8,  8,    8},  true,   false, D3DFMT_L8},
    {TXFMT_BC5,        "BC5",               16,    {kColor,     0,    8,  8,    0},  true,   false, D3DFMT_G16R16},
    // DXT5 blocks whose alpha holds red (the colour's red is unused).
    {TXFMT_RXGB,       "RXGB",              16,    {kColor,     0,    8,  6,    5},  false,  false, D3DFMT_X8R8G8B8},
    // Half-float colour, unsigned and signed, into 32-bit floats.
    {TXFMT_BC6H_UF16,  "BC6H (unsigned)",   16,    {kColor,     0,    16, 16,   16}, false,  false, TXFMT_A32B32G32R32F},
    {TXFMT_BC6H_SF16,  "BC6H (signed)",     16,    {kColor,     0,    16, 16,   16}, false,  false, TXFMT_A32B32G32R32F},
    {TXFMT_BC7,        "BC7",               16,    {kColor,     8,    8,  8,    8},  false,  false, D3DFMT_A8R8G8B8},
};
// clang-format on

} // namespace blocklayout

inline constexpr const auto& kBlockLayouts = blocklayout::kTable;
inline constexpr unsigned kBlockLayoutCount = sizeof kBlockLayouts / sizeof kBlockLayouts[0];

constexpr int BlockLayoutIndex(D3DFORMAT format) {
    for (unsigned i = 0; i < kBlockLayoutCount; ++i) {
        if (kBlockLayouts[i].format == format) return int(i);
    }
    return -1;
}

// The layout of `format`, or null for a format not stored in blocks.
constexpr const BlockLayout* FindBlockLayout(D3DFORMAT format) {
    const int index = BlockLayoutIndex(format);
    return index < 0 ? nullptr : &kBlockLayouts[index];
}

// The layout of `format`, which must have one: a compile-time error where a
// constant expression asks for another format.
constexpr const BlockLayout& BlockLayoutOf(D3DFORMAT format) {
    const int index = BlockLayoutIndex(format);
    return index >= 0 ? kBlockLayouts[index] : throw "no block layout for this format";
}

// Bytes of one 4 x 4 block of `format`; 0 for a format not stored in blocks.
// (By index: a pointer's test against null is no constant expression under
// GCC's null checks.)
constexpr unsigned BlockBytesOf(D3DFORMAT format) {
    const int index = BlockLayoutIndex(format);
    return index < 0 ? 0 : kBlockLayouts[index].blockBytes;
}

// Every row: 8 or 16 bytes, a name, a device format only among the Direct3D
// ones (whose codes are the DXT FourCCs), and every format once.
constexpr bool BlockLayoutsAreValid() {
    for (unsigned i = 0; i < kBlockLayoutCount; ++i) {
        const BlockLayout& l = kBlockLayouts[i];
        if ((l.blockBytes != 8 && l.blockBytes != 16) || !l.name || !l.name[0]) return false;
        if (l.device != (l.readAs == l.format)) return false;
        for (unsigned j = 0; j < i; ++j) {
            if (kBlockLayouts[j].format == l.format) return false;
        }
    }
    return true;
}
static_assert(BlockLayoutsAreValid(), "a row of kBlockLayouts is malformed");

} // namespace txplatform
