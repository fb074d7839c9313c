// CreatePixelCodec: the codec of a block is chosen by its format alone.
#include "codec/codec_families.h"

namespace {

using FamilyCreator = std::unique_ptr<PixelCodec> (*)(const PixelBlock&);

// Every family of codecs. The packed family covers every format whose pixel
// is one integer of fields, and grows by rows of its own list (the signed,
// lockable depth and wide-channel formats join it there); the YUV family
// joins this list as it is written. Until then their formats have no codec.
constexpr FamilyCreator kFamilies[] = {
    CreatePackedCodec,
    CreatePaletteCodec,
    CreateDxtCodec,
};

} // namespace

std::unique_ptr<PixelCodec> CreatePixelCodec(const PixelBlock& block) {
    for (FamilyCreator create : kFamilies) {
        std::unique_ptr<PixelCodec> codec = create(block);
        if (!codec) continue;
        // Quantised once here, so that every decoded row compares exactly.
        if (codec->colorKey != 0) codec->PrepareColorKey();
        return codec;
    }
    return nullptr;
}
