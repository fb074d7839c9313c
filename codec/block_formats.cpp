// The block codec's row of every block format: its block functions, tied at
// compile time to the block layouts (platform/block_layout.h), so that a
// layout added without its functions, or with an encoder it does not say it
// has, does not compile.
#include "codec/bc_blocks.h"
#include "codec/dxt_blocks.h"
#include "format/compile_checks.h"
#include "platform/block_layout.h"

namespace txlib {

namespace {

using Key = DxtFormatRow::KeyPrecision;

// clang-format off
constexpr DxtFormatRow kBlockFormats[] = {
    // format           bytes channels key          alpha decoder                  encoder
    {D3DFMT_DXT1,       8,    0,       Key::Rgb565, 255,  DecodeDxt1Block,         EncodeDxt1Block},
    {D3DFMT_DXT2,       16,   0,       Key::Rgb565, 15,   DecodeDxt2Block,         EncodeDxt2Block},
    {D3DFMT_DXT3,       16,   0,       Key::Rgb565, 15,   DecodeDxt3Block,         EncodeDxt3Block},
    {D3DFMT_DXT4,       16,   0,       Key::Rgb565, 255,  DecodeDxt4Block,         EncodeDxt4Block},
    {D3DFMT_DXT5,       16,   0,       Key::Rgb565, 255,  DecodeDxt5Block,         EncodeDxt5Block},
    {TXFMT_BC4,         8,    1,       Key::Bits8,  255,  DecodeBc4Block,          EncodeBc4Block},
    {TXFMT_BC5,         16,   2,       Key::Bits8,  255,  DecodeBc5Block,          EncodeBc5Block},
    {TXFMT_RXGB,        16,   0,       Key::Bits8,  255,  DecodeRxgbBlock,         nullptr},
    {TXFMT_BC6H_UF16,   16,   0,       Key::Exact,  255,  DecodeBc6hUnsignedBlock, nullptr},
    {TXFMT_BC6H_SF16,   16,   0,       Key::Exact,  255,  DecodeBc6hSignedBlock,   nullptr},
    {TXFMT_BC7,         16,   0,       Key::Bits8,  255,  DecodeBc7Block,          nullptr},
};
// clang-format on

constexpr bool EveryBlockLayoutHasItsFunctions() {
    for (const txplatform::BlockLayout& layout : txplatform::kBlockLayouts) {
        bool found = false;
        for (const DxtFormatRow& row : kBlockFormats)
            found = found ||
                    (row.format == layout.format && row.blockBytes == layout.blockBytes &&
                     TX_FUNCTION_PRESENT(row.decodeBlock) &&
                     (!layout.written || TX_FUNCTION_PRESENT(row.encodeBlock)) &&
                     (layout.written || row.encodeBlock == nullptr));
        if (!found) return false;
    }
    return sizeof kBlockFormats / sizeof kBlockFormats[0] == txplatform::kBlockLayoutCount;
}
static_assert(EveryBlockLayoutHasItsFunctions(),
              "a block layout without its block functions, or with an encoder it does not list");

} // namespace

const DxtFormatRow* FindDxtFormat(D3DFORMAT format) {
    for (const DxtFormatRow& row : kBlockFormats)
        if (row.format == format) return &row;
    return nullptr;
}

} // namespace txlib
