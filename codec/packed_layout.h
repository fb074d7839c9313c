// The codecs of packed formats, those whose pixel is one little-endian
// integer of fields (platform/pixel_layout.h describes each one): the scalar
// decoding and encoding of one pixel, which the vector paths reproduce bit
// for bit.
#pragma once

#include <type_traits>

#include "codec/pixel_codec.h"
#include "codec/pixel_fields.h"
#include "platform/pixel_layout.h"

namespace txlib {

// The channel type that a layout's codec decodes into: Signed when
// alpha is a signed field, SignedColor when any other is, else Unsigned.
constexpr ChannelType ChannelTypeOf(const PixelLayout& l) {
    if (l.alpha.bits != 0 && l.alpha.kind == FieldKind::Signed) return ChannelType::Signed;
    return HasSignedFields(l) ? ChannelType::SignedColor : ChannelType::Unsigned;
}

namespace packed {

// A pixel as an integer: 32 bits, or 64 for pixels of more than four bytes.
template <UINT Bytes>
using PixelWord = std::conditional_t<(Bytes > 4), uint64_t, DWORD>;

template <UINT Bytes>
inline PixelWord<Bytes> LoadPixel(const BYTE* p) {
    PixelWord<Bytes> v = 0;
    for (UINT i = 0; i < Bytes; ++i)
        v |= static_cast<PixelWord<Bytes>>(p[i]) << (8 * i);
    return v;
}

template <UINT Bytes>
inline void StorePixel(BYTE* p, PixelWord<Bytes> v) {
    for (UINT i = 0; i < Bytes; ++i)
        p[i] = static_cast<BYTE>(v >> (8 * i));
}

// A field's value: unsigned, or sign-extended from its top bit.
template <UINT Shift, UINT Bits, FieldKind Kind, typename Word>
inline float DecodeField(Word v) {
    constexpr float factor = DecodeFactor(Kind, Bits);
    const DWORD n = static_cast<DWORD>(v >> Shift) & ((1u << Bits) - 1u);
    if constexpr (Kind == FieldKind::Signed) {
        const int32_t s = static_cast<int32_t>(n << (32 - Bits)) >> (32 - Bits);
        return static_cast<float>(s) * factor;
    } else {
        return static_cast<float>(n) * factor;
    }
}

// Shorthand for a field of layout L as the three template arguments.
#define TX_PACKED_FIELD(L, f) L.f.shift, L.f.bits, L.f.kind

template <class Layout>
inline ColorF DecodePixel(PixelWord<Layout::value.bytesPerPixel> v) {
    static constexpr const PixelLayout& L = Layout::value;
    ColorF c = {L.missing.r, L.missing.g, L.missing.b, L.missing.a};
    if constexpr (L.luminance.bits != 0) {
        const float l = DecodeField<TX_PACKED_FIELD(L, luminance)>(v);
        if constexpr (LuminanceIsAlpha(L)) {
            c.a = l;
        } else {
            c.r = c.g = c.b = l;
        }
    }
    if constexpr (L.red.bits != 0) c.r = DecodeField<TX_PACKED_FIELD(L, red)>(v);
    if constexpr (L.green.bits != 0) c.g = DecodeField<TX_PACKED_FIELD(L, green)>(v);
    if constexpr (L.blue.bits != 0) c.b = DecodeField<TX_PACKED_FIELD(L, blue)>(v);
    if constexpr (L.alpha.bits != 0) c.a = DecodeField<TX_PACKED_FIELD(L, alpha)>(v);
    return c;
}

// A field's stored bits, in place: unsigned fields limited to 0..2^k - 1,
// signed ones to -2^(k-1)..2^(k-1) - 1 and cut to the field's width.
template <UINT Shift, UINT Bits, FieldKind Kind, typename Word>
inline Word EncodeField(float c, float t) {
    constexpr float scale = EncodeScale(Kind, Bits);
    if constexpr (Kind == FieldKind::Signed) {
        const DWORD n = static_cast<DWORD>(QuantiseSnorm(c, scale, t)) & ((1u << Bits) - 1u);
        return static_cast<Word>(n) << Shift;
    } else {
        return static_cast<Word>(QuantiseUnorm(c, scale, t)) << Shift;
    }
}

// Bits of the layout that no field covers stay 0.
template <class Layout>
inline PixelWord<Layout::value.bytesPerPixel> EncodePixel(const ColorF& c, float t) {
    static constexpr const PixelLayout& L = Layout::value;
    using Word = PixelWord<L.bytesPerPixel>;
    Word v = 0;
    if constexpr (L.luminance.bits != 0) {
        const float l = LuminanceIsAlpha(L) ? c.a : Luminance(c);
        v |= EncodeField<TX_PACKED_FIELD(L, luminance), Word>(l, t);
    }
    if constexpr (L.red.bits != 0) v |= EncodeField<TX_PACKED_FIELD(L, red), Word>(c.r, t);
    if constexpr (L.green.bits != 0) v |= EncodeField<TX_PACKED_FIELD(L, green), Word>(c.g, t);
    if constexpr (L.blue.bits != 0) v |= EncodeField<TX_PACKED_FIELD(L, blue), Word>(c.b, t);
    if constexpr (L.alpha.bits != 0) v |= EncodeField<TX_PACKED_FIELD(L, alpha), Word>(c.a, t);
    return v;
}

// Whether the vector paths take the layout: they hold a pixel as 32-bit
// words, the low one and for pixels of more than four bytes the high one, so
// no field may cross from one word to the other (none does).
constexpr bool HasVectorPath(const PixelLayout& l) {
    for (unsigned i = 0; i < kChannelFieldCount; ++i) {
        const LayoutField f = ChannelField(l, i);
        if (f.bits != 0 && f.shift < 32 && f.shift + f.bits > 32) return false;
    }
    return true;
}

} // namespace packed

} // namespace txlib
