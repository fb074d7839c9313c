// Access to packed codecs for code outside the codecs.
#include "codec/packed_codec.h"

#include "codec/packed_access.h"

namespace txlib {

// Codecs that are not packed answer null from AsPacked, which gives a null layout here.
const PixelLayout* PackedLayoutOf(const PixelCodec& codec) {
    const PackedCodecBase* packed = codec.AsPacked();
    return packed != nullptr ? &packed->layout() : nullptr;
}

std::unique_ptr<PixelCodec> SamePackedCodec(const PixelCodec& like, const PixelBlock& block) {
    const PackedCodecBase* packed = like.AsPacked();
    if (packed == nullptr) return nullptr;
    // WithBlock builds the codec with nothrow new, so a null result means memory ran out, and the
    // colour key must then be skipped.
    std::unique_ptr<PixelCodec> codec = packed->WithBlock(block);
    if (codec && codec->colorKey != 0) codec->PrepareColorKey();
    return codec;
}

} // namespace txlib
