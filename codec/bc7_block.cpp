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

HRESULT DecodeBc7Block(ColorF* out, const BYTE* block) {
    unsigned modeNumber = 0;
    while (modeNumber < 8 && !(block[0] & (1u << modeNumber)))
        ++modeNumber;
    if (modeNumber == 8) {
        for (int i = 0; i < 16; ++i)
            out[i] = {0.0f, 0.0f, 0.0f, 0.0f};
        return S_OK;
    }
    const Bc7Mode& mode = kModes[modeNumber];
    BlockBits in(block);
    in.Read(modeNumber + 1);
    const unsigned partition = in.Read(mode.partitionBits);
    const unsigned rotation = in.Read(mode.rotationBits);
    const unsigned selection = in.Read(mode.indexSelectionBits);

    // Endpoints: channel by channel, each subset's two in turn.
    const unsigned endpoints = 2 * mode.subsets;
    unsigned e[6][4] = {};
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
    const bool withPBits = mode.endpointPBits || mode.sharedPBits;
    for (unsigned k = 0; k < endpoints; ++k) {
        for (unsigned c = 0; c < 3; ++c) {
            const unsigned bits = mode.colorBits + (withPBits ? 1 : 0);
            const unsigned v = withPBits ? (e[k][c] << 1) | pbit[k] : e[k][c];
            e[k][c] = Expand(v, bits);
        }
        if (mode.alphaBits) {
            const unsigned bits = mode.alphaBits + (withPBits ? 1 : 0);
            const unsigned v = withPBits ? (e[k][3] << 1) | pbit[k] : e[k][3];
            e[k][3] = Expand(v, bits);
        }
    }

    // Indices: the anchor of each subset has one bit less. The second set
    // (modes 4 and 5) has its one anchor at pixel 0.
    unsigned index[16], second[16] = {};
    for (unsigned i = 0; i < 16; ++i)
        index[i] = in.Read(mode.indexBits - (IsAnchor(mode.subsets, partition, i) ? 1 : 0));
    if (mode.secondIndexBits)
        for (unsigned i = 0; i < 16; ++i)
            second[i] = in.Read(mode.secondIndexBits - (i == 0 ? 1 : 0));

    // Mode 4 with the selection bit takes colour from the second set.
    const unsigned* colorIndex = selection ? second : index;
    const unsigned* alphaIndex = mode.secondIndexBits ? (selection ? index : second) : index;
    const BYTE* colorWeights = IndexWeights(selection ? mode.secondIndexBits : mode.indexBits);
    const BYTE* alphaWeights = IndexWeights(
        mode.secondIndexBits ? (selection ? mode.indexBits : mode.secondIndexBits)
                             : mode.indexBits);
    for (unsigned i = 0; i < 16; ++i) {
        const unsigned s = SubsetOf(mode.subsets, partition, i);
        const unsigned* e0 = e[2 * s];
        const unsigned* e1 = e[2 * s + 1];
        unsigned px[4];
        for (unsigned c = 0; c < 3; ++c)
            px[c] = Interpolate(e0[c], e1[c], colorWeights[colorIndex[i]]);
        px[3] = Interpolate(e0[3], e1[3], alphaWeights[alphaIndex[i]]);
        // Rotation 1, 2, 3 exchanges alpha with red, green, blue.
        if (rotation != 0) {
            const unsigned t = px[3];
            px[3] = px[rotation - 1];
            px[rotation - 1] = t;
        }
        out[i] = {float(px[0]) * kUnorm8Factor, float(px[1]) * kUnorm8Factor,
                  float(px[2]) * kUnorm8Factor, float(px[3]) * kUnorm8Factor};
    }
    return S_OK;
}

} // namespace txlib
