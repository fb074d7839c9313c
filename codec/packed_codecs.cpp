// The codec list of the packed formats, derived from kPixelLayouts
// (platform/pixel_layout.h): one codec per layout row, PackedCodec compiled
// for that row, which says everything about its pixel.
#include <array>
#include <utility>

#include "codec/codec_families.h"
#include "codec/packed_codec.h"

namespace txlib {

namespace {

using Creator = std::unique_ptr<PixelCodec> (*)(const PixelBlock&, HRESULT*);

struct CodecRow {
    D3DFORMAT format;
    Creator create;
};

template <size_t I>
constexpr CodecRow RowAt() {
    constexpr D3DFORMAT format = kPixelLayouts[I].format;
    return {format, MakeCodec<PackedCodec<TableLayout<format>>>};
}

template <size_t... I>
constexpr std::array<CodecRow, sizeof...(I)> Rows(std::index_sequence<I...>) {
    return {{RowAt<I>()...}};
}

// One codec per layout, in the layouts' order.
constexpr auto kPackedCodecs = Rows(std::make_index_sequence<kPixelLayoutCount>());

} // namespace

std::unique_ptr<PixelCodec> CreatePackedCodec(const PixelBlock& block, HRESULT* result) {
    for (const CodecRow& row : kPackedCodecs) {
        if (row.format == block.format) return row.create(block, result);
    }
    return nullptr;
}

} // namespace txlib
