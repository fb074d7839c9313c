// BC6H blocks: half-float colour in fourteen modes (ten of two regions with
// 3-bit indices, four of one region with 4-bit indices). A mode's header
// scatters the bits of its endpoints through the block; kModes lists, bit by
// bit in stream order, where each goes. The endpoints are widened (and, in
// the transformed modes, the other endpoints are differences to the first),
// interpolated and scaled to half floats as the format describes. The four
// reserved mode numbers decode to black. The block is read through
// BlockBits, which never reaches past its 16 bytes.
#include <cstring>

#include "codec/bc_blocks.h"
#include "codec/bc_partitions.h"

namespace txlib {

namespace {

// An endpoint channel: region endpoints w, x (region 0) and y, z (region 1)
// of red, green and blue, numbered endpoint * 3 + channel; a run of bits of
// one of them in the header, lowest first, or highest first when reversed.
enum Field : uint8_t { RW, GW, BW, RX, GX, BX, RY, GY, BY, RZ, GZ, BZ, D };
struct Run {
    Field field;
    uint8_t first; // lowest bit of the run
    uint8_t count;
    bool reversed = false;
};

struct Bc6hMode {
    uint8_t number;       // the mode bits: 2 for numbers 0 and 1, else 5
    uint8_t regions;      // 1 or 2
    bool transformed;     // x, y, z stored as differences to w
    uint8_t endpointBits; // precision of w
    uint8_t deltaBits[3]; // precision of x, y, z by channel
    Run runs[24];
    uint8_t runCount;
};

// clang-format off
constexpr Bc6hMode kModes[] = {
    {0x00, 2, true, 10, {5, 5, 5}, {{GY,4,1},{BY,4,1},{BZ,4,1},{RW,0,10},{GW,0,10},{BW,0,10},{RX,0,5},{GZ,4,1},{GY,0,4},{GX,0,5},{BZ,0,1},{GZ,0,4},{BX,0,5},{BZ,1,1},{BY,0,4},{RY,0,5},{BZ,2,1},{RZ,0,5},{BZ,3,1},{D,0,5}}, 20},
    {0x01, 2, true, 7,  {6, 6, 6}, {{GY,5,1},{GZ,4,1},{GZ,5,1},{RW,0,7},{BZ,0,1},{BZ,1,1},{BY,4,1},{GW,0,7},{BY,5,1},{BZ,2,1},{GY,4,1},{BW,0,7},{BZ,3,1},{BZ,5,1},{BZ,4,1},{RX,0,6},{GY,0,4},{GX,0,6},{GZ,0,4},{BX,0,6},{BY,0,4},{RY,0,6},{RZ,0,6},{D,0,5}}, 24},
    {0x02, 2, true, 11, {5, 4, 4}, {{RW,0,10},{GW,0,10},{BW,0,10},{RX,0,5},{RW,10,1},{GY,0,4},{GX,0,4},{GW,10,1},{BZ,0,1},{GZ,0,4},{BX,0,4},{BW,10,1},{BZ,1,1},{BY,0,4},{RY,0,5},{BZ,2,1},{RZ,0,5},{BZ,3,1},{D,0,5}}, 19},
    {0x06, 2, true, 11, {4, 5, 4}, {{RW,0,10},{GW,0,10},{BW,0,10},{RX,0,4},{RW,10,1},{GZ,4,1},{GY,0,4},{GX,0,5},{GW,10,1},{GZ,0,4},{BX,0,4},{BW,10,1},{BZ,1,1},{BY,0,4},{RY,0,4},{BZ,0,1},{BZ,2,1},{RZ,0,4},{GY,4,1},{BZ,3,1},{D,0,5}}, 21},
    {0x0A, 2, true, 11, {4, 4, 5}, {{RW,0,10},{GW,0,10},{BW,0,10},{RX,0,4},{RW,10,1},{BY,4,1},{GY,0,4},{GX,0,4},{GW,10,1},{BZ,0,1},{GZ,0,4},{BX,0,5},{BW,10,1},{BY,0,4},{RY,0,4},{BZ,1,1},{BZ,2,1},{RZ,0,4},{BZ,4,1},{BZ,3,1},{D,0,5}}, 21},
    {0x0E, 2, true, 9,  {5, 5, 5}, {{RW,0,9},{BY,4,1},{GW,0,9},{GY,4,1},{BW,0,9},{BZ,4,1},{RX,0,5},{GZ,4,1},{GY,0,4},{GX,0,5},{BZ,0,1},{GZ,0,4},{BX,0,5},{BZ,1,1},{BY,0,4},{RY,0,5},{BZ,2,1},{RZ,0,5},{BZ,3,1},{D,0,5}}, 20},
    {0x12, 2, true, 8,  {6, 5, 5}, {{RW,0,8},{GZ,4,1},{BY,4,1},{GW,0,8},{BZ,2,1},{GY,4,1},{BW,0,8},{BZ,3,1},{BZ,4,1},{RX,0,6},{GY,0,4},{GX,0,5},{BZ,0,1},{GZ,0,4},{BX,0,5},{BZ,1,1},{BY,0,4},{RY,0,6},{RZ,0,6},{D,0,5}}, 20},
    {0x16, 2, true, 8,  {5, 6, 5}, {{RW,0,8},{BZ,0,1},{BY,4,1},{GW,0,8},{GY,5,1},{GY,4,1},{BW,0,8},{GZ,5,1},{BZ,4,1},{RX,0,5},{GZ,4,1},{GY,0,4},{GX,0,6},{GZ,0,4},{BX,0,5},{BZ,1,1},{BY,0,4},{RY,0,5},{BZ,2,1},{RZ,0,5},{BZ,3,1},{D,0,5}}, 22},
    {0x1A, 2, true, 8,  {5, 5, 6}, {{RW,0,8},{BZ,1,1},{BY,4,1},{GW,0,8},{BY,5,1},{GY,4,1},{BW,0,8},{BZ,5,1},{BZ,4,1},{RX,0,5},{GZ,4,1},{GY,0,4},{GX,0,5},{BZ,0,1},{GZ,0,4},{BX,0,6},{BY,0,4},{RY,0,5},{BZ,2,1},{RZ,0,5},{BZ,3,1},{D,0,5}}, 22},
    {0x1E, 2, false, 6, {6, 6, 6}, {{RW,0,6},{GZ,4,1},{BZ,0,1},{BZ,1,1},{BY,4,1},{GW,0,6},{GY,5,1},{BY,5,1},{BZ,2,1},{GY,4,1},{BW,0,6},{GZ,5,1},{BZ,3,1},{BZ,5,1},{BZ,4,1},{RX,0,6},{GY,0,4},{GX,0,6},{GZ,0,4},{BX,0,6},{BY,0,4},{RY,0,6},{RZ,0,6},{D,0,5}}, 24},
    {0x03, 1, false, 10, {10, 10, 10}, {{RW,0,10},{GW,0,10},{BW,0,10},{RX,0,10},{GX,0,10},{BX,0,10}}, 6},
    {0x07, 1, true, 11, {9, 9, 9}, {{RW,0,10},{GW,0,10},{BW,0,10},{RX,0,9},{RW,10,1},{GX,0,9},{GW,10,1},{BX,0,9},{BW,10,1}}, 9},
    {0x0B, 1, true, 12, {8, 8, 8}, {{RW,0,10},{GW,0,10},{BW,0,10},{RX,0,8},{RW,10,2,true},{GX,0,8},{GW,10,2,true},{BX,0,8},{BW,10,2,true}}, 9},
    {0x0F, 1, true, 16, {4, 4, 4}, {{RW,0,10},{GW,0,10},{BW,0,10},{RX,0,4},{RW,10,6,true},{GX,0,4},{GW,10,6,true},{BX,0,4},{BW,10,6,true}}, 9},
};
// clang-format on

// The mode of a block's first bits, or null for a reserved number.
const Bc6hMode* FindMode(const BYTE* block) {
    const unsigned two = block[0] & 3u;
    const unsigned number = two < 2 ? two : (block[0] & 0x1Fu);
    for (const Bc6hMode& mode : kModes)
        if (mode.number == number) return &mode;
    return nullptr;
}

int32_t SignExtend(int32_t value, unsigned bits) {
    const int32_t sign = int32_t(1) << (bits - 1);
    value &= (int32_t(1) << bits) - 1;
    return (value ^ sign) - sign;
}

// An endpoint of `bits` bits widened to the interpolation's 16 (unsigned)
// or 15 bits and sign (signed).
int32_t Unquantise(int32_t v, unsigned bits, bool isSigned) {
    if (!isSigned) {
        if (bits >= 15 || v == 0) return v;
        if (v == (int32_t(1) << bits) - 1) return 0xFFFF;
        return ((v << 16) + 0x8000) >> bits;
    }
    if (bits >= 16) return v;
    const bool negative = v < 0;
    int32_t magnitude = negative ? -v : v;
    int32_t q;
    if (magnitude == 0)
        q = 0;
    else if (magnitude >= (int32_t(1) << (bits - 1)) - 1)
        q = 0x7FFF;
    else
        q = ((magnitude << 15) + 0x4000) >> (bits - 1);
    return negative ? -q : q;
}

// An interpolated value as the bits of a half float: scaled by 31/64
// (unsigned) or 31/32 (signed, its sign kept apart).
uint16_t FinishUnquantise(int32_t v, bool isSigned) {
    if (!isSigned) return uint16_t((v * 31) >> 6);
    if (v < 0) return uint16_t(0x8000 | (((-v) * 31) >> 5));
    return uint16_t((v * 31) >> 5);
}

} // namespace

float HalfToFloat(uint16_t h) {
    const uint32_t sign = uint32_t(h & 0x8000u) << 16;
    const uint32_t exponent = (h >> 10) & 0x1Fu;
    uint32_t mantissa = h & 0x3FFu;
    uint32_t bits;
    if (exponent == 0x1F) {
        bits = sign | 0x7F800000u | (mantissa << 13); // infinity or NaN
    } else if (exponent != 0) {
        bits = sign | ((exponent + 112) << 23) | (mantissa << 13);
    } else if (mantissa == 0) {
        bits = sign;
    } else {
        // Subnormal: normalise into the float's wider exponent.
        uint32_t e = 113;
        while (!(mantissa & 0x400u)) {
            mantissa <<= 1;
            --e;
        }
        bits = sign | (e << 23) | ((mantissa & 0x3FFu) << 13);
    }
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

namespace {

HRESULT DecodeBc6hBlock(ColorF* out, const BYTE* block, bool isSigned) {
    const Bc6hMode* mode = FindMode(block);
    if (!mode) {
        for (int i = 0; i < 16; ++i)
            out[i] = {0.0f, 0.0f, 0.0f, 1.0f};
        return S_OK;
    }
    BlockBits in(block);
    in.Read(mode->number < 2 ? 2 : 5);
    int32_t value[13] = {}; // the endpoint channels, then the partition
    for (unsigned r = 0; r < mode->runCount; ++r) {
        const Run& run = mode->runs[r];
        for (unsigned k = 0; k < run.count; ++k) {
            const unsigned bit = run.reversed ? run.first + run.count - 1 - k : run.first + k;
            value[run.field] |= int32_t(in.Bit()) << bit;
        }
    }
    const unsigned partition = unsigned(value[D]);
    const unsigned endpoints = 2u * mode->regions;
    const unsigned bits = mode->endpointBits;

    // Widths, signs and differences: the first endpoint is signed in the
    // signed format; the others are differences of their own width in the
    // transformed modes (always signed), else endpoints like the first.
    int32_t e[4][3];
    for (unsigned c = 0; c < 3; ++c) {
        e[0][c] = isSigned ? SignExtend(value[c], bits) : value[c];
        for (unsigned k = 1; k < endpoints; ++k) {
            int32_t v = value[3 * k + c];
            if (mode->transformed) {
                v = SignExtend(v, mode->deltaBits[c]);
                v = (e[0][c] + v) & ((int32_t(1) << bits) - 1);
                if (isSigned) v = SignExtend(v, bits);
            } else if (isSigned) {
                v = SignExtend(v, bits);
            }
            e[k][c] = v;
        }
        for (unsigned k = 0; k < endpoints; ++k)
            e[k][c] = Unquantise(e[k][c], bits, isSigned);
    }

    const unsigned indexBits = mode->regions == 2 ? 3 : 4;
    const BYTE* weights = IndexWeights(indexBits);
    for (unsigned i = 0; i < 16; ++i) {
        const unsigned subsets = mode->regions;
        const unsigned index = in.Read(indexBits - (IsAnchor(subsets, partition, i) ? 1 : 0));
        const unsigned s = SubsetOf(subsets, partition, i);
        float channel[3];
        for (unsigned c = 0; c < 3; ++c) {
            const int32_t a = e[2 * s][c];
            const int32_t b = e[2 * s + 1][c];
            const int32_t w = weights[index];
            const int32_t v = (a * (64 - w) + b * w + 32) >> 6;
            channel[c] = HalfToFloat(FinishUnquantise(v, isSigned));
        }
        out[i] = {channel[0], channel[1], channel[2], 1.0f};
    }
    return S_OK;
}

} // namespace

HRESULT DecodeBc6hUnsignedBlock(ColorF* out, const BYTE* block) {
    return DecodeBc6hBlock(out, block, false);
}

HRESULT DecodeBc6hSignedBlock(ColorF* out, const BYTE* block) {
    return DecodeBc6hBlock(out, block, true);
}

} // namespace txlib
