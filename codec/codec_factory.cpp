// CreatePixelCodec: the codec of a block is chosen by its format alone.
#include "codec/codec_families.h"

namespace txlib {

namespace {

using FamilyCreator = std::unique_ptr<PixelCodec> (*)(const PixelBlock&, HRESULT*);

// Every family of codecs. The packed family covers every format whose pixel
// is one integer of fields, and grows by rows of its own list.
constexpr FamilyCreator kFamilies[] = {
    CreatePackedCodec,
    CreatePaletteCodec,
    CreateYuvCodec,
    CreateDxtCodec,
    CreateFloatCodec,
};

} // namespace

std::unique_ptr<PixelCodec> CreatePixelCodec(const PixelBlock& block, HRESULT* result) {
    HRESULT hr = E_FAIL;
    std::unique_ptr<PixelCodec> codec;
    for (FamilyCreator create : kFamilies) {
        codec = create(block, &hr);
        if (codec || hr != E_FAIL) break;
    }
    // Quantised once here, so that every decoded row compares exactly.
    if (codec) {
        hr = S_OK;
        if (codec->colorKey != 0) codec->PrepareColorKey();
    }
    if (result) *result = hr;
    return codec;
}

} // namespace txlib
