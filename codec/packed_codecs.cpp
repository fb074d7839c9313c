// The codec list of the packed formats: one row per format. Each codec is
// PackedCodec compiled for the format's row of kPixelLayouts
// (platform/pixel_layout.h), which says everything about its pixel.
#include <array>
#include <utility>

#include "codec/codec_families.h"
#include "codec/packed_codec.h"

namespace txlib {

namespace {

// clang-format off
constexpr D3DFORMAT kPackedCodecFormats[] = {
    // RGB with or without alpha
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
    // alpha only and luminance
    D3DFMT_A8,
    D3DFMT_L8,
    D3DFMT_A8L8,
    D3DFMT_A4L4,
    // 10- and 16-bit channels
    D3DFMT_A2B10G10R10,
    D3DFMT_G16R16,
    // signed (bump maps), beside them an unsigned luminance or alpha
    D3DFMT_V8U8,
    D3DFMT_L6V5U5,
    D3DFMT_X8L8V8U8,
    D3DFMT_Q8W8V8U8,
    D3DFMT_V16U16,
    D3DFMT_W11V11U10,
    D3DFMT_A2W10V10U10,
    // the lockable depth format, its depth read and written as a luminance
    D3DFMT_D16_LOCKABLE,
    // the extended 16-bit-channel formats of the image readers
    TXFMT_L16,
    TXFMT_A16L16,
    TXFMT_R16G16B16,
    TXFMT_A16R16G16B16,
};
// clang-format on

using Creator = std::unique_ptr<PixelCodec> (*)(const PixelBlock&, HRESULT*);

struct CodecRow {
    D3DFORMAT format;
    Creator create;
};

template <size_t I>
constexpr CodecRow RowAt() {
    constexpr D3DFORMAT format = kPackedCodecFormats[I];
    return {format, MakeCodec<PackedCodec<TableLayout<format>>>};
}

template <size_t... I>
constexpr std::array<CodecRow, sizeof...(I)> Rows(std::index_sequence<I...>) {
    return {{RowAt<I>()...}};
}

constexpr auto kPackedCodecs =
    Rows(std::make_index_sequence<sizeof kPackedCodecFormats / sizeof kPackedCodecFormats[0]>());

} // namespace

std::unique_ptr<PixelCodec> CreatePackedCodec(const PixelBlock& block, HRESULT* result) {
    for (const CodecRow& row : kPackedCodecs) {
        if (row.format == block.format) return row.create(block, result);
    }
    return nullptr;
}

} // namespace txlib
