// The 4 x 4 blocks of the DXT1 to DXT5 formats: decoding, compression and
// the endpoint searches of the compressor.
//
// All arithmetic is in single precision, in the order written in
// dxt_blocks.cpp, so that a block compresses to the same bytes on every
// machine; the vector compressor (dxt_encode_avx2.cpp) repeats the same
// operations for eight blocks at once. Compression expects the default
// rounding mode (round to nearest); EncodeDxtBlocks sets it for its blocks.
#pragma once

#include "codec/pixel_codec.h"

namespace txlib {

// A colour in the compressor's weighted space (or a plain r, g, b).
struct DxtRgb {
    float r;
    float g;
    float b;
};

// Channel weights of the colour distance: the compressor measures colours as
// (r, g, b) x kDxtWeights, so that green counts most and blue least.
extern const DxtRgb kDxtWeights;
extern const DxtRgb kDxtInverseWeights;

// Interpolation weights of the endpoints, in step order (step 0 is the first
// endpoint): kDxtColorFirst4[k] x first + kDxtColorSecond4[k] x second.
extern const float kDxtColorFirst4[4];
extern const float kDxtColorSecond4[4];
extern const float kDxtColorFirst3[3];
extern const float kDxtColorSecond3[3];
extern const float kDxtAlphaFirst8[8];
extern const float kDxtAlphaSecond8[8];
extern const float kDxtAlphaFirst6[6];
extern const float kDxtAlphaSecond6[6];

// Index stored for each step, in step order.
extern const BYTE kDxtColorIndex4[4];
extern const BYTE kDxtColorIndex3[3];
extern const BYTE kDxtAlphaIndex8[8];
extern const BYTE kDxtAlphaIndex6[6];

// The nearest integer, halves rounded up: the truncation of x + 0.5 with the
// sum itself rounded toward zero, computed without switching the rounding
// mode. For x >= 0 it is floor(x + 0.5) of the exact sum. Results are limited
// to +-2^22 (NaN gives 2^22), so that no conversion is undefined.
int32_t DxtRound(float x);

// The input of the compressor made safe: NaN becomes 0 and every channel is
// limited to +-65536, far outside any colour, so that no intermediate result
// overflows. Every value a caller can mean is left as it is.
ColorF DxtSanitize(const ColorF& c);

ColorF ColorFromR5G6B5(WORD v);
// Clamps r, g, b to 0..1 (NaN to 0) and rounds each to its field.
WORD ColorToR5G6B5(const ColorF& c);
ColorF Premultiply(const ColorF& c);
ColorF Unpremultiply(const ColorF& c);

// The eight alpha values of a DXT4/DXT5 block with endpoint bytes a0 and a1,
// by index, as the decoder computes them.
void Dxt5AlphaValues(BYTE a0, BYTE a1, float values[8]);

// The four colours of an 8-byte colour block, by index, and its index word
// (pixel i in bits 2i and 2i + 1).
void DecodeColorPalette(const BYTE* block, ColorF* colors, DWORD* indices);

// Decoders: 16 pixels in row order from one block.
HRESULT DecodeDxt1Block(ColorF* out, const BYTE* block);
HRESULT DecodeDxt2Block(ColorF* out, const BYTE* block);
HRESULT DecodeDxt3Block(ColorF* out, const BYTE* block);
HRESULT DecodeDxt4Block(ColorF* out, const BYTE* block);
HRESULT DecodeDxt5Block(ColorF* out, const BYTE* block);

// Encoders: one block from 16 pixels in row order. Any input, infinities and
// NaN included, gives a valid block.
HRESULT EncodeDxt1Block(BYTE* block, const ColorF* in);
HRESULT EncodeDxt2Block(BYTE* block, const ColorF* in);
HRESULT EncodeDxt3Block(BYTE* block, const ColorF* in);
HRESULT EncodeDxt4Block(BYTE* block, const ColorF* in);
HRESULT EncodeDxt5Block(BYTE* block, const ColorF* in);

// The first 8 bytes of DXT2/DXT3 (explicit alpha) and DXT4/DXT5
// (interpolated alpha) blocks, from 16 pixels already made safe by
// DxtSanitize.
void EncodeExplicitAlphaBlock(BYTE* block, const ColorF* in);
void EncodeInterpolatedAlphaBlock(BYTE* block, const ColorF* in);

// The 8-byte colour block of 16 pixels. With allowTransparent (DXT1) pixels
// whose alpha is below one half are stored as transparent black.
void EncodeColorBlock(BYTE* block, const ColorF* in, bool allowTransparent);
// The two endpoints, in weighted space, that best fit 16 weighted colours
// with n = 4 or 3 steps.
void OptimizeColorEndpoints(const DxtRgb* points, UINT n, DxtRgb* first, DxtRgb* second);
// The two alpha endpoints (lo <= hi, within 0..1) that best fit 16 values
// with n = 8 or 6 steps; with 6, the values 0 and 1 have codes of their own.
void OptimizeAlphaEndpoints(const float* values, UINT n, float* lo, float* hi);

// One row per block format (codec/block_formats.cpp, tied to the block
// layouts of platform/block_layout.h): what the block codec needs to know of
// each. Formats the library does not write have no encoder.
struct DxtFormatRow {
    D3DFORMAT format;
    UINT blockBytes;
    // Channels stored in interpolated single-channel blocks (BC4 1, BC5 2),
    // compressed by the channel encoder; 0 for colour blocks.
    UINT channelBlocks;
    // How a colour key is compared: Rgb565 with the alpha levels (15 or 255)
    // of DXT1 to DXT5, 8 bits a channel, or the decoded values as they are.
    enum class KeyPrecision { Rgb565, Bits8, Exact } keyPrecision;
    UINT alphaLevels;
    HRESULT (*decodeBlock)(ColorF* out, const BYTE* block);
    HRESULT (*encodeBlock)(BYTE* block, const ColorF* in);
};

// The row of a block format, or null for any other format.
const DxtFormatRow* FindDxtFormat(D3DFORMAT format);

// Compresses `count` blocks laid out one after the other, 16 pixels each,
// into consecutive blocks at `out`: the same bytes as the format's
// encodeBlock for each, eight blocks at a time where the processor has AVX2.
// Runs in round-to-nearest whatever the caller's rounding mode.
void EncodeDxtBlocks(const DxtFormatRow& row, BYTE* out, const ColorF* pixels, size_t count);

} // namespace txlib
