// BC7's modes as constant data and the reading of one block's fields for a
// mode known at compile time: what the scalar decoder (bc7_block.cpp) and
// the vector rows (bc7_rows.cpp) share. The palettes are theirs to make.
#pragma once

#include <cstdint>
#include <cstring>

#include "codec/bc_partitions.h"
#include "format/compile_checks.h"

namespace txlib {

namespace bc7 {

// What each mode stores.
struct Mode {
    unsigned subsets;
    unsigned partitionBits;
    unsigned rotationBits;
    unsigned indexSelectionBits;
    unsigned colorBits;
    unsigned alphaBits;     // 0: alpha is 255
    unsigned endpointPBits; // one P-bit per endpoint
    unsigned sharedPBits;   // one P-bit per subset, shared by its two endpoints
    unsigned indexBits;
    unsigned secondIndexBits; // 0: one index set
};

// clang-format off
constexpr Mode kModes[8] = {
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

// Every mode's fields fill the block exactly.
constexpr unsigned ModeBits(unsigned m) {
    const Mode& d = kModes[m];
    const unsigned endpoints = 2 * d.subsets;
    return m + 1 + d.partitionBits + d.rotationBits + d.indexSelectionBits +
           endpoints * (3 * d.colorBits + d.alphaBits) + endpoints * d.endpointPBits +
           d.subsets * d.sharedPBits + (16 * d.indexBits - d.subsets) +
           (d.secondIndexBits ? 16 * d.secondIndexBits - 1 : 0);
}
static_assert(ModeBits(0) == 128 && ModeBits(1) == 128 && ModeBits(2) == 128 &&
                  ModeBits(3) == 128 && ModeBits(4) == 128 && ModeBits(5) == 128 &&
                  ModeBits(6) == 128 && ModeBits(7) == 128,
              "a BC7 mode whose fields do not fill 128 bits");

using Block128 = unsigned __int128;

// The block's 16 bytes as one integer, the first byte lowest (x86-64 is
// little-endian).
inline Block128 LoadBlock(const BYTE* block) {
    uint64_t low, high;
    std::memcpy(&low, block, 8);
    std::memcpy(&high, block + 8, 8);
    return Block128(high) << 64 | low;
}

// A value of `bits` bits widened to 8 by repeating its top bits.
constexpr unsigned Expand(unsigned value, unsigned bits) {
    value <<= 8 - bits;
    return value | (value >> bits);
}

// The indices of pixels `anchor` and after (packed, the anchor's with one
// bit less) with a zero bit put back as the anchor's top bit, so that every
// index has `bits` bits. Bits pushed past 64 are none of the 16 indices.
inline uint64_t WithAnchorBit(uint64_t indices, unsigned anchor, unsigned bits) {
    const unsigned top = anchor * bits + bits - 1;
    const uint64_t low = indices & ((uint64_t(1) << top) - 1);
    return ((indices >> top) << (top + 1)) | low;
}

// One block's fields: endpoints as stored (red, green, blue, alpha; alpha
// 255 in the modes without it) with each one's P-bit (0 in the modes
// without), and indices of equal widths.
template <unsigned M>
struct Fields {
    static constexpr Mode kMode = kModes[M];
    static constexpr unsigned kEndpoints = 2 * kMode.subsets;
    unsigned partition;
    unsigned rotation;
    unsigned selection;
    unsigned endpoints[kEndpoints][4]; // each subset's two in turn
    unsigned pbits[kEndpoints];
    uint64_t first;                    // kMode.indexBits each
    uint64_t second;                   // kMode.secondIndexBits each, or 0
};

// Fields read in order from the lowest bit; the caller never reads past
// bit 127 (ModeBits).
struct FieldReader {
    Block128 bits;
    unsigned position;

    unsigned Read(unsigned count) {
        const unsigned value = unsigned(uint64_t(bits >> position) & ((uint64_t(1) << count) - 1));
        position += count;
        return value;
    }
};

template <unsigned M>
inline Fields<M> ReadFields(Block128 bits) {
    using F = Fields<M>;
    constexpr Mode mode = F::kMode;
    constexpr unsigned kEndpoints = F::kEndpoints;
    F f;
    FieldReader in{bits, M + 1};
    f.partition = mode.partitionBits ? in.Read(mode.partitionBits) : 0;
    f.rotation = mode.rotationBits ? in.Read(mode.rotationBits) : 0;
    f.selection = mode.indexSelectionBits ? in.Read(mode.indexSelectionBits) : 0;

    // Endpoints, channel by channel, each subset's two in turn.
    auto& e = f.endpoints;
TX_UNROLL(16)
    for (unsigned c = 0; c < 3; ++c)
TX_UNROLL(16)
        for (unsigned k = 0; k < kEndpoints; ++k)
            e[k][c] = in.Read(mode.colorBits);
TX_UNROLL(16)
    for (unsigned k = 0; k < kEndpoints; ++k)
        e[k][3] = mode.alphaBits ? in.Read(mode.alphaBits) : 255;
    unsigned* pbit = f.pbits;
TX_UNROLL(16)
    for (unsigned k = 0; k < kEndpoints; ++k)
        pbit[k] = 0;
    if (mode.endpointPBits) {
TX_UNROLL(16)
        for (unsigned k = 0; k < kEndpoints; ++k)
            pbit[k] = in.Read(1);
    } else if (mode.sharedPBits) {
TX_UNROLL(16)
        for (unsigned s = 0; s < mode.subsets; ++s)
            pbit[2 * s] = pbit[2 * s + 1] = in.Read(1);
    }

    // Indices: the anchor of each subset has one bit less; the second set
    // (modes 4 and 5) has its one anchor at pixel 0. A zero bit put back
    // above each anchor's index gives every pixel the same width.
    uint64_t first = uint64_t(bits >> in.position);
    first = WithAnchorBit(first, 0, mode.indexBits);
    if (mode.subsets == 2) {
        first = WithAnchorBit(first, kTwoSubsetAnchor[f.partition], mode.indexBits);
    } else if (mode.subsets == 3) {
        const unsigned a1 = kThreeSubsetAnchor1[f.partition];
        const unsigned a2 = kThreeSubsetAnchor2[f.partition];
        first = WithAnchorBit(first, a1 < a2 ? a1 : a2, mode.indexBits);
        first = WithAnchorBit(first, a1 < a2 ? a2 : a1, mode.indexBits);
    }
    f.first = first;
    f.second = 0;
    if (mode.secondIndexBits)
        f.second = WithAnchorBit(uint64_t(bits >> (in.position + 16 * mode.indexBits - 1)), 0,
                                 mode.secondIndexBits);
    return f;
}

// The endpoints of `f` widened to 8 bits: the P-bit as a low bit below every
// stored channel, then the top bits repeated.
template <unsigned M>
inline void WidenEndpoints(Fields<M>& f) {
    constexpr Mode mode = Fields<M>::kMode;
    constexpr unsigned kP = (mode.endpointPBits || mode.sharedPBits) ? 1 : 0;
TX_UNROLL(16)
    for (unsigned k = 0; k < Fields<M>::kEndpoints; ++k) {
        unsigned* e = f.endpoints[k];
TX_UNROLL(4)
        for (unsigned c = 0; c < 3; ++c)
            e[c] = Expand((e[c] << kP) | f.pbits[k], mode.colorBits + kP);
        if (mode.alphaBits) e[3] = Expand((e[3] << kP) | f.pbits[k], mode.alphaBits + kP);
    }
}

} // namespace bc7

} // namespace txlib
