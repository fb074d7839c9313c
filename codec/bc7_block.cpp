// BC7 blocks: eight modes told apart by the lowest set bit of the first
// byte, each with its subsets, endpoint precision, P-bits, rotation and
// index sets. A block whose first byte is 0 names no mode and decodes to
// transparent black. The block is read through BlockBits, which never
// reaches past its 16 bytes.
#include "codec/bc_blocks.h"
#include "codec/bc_partitions.h"
#include "codec/pixel_fields.h"

namespace txlib {

namespace {

// What each mode stores.
struct Bc7Mode {
    unsigned subsets;
    unsigned partitionBits;
    unsigned rotationBits;
    unsigned indexSelectionBits;
    unsigned colorBits;
    unsigned alphaBits; // 0: alpha is 255
    unsigned endpointPBits; // one P-bit per endpoint
    unsigned sharedPBits;   // one P-bit per subset, shared by its two endpoints
    unsigned indexBits;
    unsigned secondIndexBits; // 0: one index set
};

// clang-format off
constexpr Bc7Mode kModes[8] = {
    // subsets partition rotation selection colour alpha endpointP sharedP index second
    {3,        4,        0,       0,        4,     0,    1,        0,      3,    0},
    {2,        6,        0,       0,        6,     0,    0,        1,      3,    0},
    {3,        6,        0,       0,        5,     0,    0,        0,      2,    0},
    {2,        6,        0,       0,        7,     0,    1,        0,      2,    0},
    {1,        0,        2,       1,        5,     6,    0,        0,      2,    3},
    {1,        0,        2,       0,        7,     8,    0,        0,      2,    2},
    {1,        0,        0,       0,        7,     7,    1,        0,      4,    0},
    {2,        6,        0,       0,        5,     5,    1,        0,      2,    0},
};
// clang-format on

// A value of `bits` bits widened to 8 by repeating its top bits.
unsigned Expand(unsigned value, unsigned bits) {
    value <<= 8 - bits;
    return value | (value >> bits);
}

unsigned Interpolate(unsigned e0, unsigned e1, unsigned weight) {
    return ((64 - weight) * e0 + weight * e1 + 32) >> 6;
}

} // namespace

void DecodeBc7Texels(const BYTE* block, BYTE out[64]) {
    unsigned modeNumber = 0;
    while (modeNumber < 8 && !(block[0] & (1u << modeNumber)))
        ++modeNumber;
    if (modeNumber == 8) {
        for (int i = 0; i < 64; ++i)
            out[i] = 0;
        return;
    }
    const Bc7Mode& mode = kModes[modeNumber];
    BlockBits in(block);
    in.Read(modeNumber + 1);
    const unsigned partition = in.Read(mode.partitionBits);
    const unsigned rotation = in.Read(mode.rotationBits);
    const unsigned selection = in.Read(mode.indexSelectionBits);

    // Endpoints: channel by channel, each subset's two in turn.
    const unsigned endpoints = 2 * mode.subsets;
    unsigned e[6][4];
    for (unsigned c = 0; c < 3; ++c)
        for (unsigned k = 0; k < endpoints; ++k)
            e[k][c] = in.Read(mode.colorBits);
    for (unsigned k = 0; k < endpoints; ++k)
        e[k][3] = mode.alphaBits ? in.Read(mode.alphaBits) : 255;

    // P-bits widen every stored channel by one low bit.
    unsigned pbit[6] = {};
    if (mode.endpointPBits) {
        for (unsigned k = 0; k < endpoints; ++k)
            pbit[k] = in.Bit();
    } else if (mode.sharedPBits) {
        for (unsigned s = 0; s < mode.subsets; ++s)
            pbit[2 * s] = pbit[2 * s + 1] = in.Bit();
    }
    const unsigned p = (mode.endpointPBits || mode.sharedPBits) ? 1 : 0;
    for (unsigned k = 0; k < endpoints; ++k) {
        for (unsigned c = 0; c < 3; ++c)
            e[k][c] = Expand((e[k][c] << p) | (pbit[k] & p), mode.colorBits + p);
        if (mode.alphaBits) e[k][3] = Expand((e[k][3] << p) | (pbit[k] & p), mode.alphaBits + p);
    }

    // Mode 4 with the selection bit takes colour from the second index set
    // and alpha from the first.
    const unsigned colorBits = selection ? mode.secondIndexBits : mode.indexBits;
    const unsigned alphaBits = mode.secondIndexBits
                                   ? (selection ? mode.indexBits : mode.secondIndexBits)
                                   : mode.indexBits;
    // Each subset's palettes: colour by colour index, alpha by alpha index.
    BYTE colors[3][16][3], alphas[3][16];
    const BYTE* colorWeights = IndexWeights(colorBits);
    const BYTE* alphaWeights = IndexWeights(alphaBits);
    for (unsigned s = 0; s < mode.subsets; ++s) {
        for (unsigned k = 0; k < (1u << colorBits); ++k)
            for (unsigned c = 0; c < 3; ++c)
                colors[s][k][c] = BYTE(Interpolate(e[2 * s][c], e[2 * s + 1][c], colorWeights[k]));
        for (unsigned k = 0; k < (1u << alphaBits); ++k)
            alphas[s][k] = BYTE(Interpolate(e[2 * s][3], e[2 * s + 1][3], alphaWeights[k]));
    }

    // Indices: the anchor of each subset has one bit less. The second set
    // (modes 4 and 5) has its one anchor at pixel 0.
    unsigned index[16], second[16] = {};
    for (unsigned i = 0; i < 16; ++i)
        index[i] = in.Read(mode.indexBits - (IsAnchor(mode.subsets, partition, i) ? 1 : 0));
    if (mode.secondIndexBits)
        for (unsigned i = 0; i < 16; ++i)
            second[i] = in.Read(mode.secondIndexBits - (i == 0 ? 1 : 0));
    const unsigned* colorIndex = selection ? second : index;
    const unsigned* alphaIndex = mode.secondIndexBits ? (selection ? index : second) : index;

    for (unsigned i = 0; i < 16; ++i) {
        const unsigned s = SubsetOf(mode.subsets, partition, i);
        BYTE* px = out + 4 * i;
        const BYTE* color = colors[s][colorIndex[i]];
        px[0] = color[0];
        px[1] = color[1];
        px[2] = color[2];
        px[3] = alphas[s][alphaIndex[i]];
        // Rotation 1, 2, 3 exchanges alpha with red, green, blue.
        if (rotation != 0) {
            const BYTE t = px[3];
            px[3] = px[rotation - 1];
            px[rotation - 1] = t;
        }
    }
}

HRESULT DecodeBc7Block(ColorF* out, const BYTE* block) {
    BYTE texels[64];
    DecodeBc7Texels(block, texels);
    for (int i = 0; i < 16; ++i)
        out[i] = {float(texels[4 * i]) * kUnorm8Factor, float(texels[4 * i + 1]) * kUnorm8Factor,
                  float(texels[4 * i + 2]) * kUnorm8Factor,
                  float(texels[4 * i + 3]) * kUnorm8Factor};
    return S_OK;
}

} // namespace txlib
