// BC7 blocks: eight modes told apart by the lowest set bit of the first
// byte, each with its subsets, endpoint precision, P-bits, rotation and
// index sets. A block whose first byte is 0 names no mode and decodes to
// transparent black.
//
// Each mode is decoded by its own instance of DecodeMode, in which every
// width is a constant: the block is one 128-bit integer whose fields are
// read in order (each mode's fields fill exactly 128 bits, so no read
// reaches past the block), each subset's palette is interpolated once as
// whole words, and every pixel is one entry; in the modes with two index
// sets, its colour entry or'ed with its alpha entry, the rotation already
// applied to the palettes.
#include <cstring>

#include "codec/bc_blocks.h"
#include "codec/bc7_modes.h"
#include "codec/bc_partitions.h"
#include "codec/pixel_fields.h"
#include "format/compile_checks.h"

namespace txlib {

namespace {

using bc7::Block128;

constexpr unsigned Interpolate(unsigned e0, unsigned e1, unsigned weight) {
    return ((64 - weight) * e0 + weight * e1 + 32) >> 6;
}

// Where each channel goes in an A8R8G8B8 word, by the rotation that may
// exchange alpha with red, green or blue: red, green, blue, alpha.
constexpr unsigned kShifts[4][4] = {{16, 8, 0, 24}, {24, 8, 0, 16}, {16, 24, 0, 8}, {16, 8, 24, 0}};

// The palettes of one subset between endpoints e0 and e1 (8-bit red, green,
// blue, alpha) of a mode with two index sets: colour entries by index of
// `colorBits` bits, alpha entries by index of `alphaBits` bits, each in its
// place in the word for the rotation. (Eight entries at a time in SSE2's
// 16-bit lanes measured slower than this: the palettes are short.)
inline void InterpolatePalettes(const unsigned* e0, const unsigned* e1, unsigned colorBits,
                                unsigned alphaBits, unsigned rotation, uint32_t* colorPart,
                                uint32_t* alphaPart) {
    const unsigned* shift = kShifts[rotation];
    const BYTE* colorWeights = IndexWeights(colorBits);
TX_UNROLL(16)
    for (unsigned k = 0; k < (1u << colorBits); ++k) {
        const unsigned w = colorWeights[k];
        colorPart[k] = Interpolate(e0[0], e1[0], w) << shift[0] |
                       Interpolate(e0[1], e1[1], w) << shift[1] |
                       Interpolate(e0[2], e1[2], w) << shift[2];
    }
    const BYTE* alphaWeights = IndexWeights(alphaBits);
TX_UNROLL(16)
    for (unsigned k = 0; k < (1u << alphaBits); ++k)
        alphaPart[k] = Interpolate(e0[3], e1[3], alphaWeights[k]) << shift[3];
}

// The palette of one subset of a mode whose colour and alpha share their
// index and which has no rotation (all but modes 4 and 5): whole words, so
// that each pixel is one entry.
template <bool kAlpha>
inline void InterpolateWords(const unsigned* e0, const unsigned* e1, unsigned bits,
                             uint32_t* words) {
    const BYTE* weights = IndexWeights(bits);
TX_UNROLL(16)
    for (unsigned k = 0; k < (1u << bits); ++k) {
        const unsigned w = weights[k];
        const uint32_t alpha = kAlpha ? Interpolate(e0[3], e1[3], w) : 255u;
        words[k] = alpha << 24 | Interpolate(e0[0], e1[0], w) << 16 |
                   Interpolate(e0[1], e1[1], w) << 8 | Interpolate(e0[2], e1[2], w);
    }
}

// Pixel i of a block whose rows are `pitch` bytes apart: each word stored
// once, as a word, so that the pixels go straight into a destination.
inline void Store(BYTE* out, size_t pitch, unsigned i, uint32_t word) {
    std::memcpy(out + (i >> 2) * pitch + (i & 3) * 4, &word, 4);
}

// One mode: 16 pixels as A8R8G8B8 words (alpha in the top byte, blue in the
// lowest) and'ed with `keep`, four rows of four `pitch` bytes apart.
template <unsigned M>
void DecodeMode(Block128 bits, BYTE* out, size_t pitch, uint32_t keep) {
    bc7::Fields<M> f = bc7::ReadFields<M>(bits);
    bc7::WidenEndpoints(f);
    constexpr bc7::Mode mode = bc7::Fields<M>::kMode;
    const unsigned rotation = f.rotation;
    const unsigned selection = f.selection;
    const auto& e = f.endpoints;

    // Mode 4's selection bit gives colour the second (3-bit) index set and
    // alpha the first.
    const unsigned colorBits = selection ? mode.secondIndexBits : mode.indexBits;
    const unsigned alphaBits =
        mode.secondIndexBits ? (selection ? mode.indexBits : mode.secondIndexBits) : mode.indexBits;

    // Each subset's palettes. With one index set, whole words; with two
    // (modes 4 and 5), the colour entries and the alpha entries as parts of
    // the output word, or'ed per pixel. Rotation 1, 2, 3 puts the
    // interpolated alpha into red, green, blue and that channel into alpha.
    constexpr bool kTwoSets = mode.secondIndexBits != 0;
    uint32_t colorPart[mode.subsets][16];
    uint32_t alphaPart[kTwoSets ? mode.subsets : 1][16];
TX_UNROLL(16)
    for (unsigned s = 0; s < mode.subsets; ++s) {
        const unsigned* e0 = e[2 * s];
        const unsigned* e1 = e[2 * s + 1];
        if constexpr (kTwoSets)
            InterpolatePalettes(e0, e1, colorBits, alphaBits, rotation, colorPart[s], alphaPart[s]);
        else
            InterpolateWords<mode.alphaBits != 0>(e0, e1, mode.indexBits, colorPart[s]);
    }

    const uint64_t first = f.first;
    const uint64_t second = f.second;
    const unsigned partition = f.partition;
    const uint32_t subsetBits = mode.subsets == 2   ? kTwoSubsetPartitions[partition]
                                : mode.subsets == 3 ? kThreeSubsetPartitions[partition]
                                                    : 0u;
    constexpr uint64_t kIndexMask = (uint64_t(1) << mode.indexBits) - 1;
    constexpr uint64_t kSecondMask = (uint64_t(1) << mode.secondIndexBits) - 1;
TX_UNROLL(16)
    for (unsigned i = 0; i < 16; ++i) {
        const unsigned index = unsigned((first >> (mode.indexBits * i)) & kIndexMask);
        const unsigned s = mode.subsets == 2   ? (subsetBits >> i) & 1u
                           : mode.subsets == 3 ? (subsetBits >> (2 * i)) & 3u
                                               : 0u;
        if constexpr (kTwoSets) {
            const unsigned secondIndex =
                unsigned((second >> (mode.secondIndexBits * i)) & kSecondMask);
            const unsigned colorIndex = selection ? secondIndex : index;
            const unsigned alphaIndex = selection ? index : secondIndex;
            Store(out, pitch, i, (colorPart[s][colorIndex] | alphaPart[s][alphaIndex]) & keep);
        } else {
            Store(out, pitch, i, colorPart[s][index] & keep);
        }
    }
}

using ModeDecoder = void (*)(Block128, BYTE*, size_t, uint32_t);
constexpr ModeDecoder kModeDecoders[8] = {DecodeMode<0>, DecodeMode<1>, DecodeMode<2>,
                                          DecodeMode<3>, DecodeMode<4>, DecodeMode<5>,
                                          DecodeMode<6>, DecodeMode<7>};

} // namespace

void DecodeBc7Rows(const BYTE* block, BYTE* out, size_t pitch, uint32_t keep) {
    if (block[0] == 0) {
        for (unsigned i = 0; i < 16; ++i)
            Store(out, pitch, i, 0);
        return;
    }
    kModeDecoders[__builtin_ctz(block[0])](bc7::LoadBlock(block), out, pitch, keep);
}

void DecodeBc7Argb(const BYTE* block, uint32_t out[16]) {
    DecodeBc7Rows(block, reinterpret_cast<BYTE*>(out), 16, 0xFFFFFFFFu);
}

void DecodeBc7Texels(const BYTE* block, BYTE out[64]) {
    uint32_t argb[16];
    DecodeBc7Argb(block, argb);
    for (int i = 0; i < 16; ++i) {
        out[4 * i + 0] = BYTE(argb[i] >> 16);
        out[4 * i + 1] = BYTE(argb[i] >> 8);
        out[4 * i + 2] = BYTE(argb[i]);
        out[4 * i + 3] = BYTE(argb[i] >> 24);
    }
}

HRESULT DecodeBc7Block(ColorF* out, const BYTE* block) {
    uint32_t argb[16];
    DecodeBc7Argb(block, argb);
    for (int i = 0; i < 16; ++i)
        out[i] = {float((argb[i] >> 16) & 0xFF) * kUnorm8Factor,
                  float((argb[i] >> 8) & 0xFF) * kUnorm8Factor,
                  float(argb[i] & 0xFF) * kUnorm8Factor, float(argb[i] >> 24) * kUnorm8Factor};
    return S_OK;
}

} // namespace txlib
