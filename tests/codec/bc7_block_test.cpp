// BC7 blocks made by hand, bit by bit as the format lays them out, and the
// pixels they stand for: every mode, its endpoint precision and P-bits, the
// anchors of its subsets, the partitions, rotation and index selection, the
// block without a mode, and blocks of random bits.
#include <gtest/gtest.h>

#include <array>
#include <random>

#include "block_writer.h"
#include "codec/bc_blocks.h"
#include "codec/bc_partitions.h"

// The project's internals, used unqualified.
using namespace txlib;
using namespace txwin32;
using codectest::BlockWriter;

namespace {

// What a mode stores, as the format's table of modes gives it.
struct Mode {
    unsigned subsets, partitionBits, rotationBits, selectionBits, colorBits, alphaBits;
    unsigned endpointP, sharedP, indexBits, secondBits;
};
const Mode kModes[8] = {
    {3, 4, 0, 0, 4, 0, 1, 0, 3, 0}, {2, 6, 0, 0, 6, 0, 0, 1, 3, 0}, {3, 6, 0, 0, 5, 0, 0, 0, 2, 0},
    {2, 6, 0, 0, 7, 0, 1, 0, 2, 0}, {1, 0, 2, 1, 5, 6, 0, 0, 2, 3}, {1, 0, 2, 0, 7, 8, 0, 0, 2, 2},
    {1, 0, 0, 0, 7, 7, 1, 0, 4, 0}, {2, 6, 0, 0, 5, 5, 1, 0, 2, 0},
};

const int kWeights2[4] = {0, 21, 43, 64};
const int kWeights3[8] = {0, 9, 18, 27, 37, 46, 55, 64};
const int kWeights4[16] = {0, 4, 9, 13, 17, 21, 26, 30, 34, 38, 43, 47, 51, 55, 60, 64};
const int* Weights(unsigned bits) {
    return bits == 2 ? kWeights2 : bits == 3 ? kWeights3 : kWeights4;
}

// Partition 0's anchors, from the format's tables: the second subset of two
// at pixel 15; of three, pixels 3 and 15.
bool AnchorOfPartition0(unsigned subsets, unsigned pixel) {
    if (pixel == 0) return true;
    if (subsets == 2) return pixel == 15;
    if (subsets == 3) return pixel == 3 || pixel == 15;
    return false;
}

// What a block holds: per endpoint (subset by subset, two each) its four
// stored channel values and P-bit, and each pixel's indices.
struct Content {
    unsigned partition = 0, rotation = 0, selection = 0;
    unsigned endpoint[6][4] = {};
    unsigned pbit[6] = {};
    unsigned index[16] = {};
    unsigned second[16] = {};
};

std::array<BYTE, 16> Build(unsigned m, const Content& c) {
    const Mode& mode = kModes[m];
    BlockWriter w;
    w.Put(1u << m, m + 1);
    w.Put(c.partition, mode.partitionBits);
    w.Put(c.rotation, mode.rotationBits);
    w.Put(c.selection, mode.selectionBits);
    for (unsigned ch = 0; ch < 3; ++ch)
        for (unsigned k = 0; k < 2 * mode.subsets; ++k)
            w.Put(c.endpoint[k][ch], mode.colorBits);
    if (mode.alphaBits)
        for (unsigned k = 0; k < 2 * mode.subsets; ++k)
            w.Put(c.endpoint[k][3], mode.alphaBits);
    if (mode.endpointP)
        for (unsigned k = 0; k < 2 * mode.subsets; ++k)
            w.Put(c.pbit[k], 1);
    if (mode.sharedP)
        for (unsigned s = 0; s < mode.subsets; ++s)
            w.Put(c.pbit[2 * s], 1);
    for (unsigned i = 0; i < 16; ++i)
        w.Put(c.index[i], mode.indexBits - (AnchorOfPartition0(mode.subsets, i) ? 1 : 0));
    if (mode.secondBits)
        for (unsigned i = 0; i < 16; ++i)
            w.Put(c.second[i], mode.secondBits - (i == 0 ? 1 : 0));
    EXPECT_EQ(w.position, 128u) << "mode " << m;
    return w.bytes;
}

std::array<ColorF, 16> Decode(const std::array<BYTE, 16>& block) {
    std::array<ColorF, 16> out;
    EXPECT_EQ(DecodeBc7Block(out.data(), block.data()), S_OK);
    return out;
}

int Byte(float v) {
    return int(v * 255.0f + 0.5f);
}

// Every mode, partition 0: each subset runs from the lowest stored value to
// the highest (P-bits 0 and 1, or the shared bit 0 of mode 1), and pixel i
// takes index i, cut to the anchors' one bit less. The pixels are the
// interpolations of 0 and 255 (253 for mode 1, whose highest 7-bit value
// with a P-bit of 0 is 1111110) by the index weights.
TEST(Bc7Blocks, EveryModeDecodesItsEndpointsAndIndices) {
    for (unsigned m = 0; m < 8; ++m) {
        SCOPED_TRACE(m);
        const Mode& mode = kModes[m];
        Content c;
        for (unsigned s = 0; s < mode.subsets; ++s)
            for (unsigned ch = 0; ch < 4; ++ch) {
                const unsigned bits = ch < 3 ? mode.colorBits : mode.alphaBits;
                c.endpoint[2 * s][ch] = 0;
                c.endpoint[2 * s + 1][ch] = (1u << bits) - 1;
                c.pbit[2 * s] = 0;
                c.pbit[2 * s + 1] = mode.endpointP ? 1 : 0;
            }
        unsigned expectedIndex[16], expectedSecond[16];
        for (unsigned i = 0; i < 16; ++i) {
            const unsigned limit =
                AnchorOfPartition0(mode.subsets, i) ? mode.indexBits - 1 : mode.indexBits;
            c.index[i] = expectedIndex[i] = i % (1u << limit);
            if (mode.secondBits) {
                const unsigned secondLimit = i == 0 ? mode.secondBits - 1 : mode.secondBits;
                c.second[i] = expectedSecond[i] = (15 - i) % (1u << secondLimit);
            }
        }
        const int high = m == 1 ? 253 : 255;
        const std::array<ColorF, 16> out = Decode(Build(m, c));
        for (unsigned i = 0; i < 16; ++i) {
            SCOPED_TRACE(i);
            const int color = (Weights(mode.indexBits)[expectedIndex[i]] * high + 32) >> 6;
            const int alpha =
                mode.alphaBits == 0
                    ? 255
                    : (mode.secondBits
                           ? (Weights(mode.secondBits)[expectedSecond[i]] * 255 + 32) >> 6
                           : color);
            EXPECT_EQ(Byte(out[i].r), color);
            EXPECT_EQ(Byte(out[i].g), color);
            EXPECT_EQ(Byte(out[i].b), color);
            EXPECT_EQ(Byte(out[i].a), alpha);
        }
    }
}

// Endpoints widen by repeating their top bits after the P-bit: mode 0's
// 4-bit red 1010 with P-bit 1 is 10101 -> 10101101 (173); mode 3's 7-bit
// 0000001 with P-bit 0 is 00000010 (2); mode 5's 7-bit 1000000 is 10000001
// (129) and its 8-bit alpha stays as it is.
TEST(Bc7Blocks, EndpointsWidenWithTheirPBits) {
    Content c;
    c.endpoint[0][0] = c.endpoint[1][0] = 0xA;
    c.pbit[0] = c.pbit[1] = 1;
    EXPECT_EQ(Byte(Decode(Build(0, c))[0].r), 173);

    Content d;
    d.endpoint[0][1] = d.endpoint[1][1] = 1;
    EXPECT_EQ(Byte(Decode(Build(3, d))[0].g), 2);

    Content e;
    e.endpoint[0][2] = e.endpoint[1][2] = 0x40;
    e.endpoint[0][3] = e.endpoint[1][3] = 0x5C;
    const ColorF p = Decode(Build(5, e))[7];
    EXPECT_EQ(Byte(p.b), 129);
    EXPECT_EQ(Byte(p.a), 0x5C);
}

// Partitions put each pixel in its subset: mode 2 (three subsets) with
// partition 0, each subset one colour, gives the table's map of that
// partition, and mode 3 (two subsets) with partition 13, the top two rows
// against the bottom two. (Partition 13's anchor is pixel 15, as 0's.)
TEST(Bc7Blocks, PartitionsPlaceEachPixelInItsSubset) {
    const unsigned threeSubsets[16] = {0, 0, 1, 1, 0, 0, 1, 1, 0, 2, 2, 1, 2, 2, 2, 2};
    const unsigned subsetRed[3] = {31, 0, 10}; // 5-bit values
    Content c;
    for (unsigned s = 0; s < 3; ++s)
        c.endpoint[2 * s][0] = c.endpoint[2 * s + 1][0] = subsetRed[s];
    const std::array<ColorF, 16> three = Decode(Build(2, c));
    for (unsigned i = 0; i < 16; ++i) {
        const unsigned v = subsetRed[threeSubsets[i]];
        EXPECT_EQ(Byte(three[i].r), int((v << 3) | (v >> 2))) << i;
    }

    Content d;
    d.partition = 13;
    d.endpoint[0][1] = d.endpoint[1][1] = 0;    // subset 0: green 0
    d.endpoint[2][1] = d.endpoint[3][1] = 0x7F; // subset 1: 1111111, P-bit 0: 254
    const std::array<ColorF, 16> two = Decode(Build(3, d));
    for (unsigned i = 0; i < 16; ++i)
        EXPECT_EQ(Byte(two[i].g), i < 8 ? 0 : 254) << i;
}

// Modes 4 and 5: the rotation exchanges alpha with red, green or blue after
// interpolation, and mode 4's selection bit gives colour the 3-bit indices
// and alpha the 2-bit ones.
TEST(Bc7Blocks, RotationAndIndexSelection) {
    Content c;
    // Colour runs 0..255 in every channel, alpha stays 255 (6-bit 63 both).
    for (unsigned ch = 0; ch < 3; ++ch)
        c.endpoint[1][ch] = 31;
    c.endpoint[0][3] = c.endpoint[1][3] = 63;
    for (unsigned i = 0; i < 16; ++i) {
        c.index[i] = i == 0 ? 0 : 3;  // 2-bit set
        c.second[i] = i == 0 ? 0 : 5; // 3-bit set
    }
    const int two = (64 * 255 + 32) >> 6;   // index 3 of 2 bits: 255
    const int three = (46 * 255 + 32) >> 6; // index 5 of 3 bits: 183
    for (unsigned rotation = 0; rotation < 4; ++rotation) {
        for (unsigned selection = 0; selection < 2; ++selection) {
            SCOPED_TRACE(testing::Message() << rotation << " " << selection);
            c.rotation = rotation;
            c.selection = selection;
            const ColorF p = Decode(Build(4, c))[9];
            int px[4] = {Byte(p.r), Byte(p.g), Byte(p.b), Byte(p.a)};
            int want[4] = {selection ? three : two, selection ? three : two,
                           selection ? three : two, 255};
            if (rotation) std::swap(want[3], want[rotation - 1]);
            for (int ch = 0; ch < 4; ++ch)
                EXPECT_EQ(px[ch], want[ch]) << ch;
        }
    }
}

// A first byte of 0 names no mode: transparent black, whatever follows.
TEST(Bc7Blocks, BlockWithoutModeIsTransparentBlack) {
    std::array<BYTE, 16> block;
    block.fill(0xFF);
    block[0] = 0;
    for (const ColorF& p : Decode(block)) {
        EXPECT_EQ(p.r, 0.0f);
        EXPECT_EQ(p.g, 0.0f);
        EXPECT_EQ(p.b, 0.0f);
        EXPECT_EQ(p.a, 0.0f);
    }
}

// A second reading of the format, as plain as it can be: bit by bit, each
// pixel's subset, anchor and indices looked up one at a time, interpolated
// on its own. The library's decoder (per-mode palettes, anchors' bits put
// back, rotation applied to the palettes) must give the same bytes for any
// block.
struct BitReader {
    const BYTE* block;
    unsigned position = 0;
    unsigned Read(unsigned bits) {
        unsigned value = 0;
        for (unsigned k = 0; k < bits; ++k, ++position)
            if (position < 128) value |= unsigned((block[position / 8] >> (position % 8)) & 1) << k;
        return value;
    }
};

unsigned SubsetOfPixel(unsigned subsets, unsigned partition, unsigned i) {
    if (subsets == 2) return (kTwoSubsetPartitions[partition] >> i) & 1;
    if (subsets == 3) return (kThreeSubsetPartitions[partition] >> (2 * i)) & 3;
    return 0;
}

bool IsAnchorPixel(unsigned subsets, unsigned partition, unsigned i) {
    return i == 0 || (subsets == 2 && i == kTwoSubsetAnchor[partition]) ||
           (subsets == 3 &&
            (i == kThreeSubsetAnchor1[partition] || i == kThreeSubsetAnchor2[partition]));
}

std::array<int, 64> ReferenceDecode(const BYTE* block) {
    std::array<int, 64> out{};
    unsigned m = 0;
    while (m < 8 && !((block[0] >> m) & 1))
        ++m;
    if (m == 8) return out;
    const Mode& mode = kModes[m];
    BitReader in{block};
    in.Read(m + 1);
    const unsigned partition = in.Read(mode.partitionBits);
    const unsigned rotation = in.Read(mode.rotationBits);
    const unsigned selection = in.Read(mode.selectionBits);
    int e[6][4];
    for (unsigned ch = 0; ch < 3; ++ch)
        for (unsigned k = 0; k < 2 * mode.subsets; ++k)
            e[k][ch] = int(in.Read(mode.colorBits));
    for (unsigned k = 0; k < 2 * mode.subsets; ++k)
        e[k][3] = mode.alphaBits ? int(in.Read(mode.alphaBits)) : 255;
    int p[6] = {};
    for (unsigned k = 0; k < 2 * mode.subsets; ++k) {
        if (mode.endpointP) p[k] = int(in.Read(1));
        if (mode.sharedP && k % 2 == 0) p[k] = p[k + 1] = int(in.Read(1));
    }
    const bool withP = mode.endpointP || mode.sharedP;
    for (unsigned k = 0; k < 2 * mode.subsets; ++k)
        for (unsigned ch = 0; ch < 4; ++ch) {
            if (ch == 3 && !mode.alphaBits) continue;
            int bits = int(ch < 3 ? mode.colorBits : mode.alphaBits);
            int v = e[k][ch];
            if (withP) v = v * 2 + p[k], ++bits;
            e[k][ch] = (v << (8 - bits)) | (v >> (2 * bits - 8));
        }
    unsigned index[16], second[16] = {};
    for (unsigned i = 0; i < 16; ++i)
        index[i] = in.Read(mode.indexBits - (IsAnchorPixel(mode.subsets, partition, i) ? 1 : 0));
    for (unsigned i = 0; mode.secondBits && i < 16; ++i)
        second[i] = in.Read(mode.secondBits - (i == 0 ? 1 : 0));
    for (unsigned i = 0; i < 16; ++i) {
        const unsigned s = SubsetOfPixel(mode.subsets, partition, i);
        for (unsigned ch = 0; ch < 4; ++ch) {
            const bool useSecond = mode.secondBits && ((ch < 3) == (selection == 1));
            const unsigned bits = useSecond ? mode.secondBits : mode.indexBits;
            const int w = Weights(bits)[useSecond ? second[i] : index[i]];
            out[4 * i + ch] = ((64 - w) * e[2 * s][ch] + w * e[2 * s + 1][ch] + 32) >> 6;
        }
        if (rotation) std::swap(out[4 * i + 3], out[4 * i + rotation - 1]);
    }
    return out;
}

TEST(Bc7Blocks, AnyBlockDecodesAsThePlainReadingSays) {
    std::mt19937 random(3);
    for (int n = 0; n < 40000; ++n) {
        std::array<BYTE, 16> block;
        for (BYTE& b : block)
            b = BYTE(random());
        // Every mode as often, and now and then no mode.
        const unsigned mode = unsigned(n % 9);
        block[0] = mode == 8 ? 0 : BYTE((block[0] << (mode + 1)) | (1u << mode));
        const std::array<ColorF, 16> decoded = Decode(block);
        const std::array<int, 64> expected = ReferenceDecode(block.data());
        for (unsigned i = 0; i < 16; ++i) {
            const int got[4] = {Byte(decoded[i].r), Byte(decoded[i].g), Byte(decoded[i].b),
                                Byte(decoded[i].a)};
            for (unsigned ch = 0; ch < 4; ++ch)
                ASSERT_EQ(got[ch], expected[4 * i + ch])
                    << "block " << n << " mode " << mode << " pixel " << i << " channel " << ch;
        }
    }
}

// Any 16 bytes decode to 16 pixels of whole 8-bit levels (the sanitized
// build shows that nothing outside the block is read: each block is a heap
// allocation of exactly 16 bytes).
TEST(Bc7Blocks, RandomBlocksDecodeToEightBitLevels) {
    std::mt19937 random(7);
    for (int n = 0; n < 20000; ++n) {
        std::unique_ptr<BYTE[]> block(new BYTE[16]);
        for (int i = 0; i < 16; ++i)
            block[i] = BYTE(random());
        ColorF out[16];
        ASSERT_EQ(DecodeBc7Block(out, block.get()), S_OK);
        for (const ColorF& p : out)
            for (float v : {p.r, p.g, p.b, p.a}) {
                ASSERT_GE(v, 0.0f);
                ASSERT_LE(v, 1.0f);
                ASSERT_EQ(float(Byte(v)) * (1.0f / 255.0f), v) << n;
            }
    }
}

} // namespace
