// TXFMT_A32B32G32R32F: four floats a pixel, red first, which are the codec's
// own intermediate. Decoding and encoding copy them as they are: values
// outside 0..1, infinities and NaN included, reach the other side unchanged,
// where each format's encoder stores them as it stores any value (the
// packed encoders limit to the field's range, NaN storing 0).
#include <cstring>

#include "codec/codec_families.h"
#include "tx/extended_formats.h"

namespace txlib {

namespace {

class FloatCodec : public PixelCodec {
public:
    explicit FloatCodec(const PixelBlock& block)
        : PixelCodec(block, 8 * sizeof(ColorF), ChannelType::Unsigned) {}

    void DecodeRow(UINT y, UINT z, ColorF* out) override {
        std::memcpy(out, RowAddress(y, z), size_t(width) * sizeof(ColorF));
        if (colorKey != 0) ApplyColorKey(out);
    }

    void EncodeRow(UINT y, UINT z, const ColorF* in) override {
        if (convertFrom != ChannelType::None) in = ConvertRow(in);
        std::memcpy(RowAddress(y, z), in, size_t(width) * sizeof(ColorF));
    }
};

static_assert(sizeof(ColorF) == 16, "a float pixel is four floats without padding");

} // namespace

std::unique_ptr<PixelCodec> CreateFloatCodec(const PixelBlock& block, HRESULT* result) {
    if (block.format != TXFMT_A32B32G32R32F) return nullptr;
    return MakeCodec<FloatCodec>(block, result);
}

} // namespace txlib
