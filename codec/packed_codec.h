// The codec of every format whose pixel is one integer of fields. Each
// format's layout is one row of kPixelLayouts (platform/pixel_layout.h); the
// row loops are compiled for each layout, so every field's shift, width and
// scale is a constant, and reached through the codecs' slot table
// (codec_slots.h, packed_rows.cpp) in the variant this processor runs.
#pragma once

#include <memory>
#include <new>

#include "codec/codec_slots.h"
#include "codec/packed_layout.h"
#include "codec/rounding_scope.h"

namespace txlib {

// What every packed codec shares, whatever its layout (codec/packed_access.h):
// the layout itself, and another codec of the layout for other memory.
class PackedCodecBase : public PixelCodec {
public:
    PackedCodecBase(const PixelBlock& block, const PixelLayout& layout)
        : PixelCodec(block, layout.bytesPerPixel * 8, ChannelTypeOf(layout)), layout_(layout) {}

    const PixelLayout& layout() const { return layout_; }
    const PackedCodecBase* AsPacked() const override { return this; }
    // Null when memory runs out.
    virtual std::unique_ptr<PixelCodec> WithBlock(const PixelBlock& block) const = 0;

private:
    const PixelLayout& layout_;
};

// The codec of the layout Layout::value (see TableLayout).
template <class Layout>
class PackedCodec : public PackedCodecBase {
    static constexpr const PixelLayout& L = Layout::value;

public:
    explicit PackedCodec(const PixelBlock& block)
        : PackedCodecBase(block, L),
          rows_(CodecSlotsInUse().PackedRows(size_t(PixelLayoutIndex(L.format)))) {}

    std::unique_ptr<PixelCodec> WithBlock(const PixelBlock& block) const override {
        return std::unique_ptr<PixelCodec>(new (std::nothrow) PackedCodec<Layout>(block));
    }

    void DecodeRow(UINT y, UINT z, ColorF* out) override {
        rows_.decode(RowAddress(y, z), out, width);
        if (colorKey != 0) ApplyColorKey(out);
    }

    void EncodeRow(UINT y, UINT z, const ColorF* in) override {
        if (convertFrom != ChannelType::None) in = ConvertRow(in);
        TruncatingRoundingScope rounding;
        rows_.encode(in, thresholds[y & 3], z, RowAddress(y, z), width);
    }

private:
    const PackedRowLoops rows_;
};

} // namespace txlib
