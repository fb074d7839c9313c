/*
 * Keeps one constant table with a row per resource format and answers lookups and memory sizes
 * from it. Helper constructors build the rows from the pixel and block layout tables. A row's
 * position is its index, and FindFormatLayout, FormatLayoutAt and FormatLayoutIndex all read the
 * same table. Compile-time checks tie the table to those layout tables, so the sizes they give
 * cannot drift apart. RowPitch, BlockRows and SliceBytes size storage, RegionOnBlocks and
 * RegionFits check lock regions, and BlockOffset turns pixel coordinates into a byte offset.
 */
#include "platform/runtime/format_layout.h"

#include <cstdio>

#include "platform/block_layout.h"
#include "platform/pixel_layout.h"

namespace txruntime {

namespace {

// Bytes per pixel is bits over 8, so a Plain row is one whole number of bytes per pixel; P8 gives
// 8 bits and 1 byte, A8P8 gives 16 bits and 2 bytes.
constexpr FormatLayout Plain(D3DFORMAT format, const char* name, UINT bits) {
    return {format, name, bits, 1, 1, bits / 8, false};
}
// A format whose pixel layout (platform/pixel_layout.h) gives its size.
constexpr FormatLayout Packed(D3DFORMAT format, const char* name) {
    // Bits come from the pixel layout's byte count, so a 2-byte layout gives 16 bits and 2 bytes
    // per 1x1 block.
    return Plain(format, name, 8 * PixelLayoutOf(format).bytesPerPixel);
}
// A Direct3D block format, from its block layout (platform/block_layout.h):
// nominal bits per pixel from the block's bytes over its 16 pixels.
constexpr FormatLayout Blocked(D3DFORMAT format) {
    const BlockLayout& block = BlockLayoutOf(format);
    // Bits per pixel is blockBytes * 8 / 16, which reduces to blockBytes / 2: DXT1's 8-byte block
    // gives 4, and the 16-byte blocks of DXT2 to DXT5 give 8.
    return {format, block.name, block.blockBytes / 2, 4, 4, block.blockBytes, false};
}
constexpr FormatLayout Depth(D3DFORMAT format, const char* name, UINT bits) {
    // Like Plain, but the flag marks the row as a depth-stencil format.
    return {format, name, bits, 1, 1, bits / 8, true};
}

// clang-format off
constexpr FormatLayout kLayouts[] = {
    Packed(D3DFMT_R8G8B8, "R8G8B8"),
    Packed(D3DFMT_A8R8G8B8, "A8R8G8B8"),
    Packed(D3DFMT_X8R8G8B8, "X8R8G8B8"),
    Packed(D3DFMT_R5G6B5, "R5G6B5"),
    Packed(D3DFMT_X1R5G5B5, "X1R5G5B5"),
    Plain(D3DFMT_A8P8, "A8P8", 16),
    Plain(D3DFMT_P8, "P8", 8),
    Packed(D3DFMT_A1R5G5B5, "A1R5G5B5"),
    Packed(D3DFMT_A4R4G4B4, "A4R4G4B4"),
    Packed(D3DFMT_R3G3B2, "R3G3B2"),
    Packed(D3DFMT_A8, "A8"),
    Packed(D3DFMT_A8R3G3B2, "A8R3G3B2"),
    Packed(D3DFMT_X4R4G4B4, "X4R4G4B4"),
    Packed(D3DFMT_A2B10G10R10, "A2B10G10R10"),
    Packed(D3DFMT_G16R16, "G16R16"),
    Packed(D3DFMT_L8, "L8"),
    Packed(D3DFMT_A8L8, "A8L8"),
    Packed(D3DFMT_A4L4, "A4L4"),
    Packed(D3DFMT_V8U8, "V8U8"),
    Packed(D3DFMT_L6V5U5, "L6V5U5"),
    Packed(D3DFMT_X8L8V8U8, "X8L8V8U8"),
    Packed(D3DFMT_Q8W8V8U8, "Q8W8V8U8"),
    Packed(D3DFMT_V16U16, "V16U16"),
    Packed(D3DFMT_W11V11U10, "W11V11U10"),
    Packed(D3DFMT_A2W10V10U10, "A2W10V10U10"),
    // format       name    bpp block w  h  bytes depth
    {D3DFMT_UYVY, "UYVY", 16, 2, 1, 4,  false},
    {D3DFMT_YUY2, "YUY2", 16, 2, 1, 4,  false},
    Blocked(D3DFMT_DXT1),
    Blocked(D3DFMT_DXT2),
    Blocked(D3DFMT_DXT3),
    Blocked(D3DFMT_DXT4),
    Blocked(D3DFMT_DXT5),
    Depth(D3DFMT_D16_LOCKABLE, "D16_LOCKABLE", 16),
    Depth(D3DFMT_D32, "D32", 32),
    Depth(D3DFMT_D15S1, "D15S1", 16),
    Depth(D3DFMT_D24S8, "D24S8", 32),
    Depth(D3DFMT_D16, "D16", 16),
    Depth(D3DFMT_D24X8, "D24X8", 32),
    Depth(D3DFMT_D24X4S4, "D24X4S4", 32),
};
// clang-format on

constexpr unsigned kLayoutCount = sizeof kLayouts / sizeof kLayouts[0];

// Every pixel layout of a Direct3D format has its row here, of the layout's
// size: a layout added without one does not compile. (The library's extended
// formats are FourCC codes, never created on a device.)
constexpr bool EveryPixelLayoutHasARow() {
    for (const PixelLayout& pixel : kPixelLayouts) {
        if (static_cast<DWORD>(pixel.format) > 0xFF) continue;
        bool found = false;
        for (const FormatLayout& row : kLayouts)
            found = found || (row.format == pixel.format && row.blockWidth == 1 &&
                              row.blockBytes == pixel.bytesPerPixel);
        // One Direct3D pixel layout without a matching row of 1-pixel blocks of the same size
        // makes the whole check false, and the static_assert fails.
        if (!found) return false;
    }
    return true;
}
static_assert(EveryPixelLayoutHasARow(), "a pixel layout without its row in the runtime's table");

// Every block layout of a device format has its row here, and no other
// block format has one (the extended ones are never created on a device).
constexpr bool EveryDeviceBlockLayoutHasARow() {
    for (const BlockLayout& block : kBlockLayouts) {
        bool found = false;
        for (const FormatLayout& row : kLayouts)
            found = found || (row.format == block.format && row.blockWidth == 4 &&
                              row.blockBytes == block.blockBytes);
        // Comparing found with block.device rejects both a missing row for a device block format
        // and a row for a format that is not one.
        if (found != block.device) return false;
    }
    return true;
}
static_assert(EveryDeviceBlockLayoutHasARow(),
              "a device block layout without its row in the runtime's table");
static_assert(kLayoutCount <= 64, "format sets are 64-bit masks");

// Rounds up: DivideUp(10, 4) is 3, DivideUp(0, 4) is 0.
uint64_t DivideUp(uint64_t value, uint64_t divisor) {
    return (value + divisor - 1) / divisor;
}

} // namespace

const FormatLayout* FindFormatLayout(D3DFORMAT format) {
    const int index = FormatLayoutIndex(format);
    // The -1 of a failed scan becomes null.
    return index < 0 ? nullptr : &kLayouts[index];
}

const FormatLayout* FormatLayoutAt(unsigned index) {
    return index < kLayoutCount ? &kLayouts[index] : nullptr;
}

unsigned FormatLayoutCount() {
    return kLayoutCount;
}

int FormatLayoutIndex(D3DFORMAT format) {
    for (unsigned i = 0; i < kLayoutCount; ++i)
        if (kLayouts[i].format == format) return static_cast<int>(i);
    return -1;
}

const char* FormatName(D3DFORMAT format) {
    // Table names come first; the switch names only formats that have no row.
    if (const FormatLayout* layout = FindFormatLayout(format)) return layout->name;
    switch (format) {
    case D3DFMT_UNKNOWN:
        return "UNKNOWN";
    case D3DFMT_VERTEXDATA:
        return "VERTEXDATA";
    case D3DFMT_INDEX16:
        return "INDEX16";
    case D3DFMT_INDEX32:
        return "INDEX32";
    default:
        break;
    }
    // Unknown values are rare and only named in messages; one buffer suffices
    // for a single-threaded runtime.
    static char number[24];
    std::snprintf(number, sizeof number, "format %u", static_cast<unsigned>(format));
    return number;
}

UINT RowPitch(const FormatLayout& layout, UINT width) {
    // Worked: DXT1 at width 10 takes DivideUp(10, 4) = 3 blocks of 8 bytes, 24 bytes; R8G8B8 at
    // width 5 takes 15 bytes, padded to 16; YUY2 at width 3 takes 2 pairs, 8 bytes; a width of 0
    // gives 0.
    const uint64_t bytes = DivideUp(width, layout.blockWidth) * layout.blockBytes;
    return static_cast<UINT>(DivideUp(bytes, 4) * 4);
}

UINT BlockRows(const FormatLayout& layout, UINT height) {
    // A height below one block still takes a whole row: DXT5 at height 2 gives 1, and height 0
    // gives 0.
    return static_cast<UINT>(DivideUp(height, layout.blockHeight));
}

uint64_t SliceBytes(const FormatLayout& layout, UINT width, UINT height) {
    return uint64_t(RowPitch(layout, width)) * BlockRows(layout, height);
}

bool RegionOnBlocks(const FormatLayout& layout, const Region& region, UINT width, UINT height) {
    const UINT bw = layout.blockWidth;
    const UINT bh = layout.blockHeight;
    // Start edges must be multiples of the block size; end edges may also equal the resource's
    // size. A 6-pixel-high DXT1 level can thus be locked down to bottom 6, while left 2 fails.
    // Formats with 1x1 blocks always pass.
    return region.left % bw == 0 && region.top % bh == 0 &&
           (region.right % bw == 0 || region.right == width) &&
           (region.bottom % bh == 0 || region.bottom == height);
}

bool RegionFits(const FormatLayout& layout, const Region& region, UINT width, UINT height,
                UINT depth) {
    // Inversion is checked first, then the bounds, then block alignment; the z range is checked
    // for order and bounds only, since a block is one slice deep.
    if (region.left > region.right || region.top > region.bottom || region.front > region.back)
        return false;
    if (region.right > width || region.bottom > height || region.back > depth) return false;
    return RegionOnBlocks(layout, region, width, height);
}

size_t BlockOffset(const FormatLayout& layout, UINT rowPitch, UINT slicePitch, UINT x, UINT y,
                   UINT z) {
    // Coordinates are divided down to their block, so they should lie on block starts. Example:
    // DXT1 with rowPitch 24, pixel (8, 4) of slice 0 is in block row 1 and block column 2, at 24 +
    // 2 * 8 = 40.
    return size_t(z) * slicePitch + size_t(y / layout.blockHeight) * rowPitch +
           size_t(x / layout.blockWidth) * layout.blockBytes;
}

} // namespace txruntime
