// BC4, BC5 and RXGB: the interpolated single-channel block of DXT5 for one
// or two channels, and DXT5 with red moved into alpha.
#include "codec/bc_blocks.h"
#include "codec/dxt_alpha_encoder.h"
#include "codec/dxt_blocks.h"

namespace txlib {

namespace {

// The 16 values of a DXT5 alpha block.
void DecodeChannel(const BYTE* block, float values[16]) {
    float palette[8];
    Dxt5AlphaValues(block[0], block[1], palette);
    const uint64_t bits = uint64_t(block[2]) | uint64_t(block[3]) << 8 | uint64_t(block[4]) << 16 |
                          uint64_t(block[5]) << 24 | uint64_t(block[6]) << 32 |
                          uint64_t(block[7]) << 40;
    for (unsigned i = 0; i < 16; ++i)
        values[i] = palette[(bits >> (3 * i)) & 7u];
}

} // namespace

HRESULT DecodeBc4Block(ColorF* out, const BYTE* block) {
    float v[16];
    DecodeChannel(block, v);
    for (int i = 0; i < 16; ++i)
        out[i] = {v[i], v[i], v[i], 1.0f};
    return S_OK;
}

HRESULT DecodeBc5Block(ColorF* out, const BYTE* block) {
    float red[16], green[16];
    DecodeChannel(block, red);
    DecodeChannel(block + 8, green);
    for (int i = 0; i < 16; ++i)
        out[i] = {red[i], green[i], 0.0f, 1.0f};
    return S_OK;
}

HRESULT DecodeRxgbBlock(ColorF* out, const BYTE* block) {
    DecodeDxt5Block(out, block);
    for (int i = 0; i < 16; ++i) {
        out[i].r = out[i].a;
        out[i].a = 1.0f;
    }
    return S_OK;
}

void EncodeChannelFormatBlocks(unsigned channels, DxtLevel level, BYTE* out, const ColorF* pixels,
                               size_t count) {
    // One channel at a time, a chunk of blocks at once, into each block's
    // half.
    constexpr size_t kChunk = 128;
    float values[kChunk * 16];
    for (size_t done = 0; done < count; done += kChunk) {
        const size_t n = count - done < kChunk ? count - done : kChunk;
        const ColorF* in = pixels + done * 16;
        for (unsigned c = 0; c < channels; ++c) {
            for (size_t i = 0; i < n * 16; ++i)
                values[i] = c == 0 ? in[i].r : in[i].g;
            EncodeChannelBlocks(level, values, n, out + done * 8 * channels + 8 * c, 8 * channels);
        }
    }
}

HRESULT EncodeBc4Block(BYTE* block, const ColorF* in) {
    EncodeChannelFormatBlocks(1, DxtLevel::Legacy, block, in, 1);
    return S_OK;
}

HRESULT EncodeBc5Block(BYTE* block, const ColorF* in) {
    EncodeChannelFormatBlocks(2, DxtLevel::Legacy, block, in, 1);
    return S_OK;
}

} // namespace txlib
