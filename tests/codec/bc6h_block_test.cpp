// BC6H blocks made by hand: the one-region modes with known endpoints and
// indices, unsigned and signed, the bits that mode 14 stores highest first,
// every mode number told from the reserved ones, and blocks of random bits.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>

#include "block_writer.h"
#include "codec/bc_blocks.h"

// The project's internals, used unqualified.
using namespace txlib;
using namespace txwin32;
using codectest::BlockWriter;

namespace {

std::array<ColorF, 16> Decode(const std::array<BYTE, 16>& block, bool isSigned) {
    std::array<ColorF, 16> out;
    EXPECT_EQ(isSigned ? DecodeBc6hSignedBlock(out.data(), block.data())
                       : DecodeBc6hUnsignedBlock(out.data(), block.data()),
              S_OK);
    return out;
}

const int kWeights4[16] = {0, 4, 9, 13, 17, 21, 26, 30, 34, 38, 43, 47, 51, 55, 60, 64};

// A half float's bits as a value, by its definition.
double HalfValue(unsigned h) {
    const int exponent = (h >> 10) & 31;
    const double mantissa = h & 1023;
    const double magnitude =
        exponent == 0 ? std::ldexp(mantissa, -24) : std::ldexp(1024 + mantissa, exponent - 25);
    return (h & 0x8000) ? -magnitude : magnitude;
}

// Mode 11 (bits 00011): one region, endpoints of 10 bits as they are.
// Unsigned, w = 0 and x = 1023 widen to 0 and 0xFFFF; pixel i takes index i
// (pixel 0 with three bits), interpolates as ((64 - w) a + w b + 32) >> 6
// and scales by 31/64 into the half's bits: index 15 is 65504, index 8 is
// 0x41DF (2.935546875).
TEST(Bc6hBlocks, OneRegionModeInterpolatesToHalfFloats) {
    BlockWriter w;
    w.Put(0x03, 5);
    for (unsigned v : {0u, 0u, 0u, 1023u, 1023u, 1023u})
        w.Put(v, 10);
    for (unsigned i = 0; i < 16; ++i)
        w.Put(i, i == 0 ? 3 : 4);
    ASSERT_EQ(w.position, 128u);
    const std::array<ColorF, 16> out = Decode(w.bytes, false);
    for (unsigned i = 0; i < 16; ++i) {
        const unsigned v = (0xFFFFu * unsigned(kWeights4[i]) + 32) >> 6;
        const double expected = HalfValue((v * 31) >> 6);
        EXPECT_EQ(out[i].r, expected) << i;
        EXPECT_EQ(out[i].g, expected) << i;
        EXPECT_EQ(out[i].b, expected) << i;
        EXPECT_EQ(out[i].a, 1.0f);
    }
    EXPECT_EQ(out[15].r, 65504.0f);
    EXPECT_EQ(out[8].r, 2.935546875f);
}

// Signed, the same mode: w = 0x200 is -512 and x = 0x1FF is 511, both at the
// limit of 10 bits, so they widen to -0x7FFF and 0x7FFF and scale by 31/32:
// -65504 at index 0, +65504 at index 15, and 0 halfway (index 8 is 34/64 of
// the way: (30 * -32767 + 34 * 32767 + 32) >> 6 = 2048 -> 0x3E0 bits).
TEST(Bc6hBlocks, SignedEndpointsKeepTheirSign) {
    BlockWriter w;
    w.Put(0x03, 5);
    for (unsigned v : {0x200u, 0x200u, 0x200u, 0x1FFu, 0x1FFu, 0x1FFu})
        w.Put(v, 10);
    for (unsigned i = 0; i < 16; ++i)
        w.Put(i == 0 ? 0 : (i == 1 ? 15 : 8), i == 0 ? 3 : 4);
    const std::array<ColorF, 16> out = Decode(w.bytes, true);
    EXPECT_EQ(out[0].r, -65504.0f);
    EXPECT_EQ(out[1].g, 65504.0f);
    EXPECT_EQ(out[2].b, float(HalfValue((2048 * 31) >> 5)));
}

// Mode 14 (bits 01111) keeps w's bits 10 to 15 after x's four bits, highest
// first: w red 0x8000 (1.5 once scaled) and green 0x0400 (a subnormal
// half); x, a difference to w, 0.
TEST(Bc6hBlocks, ReversedBitsLandHighestFirst) {
    BlockWriter w;
    w.Put(0x0F, 5);
    const unsigned red = 0x8000, green = 0x0400, blue = 0x0001;
    w.Put(red & 1023, 10);
    w.Put(green & 1023, 10);
    w.Put(blue & 1023, 10);
    w.Put(0, 4);
    w.PutReversed(red, 10, 15);
    w.Put(0, 4);
    w.PutReversed(green, 10, 15);
    w.Put(0, 4);
    w.PutReversed(blue, 10, 15);
    ASSERT_EQ(w.position, 65u);
    const std::array<ColorF, 16> out = Decode(w.bytes, false);
    for (const ColorF& p : out) {
        EXPECT_EQ(p.r, 1.5f);
        EXPECT_EQ(p.g, float(HalfValue((0x400 * 31) >> 6))); // 496: subnormal
        EXPECT_EQ(p.b, 0.0f);                                // (1 * 31) >> 6
    }
}

// Every mode number is a mode: with all its other header bits set and
// indices 0, pixel 0 is region 0's first endpoint at its largest, 65504
// (unsigned). The four reserved numbers decode to black.
TEST(Bc6hBlocks, EveryModeNumberIsReadAndReservedOnesAreBlack) {
    struct Number {
        unsigned value, bits, headerBits;
    };
    const Number modes[] = {{0x00, 2, 82}, {0x01, 2, 82}, {0x02, 5, 82}, {0x06, 5, 82},
                            {0x0A, 5, 82}, {0x0E, 5, 82}, {0x12, 5, 82}, {0x16, 5, 82},
                            {0x1A, 5, 82}, {0x1E, 5, 82}, {0x03, 5, 65}, {0x07, 5, 65},
                            {0x0B, 5, 65}, {0x0F, 5, 65}};
    for (const Number& mode : modes) {
        SCOPED_TRACE(mode.value);
        BlockWriter w;
        w.Put(mode.value, mode.bits);
        for (unsigned k = mode.bits; k < mode.headerBits; ++k)
            w.Put(1, 1);
        const ColorF p = Decode(w.bytes, false)[0];
        EXPECT_EQ(p.r, 65504.0f);
        EXPECT_EQ(p.g, 65504.0f);
        EXPECT_EQ(p.b, 65504.0f);
    }
    for (unsigned reserved : {0x13u, 0x17u, 0x1Bu, 0x1Fu}) {
        std::array<BYTE, 16> block;
        block.fill(0xFF);
        block[0] = BYTE(0xE0 | reserved);
        for (bool isSigned : {false, true})
            for (const ColorF& p : Decode(block, isSigned)) {
                EXPECT_EQ(p.r, 0.0f);
                EXPECT_EQ(p.g, 0.0f);
                EXPECT_EQ(p.b, 0.0f);
                EXPECT_EQ(p.a, 1.0f);
            }
    }
}

// Any 16 bytes give finite values within the half's range, never negative
// when unsigned (blocks of exactly 16 bytes on the heap, for the sanitizers).
TEST(Bc6hBlocks, RandomBlocksDecodeToFiniteHalfValues) {
    std::mt19937 random(11);
    for (int n = 0; n < 20000; ++n) {
        std::unique_ptr<BYTE[]> block(new BYTE[16]);
        for (int i = 0; i < 16; ++i)
            block[i] = BYTE(random());
        for (bool isSigned : {false, true}) {
            ColorF out[16];
            ASSERT_EQ(isSigned ? DecodeBc6hSignedBlock(out, block.get())
                               : DecodeBc6hUnsignedBlock(out, block.get()),
                      S_OK);
            for (const ColorF& p : out)
                for (float v : {p.r, p.g, p.b}) {
                    ASSERT_TRUE(std::isfinite(v));
                    ASSERT_LE(std::fabs(v), 65504.0f);
                    if (!isSigned) {
                        ASSERT_GE(v, 0.0f);
                    }
                }
        }
    }
}

// Half floats convert exactly: normal, subnormal, zero of both signs,
// infinities and the largest value.
TEST(Bc6hBlocks, HalfToFloatIsExact) {
    EXPECT_EQ(HalfToFloat(0x3C00), 1.0f);
    EXPECT_EQ(HalfToFloat(0xC000), -2.0f);
    EXPECT_EQ(HalfToFloat(0x7BFF), 65504.0f);
    EXPECT_EQ(HalfToFloat(0x0001), std::ldexp(1.0f, -24));
    EXPECT_EQ(HalfToFloat(0x03FF), std::ldexp(1023.0f, -24));
    EXPECT_TRUE(std::signbit(HalfToFloat(0x8000)));
    EXPECT_EQ(HalfToFloat(0x7C00), INFINITY);
    EXPECT_TRUE(std::isnan(HalfToFloat(0x7E00)));
    for (unsigned h = 0; h < 0x7C00; ++h)
        ASSERT_EQ(double(HalfToFloat(uint16_t(h))), HalfValue(h)) << h;
}

} // namespace
