// The codec list of the packed formats: one row per format. Each codec is
// PackedCodec compiled for the format's row of kPixelLayouts
// (platform/pixel_layout.h), which says everything about its pixel.
#include "codec/codec_families.h"
#include "codec/packed_codec.h"

namespace {

// The codec of the first listed format equal to the block's, or null.
template <D3DFORMAT... Formats>
struct PackedCodecList {
    static std::unique_ptr<PixelCodec> Create(const PixelBlock& block) {
        std::unique_ptr<PixelCodec> codec;
        (void)((block.format == Formats &&
                (codec = MakeCodec<PackedCodec<TableLayout<Formats>>>(block), true)) ||
               ...);
        return codec;
    }
};

// clang-format off
using PackedCodecs = PackedCodecList<
    // Part 4.2: RGB with or without alpha
    D3DFMT_R8G8B8,
    D3DFMT_A8R8G8B8,
    D3DFMT_X8R8G8B8,
    D3DFMT_R5G6B5,
    D3DFMT_X1R5G5B5,
    D3DFMT_A1R5G5B5,
    D3DFMT_A4R4G4B4,
    D3DFMT_X4R4G4B4,
    D3DFMT_R3G3B2,
    D3DFMT_A8R3G3B2,
    // Part 4.2: alpha only and luminance
    D3DFMT_A8,
    D3DFMT_L8,
    D3DFMT_A8L8,
    D3DFMT_A4L4
    // Part 4.3 (signed, depth and wide-channel formats) joins here.
>;
// clang-format on

} // namespace

std::unique_ptr<PixelCodec> CreatePackedCodec(const PixelBlock& block) {
    return PackedCodecs::Create(block);
}
