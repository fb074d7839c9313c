// One description per pixel layout: for every format whose pixel is one
// little-endian integer of fields, the bytes of a pixel and each field's
// position, width and kind, written once as constant data. Everything that
// reads or writes such pixels derives from it: the library's codec list and
// their row loops (codec/), the packed box-filter paths (blit/), the bit
// counts of the format table (format/pixel_format.cpp) and the runtime's
// texel decoding (platform/raster/). It lives here, in the lowest layer,
// because the runtime and the library may both include the platform and
// nothing else in common (docs/architecture.md).
//
// Adding a packed format is one row of kPixelLayouts: the codec list and the
// DDS records derive from it, and the format table (format/pixel_format.cpp)
// and the runtime's table (platform/runtime/format_layout.cpp), which hold
// what a layout does not say (the kind, the tie order, the name), fail to
// compile until they have the format's row (docs/codecs.md).
#pragma once

#include <cstdint>

#include "tx/d3d8_types.h"
// TXFMT_L16, TXFMT_A16L16, TXFMT_R16G16B16, TXFMT_A16R16G16B16.
#include "tx/extended_formats.h"

namespace txplatform {

// How a field's bits are read.
enum class FieldKind : uint8_t {
    Unsigned, // n of k bits stands for n / (2^k - 1), 0..1
    Signed,   // two's complement: n stands for n / 2^(k-1), -1..1
};

// One field of a pixel: its lowest bit, its width (0: the format does not
// store it) and its kind.
struct LayoutField {
    unsigned shift;
    unsigned bits;
    FieldKind kind = FieldKind::Unsigned;
};

// What the channels that a format does not store decode to, in the library's
// floating-point intermediate (r, g, b, a).
struct LayoutColor {
    float r, g, b, a;
};

// A pixel is the little-endian integer of its bytesPerPixel bytes: R8G8B8
// is three bytes, blue first; R16G16B16 three 16-bit words, blue first;
// A16R16G16B16 one 64-bit integer.
//
// The field slots say where a field's value goes:
// - red, green, blue, alpha: that channel. Signed formats put U, V, W and Q
//   here, in that order.
// - luminance: red, green and blue alike, encoded from the luminance weights.
//   Beside signed fields (L6V5U5, X8L8V8U8) it is the unsigned L that the
//   library decodes into alpha; the runtime samples it as blue.
// - unused: bits that no channel uses (the X of X8R8G8B8). The codecs write
//   them 0; the runtime's encoder writes them as ones.
struct PixelLayout {
    D3DFORMAT format;
    unsigned bytesPerPixel; // 1, 2, 3, 4, 6 or 8
    LayoutField red;
    LayoutField green;
    LayoutField blue;
    LayoutField alpha;
    LayoutField luminance;
    LayoutField unused;
    LayoutColor missing;
};

namespace pixellayout {

// Field constructors for the table: unsigned and signed.
constexpr LayoutField U(unsigned shift, unsigned bits) {
    return {shift, bits, FieldKind::Unsigned};
}
constexpr LayoutField S(unsigned shift, unsigned bits) {
    return {shift, bits, FieldKind::Signed};
}
constexpr LayoutField None{};

constexpr LayoutColor kBlack{0, 0, 0, 1}; // opaque black
constexpr LayoutColor kWhite{1, 1, 1, 1}; // G16R16: blue and alpha 1

// Every packed layout. The runtime reads textures of every row, and the
// library converts every row (codec/packed_codecs.cpp).
// clang-format off
inline constexpr PixelLayout kTable[] = {
    // format          bytes red        green      blue       alpha      luminance  unused     missing
    {D3DFMT_R8G8B8,       3, U(16, 8),  U(8, 8),   U(0, 8),   None,      None,      None,      kBlack},
    {D3DFMT_A8R8G8B8,     4, U(16, 8),  U(8, 8),   U(0, 8),   U(24, 8),  None,      None,      kBlack},
    {D3DFMT_X8R8G8B8,     4, U(16, 8),  U(8, 8),   U(0, 8),   None,      None,      U(24, 8),  kBlack},
    {D3DFMT_R5G6B5,       2, U(11, 5),  U(5, 6),   U(0, 5),   None,      None,      None,      kBlack},
    {D3DFMT_X1R5G5B5,     2, U(10, 5),  U(5, 5),   U(0, 5),   None,      None,      U(15, 1),  kBlack},
    {D3DFMT_A1R5G5B5,     2, U(10, 5),  U(5, 5),   U(0, 5),   U(15, 1),  None,      None,      kBlack},
    {D3DFMT_A4R4G4B4,     2, U(8, 4),   U(4, 4),   U(0, 4),   U(12, 4),  None,      None,      kBlack},
    {D3DFMT_X4R4G4B4,     2, U(8, 4),   U(4, 4),   U(0, 4),   None,      None,      U(12, 4),  kBlack},
    {D3DFMT_R3G3B2,       1, U(5, 3),   U(2, 3),   U(0, 2),   None,      None,      None,      kBlack},
    {D3DFMT_A8R3G3B2,     2, U(5, 3),   U(2, 3),   U(0, 2),   U(8, 8),   None,      None,      kBlack},
    {D3DFMT_A8,           1, None,      None,      None,      U(0, 8),   None,      None,      kBlack},
    {D3DFMT_L8,           1, None,      None,      None,      None,      U(0, 8),   None,      kBlack},
    {D3DFMT_A8L8,         2, None,      None,      None,      U(8, 8),   U(0, 8),   None,      kBlack},
    {D3DFMT_A4L4,         1, None,      None,      None,      U(4, 4),   U(0, 4),   None,      kBlack},
    // Wide channels; signed rows hold U, V, W, Q in red, green, blue, alpha.
    {D3DFMT_A2B10G10R10,  4, U(0, 10),  U(10, 10), U(20, 10), U(30, 2),  None,      None,      kBlack},
    {D3DFMT_G16R16,       4, U(0, 16),  U(16, 16), None,      None,      None,      None,      kWhite},
    {D3DFMT_V8U8,         2, S(0, 8),   S(8, 8),   None,      None,      None,      None,      kBlack},
    {D3DFMT_L6V5U5,       2, S(0, 5),   S(5, 5),   None,      None,      U(10, 6),  None,      kBlack},
    {D3DFMT_X8L8V8U8,     4, S(0, 8),   S(8, 8),   None,      None,      U(16, 8),  U(24, 8),  kBlack},
    {D3DFMT_Q8W8V8U8,     4, S(0, 8),   S(8, 8),   S(16, 8),  S(24, 8),  None,      None,      kBlack},
    {D3DFMT_V16U16,       4, S(0, 16),  S(16, 16), None,      None,      None,      None,      kBlack},
    {D3DFMT_W11V11U10,    4, S(0, 10),  S(10, 11), S(21, 11), None,      None,      None,      kBlack},
    {D3DFMT_A2W10V10U10,  4, S(0, 10),  S(10, 10), S(20, 10), U(30, 2),  None,      None,      kBlack},
    // The lockable depth format: its depth is read and written as a luminance.
    {D3DFMT_D16_LOCKABLE, 2, None,      None,      None,      None,      U(0, 16),  None,      kBlack},
    {TXFMT_L16,           2, None,      None,      None,      None,      U(0, 16),  None,      kBlack},
    {TXFMT_A16L16,        4, None,      None,      None,      U(16, 16), U(0, 16),  None,      kBlack},
    {TXFMT_R16G16B16,     6, U(32, 16), U(16, 16), U(0, 16),  None,      None,      None,      kBlack},
    {TXFMT_A16R16G16B16,  8, U(32, 16), U(16, 16), U(0, 16),  U(48, 16), None,      None,      kBlack},
};
// clang-format on

} // namespace pixellayout

inline constexpr const auto& kPixelLayouts = pixellayout::kTable;
inline constexpr unsigned kPixelLayoutCount = sizeof kPixelLayouts / sizeof kPixelLayouts[0];

// The position of `format`'s row in kPixelLayouts, or -1 for a format
// without one (palette, YUV and DXT formats, the depth formats but
// D16_LOCKABLE, and every format outside the table).
constexpr int PixelLayoutIndex(D3DFORMAT format) {
    for (unsigned i = 0; i < kPixelLayoutCount; ++i) {
        if (kPixelLayouts[i].format == format) return int(i);
    }
    return -1;
}

// The layout of `format`, or null for a format without one.
constexpr const PixelLayout* FindPixelLayout(D3DFORMAT format) {
    const int index = PixelLayoutIndex(format);
    return index < 0 ? nullptr : &kPixelLayouts[index];
}

// The layout of `format`, which must have one: a compile-time error where a
// constant expression asks for a format outside the table. (Found by index:
// comparing pointers is no constant expression under the sanitizers.)
constexpr const PixelLayout& PixelLayoutOf(D3DFORMAT format) {
    const int index = PixelLayoutIndex(format);
    return index >= 0 ? kPixelLayouts[index] : throw "no pixel layout for this format";
}

// A layout as a type, so that code can be compiled per layout with every
// shift and width a constant: Layout::value is the layout. TableLayout<F> is
// the row of format F (a format without a row does not compile); tests may
// write their own such types.
template <D3DFORMAT Format>
struct TableLayout {
    static constexpr const PixelLayout& value = PixelLayoutOf(Format);
};

// The fields that hold channels, in the order red, green, blue, alpha,
// luminance (the unused bits are not among them).
constexpr unsigned kChannelFieldCount = 5;
constexpr LayoutField ChannelField(const PixelLayout& l, unsigned i) {
    return i == 0 ? l.red : i == 1 ? l.green : i == 2 ? l.blue : i == 3 ? l.alpha : l.luminance;
}

// Whether any field is signed: the library then decodes into signed channels
// (SignedColor, or Signed when alpha is signed too).
constexpr bool HasSignedFields(const PixelLayout& l) {
    for (unsigned i = 0; i < kChannelFieldCount; ++i) {
        if (ChannelField(l, i).bits != 0 && ChannelField(l, i).kind == FieldKind::Signed)
            return true;
    }
    return false;
}

// Whether the luminance field is the unsigned L beside signed fields, which
// the library decodes into alpha and encodes from alpha.
constexpr bool LuminanceIsAlpha(const PixelLayout& l) {
    return l.luminance.bits != 0 && HasSignedFields(l);
}

// The widths that the decode factors cover: unsigned fields of 1
// to 6, 8, 10 and 16 bits, signed fields of 5, 8, 10, 11 and 16 bits.
constexpr bool CoveredWidth(FieldKind kind, unsigned bits) {
    if (kind == FieldKind::Signed) {
        return bits == 5 || bits == 8 || bits == 10 || bits == 11 || bits == 16;
    }
    return (bits >= 1 && bits <= 6) || bits == 8 || bits == 10 || bits == 16;
}

// Stands where a decode factor or encode scale is asked for a width that no
// table covers. Not constexpr, so that asking in a constant expression (as
// the codecs' row loops do) is a compile-time error; a call at run time is a
// programming error and stops the program.
[[noreturn]] void UncoveredFieldWidth();

// The single-precision factor that turns a field value into a channel: the
// nearest float to 1 / (2^k - 1) for unsigned fields, whose largest value
// thus decodes to exactly 1.0, and 2^-(k-1) (exact) for signed ones.
constexpr float DecodeFactor(FieldKind kind, unsigned bits) {
    if (!CoveredWidth(kind, bits)) UncoveredFieldWidth();
    return kind == FieldKind::Signed ? 1.0f / static_cast<float>(1u << (bits - 1))
                                     : static_cast<float>(1.0 / double((1u << bits) - 1u));
}

// The encoders' scale: 2^k - 1 for unsigned fields, the largest value;
// 2^(k-1) for signed ones.
constexpr float EncodeScale(FieldKind kind, unsigned bits) {
    if (!CoveredWidth(kind, bits)) UncoveredFieldWidth();
    return kind == FieldKind::Signed ? static_cast<float>(1u << (bits - 1))
                                     : static_cast<float>((1u << bits) - 1u);
}

// The factors the codecs have always used, to the bit.
static_assert(DecodeFactor(FieldKind::Unsigned, 2) == 0.33333334f &&
                  DecodeFactor(FieldKind::Unsigned, 3) == 0.14285715f &&
                  DecodeFactor(FieldKind::Unsigned, 4) == 0.06666667f &&
                  DecodeFactor(FieldKind::Unsigned, 5) == 0.032258064f &&
                  DecodeFactor(FieldKind::Unsigned, 6) == 0.015873017f &&
                  DecodeFactor(FieldKind::Unsigned, 8) == 0.003921569f &&
                  DecodeFactor(FieldKind::Unsigned, 10) == 0.0009775171f &&
                  DecodeFactor(FieldKind::Unsigned, 16) == 0.000015259022f &&
                  DecodeFactor(FieldKind::Unsigned, 1) == 1.0f,
              "unsigned decode factors");
static_assert(DecodeFactor(FieldKind::Signed, 5) == 0.0625f &&
                  DecodeFactor(FieldKind::Signed, 8) == 0.0078125f &&
                  DecodeFactor(FieldKind::Signed, 10) == 0.001953125f &&
                  DecodeFactor(FieldKind::Signed, 11) == 0.0009765625f &&
                  DecodeFactor(FieldKind::Signed, 16) == 0.000030517578125f,
              "signed decode factors");

// Mask of a field of up to 32 bits (wider pixels have no wider fields).
constexpr uint64_t FieldMask64(const LayoutField& f) {
    return f.bits == 0 ? 0 : ((uint64_t(1) << f.bits) - 1) << f.shift;
}

// Every row: a pixel size the loaders know, fields inside the pixel and of a
// covered width, no two fields sharing a bit, and every format once.
constexpr bool PixelLayoutIsValid(const PixelLayout& l) {
    if (l.bytesPerPixel != 1 && l.bytesPerPixel != 2 && l.bytesPerPixel != 3 &&
        l.bytesPerPixel != 4 && l.bytesPerPixel != 6 && l.bytesPerPixel != 8)
        return false;
    uint64_t used = 0;
    for (unsigned i = 0; i <= kChannelFieldCount; ++i) {
        const LayoutField f = i < kChannelFieldCount ? ChannelField(l, i) : l.unused;
        if (f.bits == 0) continue;
        if (f.bits > 32 || f.shift + f.bits > 8u * l.bytesPerPixel) return false;
        if (i < kChannelFieldCount && !CoveredWidth(f.kind, f.bits)) return false;
        if ((used & FieldMask64(f)) != 0) return false;
        used |= FieldMask64(f);
    }
    return true;
}

constexpr bool PixelLayoutsAreValid() {
    for (unsigned i = 0; i < kPixelLayoutCount; ++i) {
        if (!PixelLayoutIsValid(kPixelLayouts[i])) return false;
        for (unsigned j = 0; j < i; ++j) {
            if (kPixelLayouts[j].format == kPixelLayouts[i].format) return false;
        }
    }
    return true;
}
static_assert(PixelLayoutsAreValid(), "a row of kPixelLayouts is malformed");

} // namespace txplatform
