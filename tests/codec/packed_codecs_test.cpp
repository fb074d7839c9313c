// The codecs whose pixel is one integer of fields, unsigned or signed: every
// member is checked against its layout, against a scalar reference of the
// encoder, and by round trips.
#include <cmath>
#include <limits>
#include <string>

#include "codec_test_util.h"
#include "platform/pixel_layout.h"

// The project's internals, used unqualified.
using namespace txlib;
using namespace txwin32;

namespace {

using codectest::NearFieldStep;
using codectest::Random;
using codectest::ReferenceField;
using codectest::ReferenceLuminance;
using codectest::SameColor;
using codectest::TestImage;
using codectest::TowardZero;

struct Field {
    unsigned shift;
    unsigned bits; // 0: not stored
    bool isSigned;
    uint64_t Mask() const { return bits ? ((uint64_t(1) << bits) - 1) << shift : 0; }
    // The largest value the field holds, in place: all ones, or 2^(k-1) - 1
    // in a signed field.
    uint64_t Largest() const {
        return bits ? ((uint64_t(1) << (isSigned ? bits - 1 : bits)) - 1) << shift : 0;
    }
};

constexpr Field U(unsigned shift, unsigned bits) {
    return {shift, bits, false};
}
constexpr Field S(unsigned shift, unsigned bits) {
    return {shift, bits, true};
}
constexpr Field kNone{0, 0, false};

// Each member's pixel, restated from the format definitions.
struct PackedCase {
    const char* name;
    D3DFORMAT format;
    unsigned bytes;
    ChannelType type;
    Field red, green, blue, alpha; // U, V, W, Q in the signed formats
    // Stored in place of red, green and blue; beside signed fields the
    // unsigned L that alpha holds.
    Field luminance;
    ColorF missing; // what the channels that are not stored decode to

    bool LuminanceIsAlpha() const {
        return luminance.bits != 0 && (red.isSigned || green.isSigned);
    }
    uint64_t UsedMask() const {
        return red.Mask() | green.Mask() | blue.Mask() | alpha.Mask() | luminance.Mask();
    }
};

void PrintTo(const PackedCase& c, std::ostream* os) {
    *os << c.name;
}

constexpr ChannelType kU = ChannelType::Unsigned;
constexpr ChannelType kSC = ChannelType::SignedColor;
constexpr ChannelType kS = ChannelType::Signed;

// clang-format off
const PackedCase kPackedCases[] = {
    // name, format, bytes, type, red, green, blue, alpha, luminance, missing channels
    {"R8G8B8",       D3DFMT_R8G8B8,       3, kU,  U(16, 8),  U(8, 8),   U(0, 8),   kNone,     kNone,    {0, 0, 0, 1}},
    {"A8R8G8B8",     D3DFMT_A8R8G8B8,     4, kU,  U(16, 8),  U(8, 8),   U(0, 8),   U(24, 8),  kNone,    {0, 0, 0, 1}},
    {"X8R8G8B8",     D3DFMT_X8R8G8B8,     4, kU,  U(16, 8),  U(8, 8),   U(0, 8),   kNone,     kNone,    {0, 0, 0, 1}},
    {"R5G6B5",       D3DFMT_R5G6B5,       2, kU,  U(11, 5),  U(5, 6),   U(0, 5),   kNone,     kNone,    {0, 0, 0, 1}},
    {"X1R5G5B5",     D3DFMT_X1R5G5B5,     2, kU,  U(10, 5),  U(5, 5),   U(0, 5),   kNone,     kNone,    {0, 0, 0, 1}},
    {"A1R5G5B5",     D3DFMT_A1R5G5B5,     2, kU,  U(10, 5),  U(5, 5),   U(0, 5),   U(15, 1),  kNone,    {0, 0, 0, 1}},
    {"A4R4G4B4",     D3DFMT_A4R4G4B4,     2, kU,  U(8, 4),   U(4, 4),   U(0, 4),   U(12, 4),  kNone,    {0, 0, 0, 1}},
    {"X4R4G4B4",     D3DFMT_X4R4G4B4,     2, kU,  U(8, 4),   U(4, 4),   U(0, 4),   kNone,     kNone,    {0, 0, 0, 1}},
    {"R3G3B2",       D3DFMT_R3G3B2,       1, kU,  U(5, 3),   U(2, 3),   U(0, 2),   kNone,     kNone,    {0, 0, 0, 1}},
    {"A8R3G3B2",     D3DFMT_A8R3G3B2,     2, kU,  U(5, 3),   U(2, 3),   U(0, 2),   U(8, 8),   kNone,    {0, 0, 0, 1}},
    {"A8",           D3DFMT_A8,           1, kU,  kNone,     kNone,     kNone,     U(0, 8),   kNone,    {0, 0, 0, 1}},
    {"L8",           D3DFMT_L8,           1, kU,  kNone,     kNone,     kNone,     kNone,     U(0, 8),  {0, 0, 0, 1}},
    {"A8L8",         D3DFMT_A8L8,         2, kU,  kNone,     kNone,     kNone,     U(8, 8),   U(0, 8),  {0, 0, 0, 1}},
    {"A4L4",         D3DFMT_A4L4,         1, kU,  kNone,     kNone,     kNone,     U(4, 4),   U(0, 4),  {0, 0, 0, 1}},
    {"A2B10G10R10",  D3DFMT_A2B10G10R10,  4, kU,  U(0, 10),  U(10, 10), U(20, 10), U(30, 2),  kNone,    {0, 0, 0, 1}},
    {"G16R16",       D3DFMT_G16R16,       4, kU,  U(0, 16),  U(16, 16), kNone,     kNone,     kNone,    {0, 0, 1, 1}},
    {"V8U8",         D3DFMT_V8U8,         2, kSC, S(0, 8),   S(8, 8),   kNone,     kNone,     kNone,    {0, 0, 0, 1}},
    {"L6V5U5",       D3DFMT_L6V5U5,       2, kSC, S(0, 5),   S(5, 5),   kNone,     kNone,     U(10, 6), {0, 0, 0, 1}},
    {"X8L8V8U8",     D3DFMT_X8L8V8U8,     4, kSC, S(0, 8),   S(8, 8),   kNone,     kNone,     U(16, 8), {0, 0, 0, 1}},
    {"Q8W8V8U8",     D3DFMT_Q8W8V8U8,     4, kS,  S(0, 8),   S(8, 8),   S(16, 8),  S(24, 8),  kNone,    {0, 0, 0, 1}},
    {"V16U16",       D3DFMT_V16U16,       4, kSC, S(0, 16),  S(16, 16), kNone,     kNone,     kNone,    {0, 0, 0, 1}},
    {"W11V11U10",    D3DFMT_W11V11U10,    4, kSC, S(0, 10),  S(10, 11), S(21, 11), kNone,     kNone,    {0, 0, 0, 1}},
    {"A2W10V10U10",  D3DFMT_A2W10V10U10,  4, kSC, S(0, 10),  S(10, 10), S(20, 10), U(30, 2),  kNone,    {0, 0, 0, 1}},
    {"D16_LOCKABLE", D3DFMT_D16_LOCKABLE, 2, kU,  kNone,     kNone,     kNone,     kNone,     U(0, 16), {0, 0, 0, 1}},
    {"L16",          TXFMT_L16,           2, kU,  kNone,     kNone,     kNone,     kNone,     U(0, 16), {0, 0, 0, 1}},
    {"A16L16",       TXFMT_A16L16,        4, kU,  kNone,     kNone,     kNone,     U(16, 16), U(0, 16), {0, 0, 0, 1}},
    {"R16G16B16",    TXFMT_R16G16B16,     6, kU,  U(32, 16), U(16, 16), U(0, 16),  kNone,     kNone,    {0, 0, 0, 1}},
    {"A16R16G16B16", TXFMT_A16R16G16B16,  8, kU,  U(32, 16), U(16, 16), U(0, 16),  U(48, 16), kNone,    {0, 0, 0, 1}},
};
// clang-format on

uint64_t LoadPixel(const BYTE* p, unsigned bytes) {
    uint64_t v = 0;
    for (unsigned i = 0; i < bytes; ++i)
        v |= uint64_t(p[i]) << (8 * i);
    return v;
}

void StorePixel(BYTE* p, unsigned bytes, uint64_t v) {
    for (unsigned i = 0; i < bytes; ++i)
        p[i] = BYTE(v >> (8 * i));
}

uint64_t PixelMask(unsigned bytes) {
    return bytes == 8 ? ~uint64_t(0) : (uint64_t(1) << (8 * bytes)) - 1;
}

// The field's value, sign-extended when it is signed.
int64_t FieldValue(uint64_t pixel, Field f) {
    const int64_t n = int64_t((pixel >> f.shift) & ((uint64_t(1) << f.bits) - 1));
    return f.isSigned && n >= (int64_t(1) << (f.bits - 1)) ? n - (int64_t(1) << f.bits) : n;
}

// n x the single-precision factor: the value nearest to 1 / (2^k - 1), or
// the exact 2^-(k-1) of a signed field.
float ReferenceDecodeField(uint64_t pixel, Field f) {
    const float factor = f.isSigned ? std::ldexp(1.0f, 1 - int(f.bits))
                                    : static_cast<float>(1.0 / double((1u << f.bits) - 1u));
    return static_cast<float>(FieldValue(pixel, f)) * factor;
}

ColorF ReferenceDecode(const PackedCase& c, uint64_t pixel) {
    ColorF out = c.missing;
    if (c.luminance.bits) {
        const float l = ReferenceDecodeField(pixel, c.luminance);
        if (c.LuminanceIsAlpha())
            out.a = l;
        else
            out.r = out.g = out.b = l;
    }
    if (c.red.bits) out.r = ReferenceDecodeField(pixel, c.red);
    if (c.green.bits) out.g = ReferenceDecodeField(pixel, c.green);
    if (c.blue.bits) out.b = ReferenceDecodeField(pixel, c.blue);
    if (c.alpha.bits) out.a = ReferenceDecodeField(pixel, c.alpha);
    return out;
}

// truncate(c x 2^(k-1) + t) toward zero, within -2^(k-1)..2^(k-1) - 1, NaN
// 0, cut to the field's width. Call under TowardZero.
uint32_t ReferenceSignedField(float c, unsigned bits, float t) {
    const float scale = std::ldexp(1.0f, int(bits) - 1);
    const float v = c * scale + t;
    int32_t n = 0;
    if (std::isnan(v))
        n = 0;
    else if (v >= scale)
        n = int32_t(scale) - 1;
    else if (v <= -scale)
        n = -int32_t(scale);
    else
        n = int32_t(std::trunc(v));
    return uint32_t(n) & ((1u << bits) - 1u);
}

uint64_t ReferenceEncode(const PackedCase& c, const ColorF& p, float t) {
    TowardZero towardZero;
    uint64_t v = 0;
    auto put = [&](Field f, float value) {
        if (f.bits == 0) return;
        const uint32_t n =
            f.isSigned ? ReferenceSignedField(value, f.bits, t) : ReferenceField(value, f.bits, t);
        v |= uint64_t(n) << f.shift;
    };
    if (c.luminance.bits) put(c.luminance, c.LuminanceIsAlpha() ? p.a : ReferenceLuminance(p));
    put(c.red, p.r);
    put(c.green, p.g);
    put(c.blue, p.b);
    put(c.alpha, p.a);
    return v;
}

// A channel value within a few steps of the point where c x 2^(k-1) + t
// reaches an integer of a signed field, negative ones included.
float NearSignedFieldStep(Random& random, unsigned bits, float t) {
    const float scale = std::ldexp(1.0f, int(bits) - 1);
    const float n = static_cast<float>(int32_t(random.Next() % (1u << bits)) - int32_t(scale));
    float c = (n - t) / scale;
    const int steps = static_cast<int>(random.Next() % 5) - 2;
    for (int i = 0; i < std::abs(steps); ++i)
        c = std::nextafter(c, steps < 0 ? -2.0f : 2.0f);
    return c;
}

// A random pixel for threshold t: in range, out of range (a quarter), or next
// to a step of each stored field (a quarter). Signed channels range over
// -1..1.
ColorF RandomPixel(const PackedCase& c, Random& random, float t) {
    const uint32_t kind = random.Next() % 4;
    const Field fields[4] = {c.red, c.green, c.blue, c.alpha};
    ColorF p;
    for (int i = 0; i < 4; ++i) {
        const bool isSigned = fields[i].isSigned;
        const float lo = kind == 0 ? -1.5f : (isSigned ? -1.0f : 0.0f);
        const float hi = kind == 0 ? 1.5f : 1.0f;
        float v = random.Uniform(lo, hi);
        if (kind == 1 && fields[i].bits) {
            v = isSigned ? NearSignedFieldStep(random, fields[i].bits, t)
                         : NearFieldStep(random, fields[i].bits, t);
        }
        (&p.r)[i] = v;
    }
    if (kind == 1 && c.LuminanceIsAlpha()) p.a = NearFieldStep(random, c.luminance.bits, t);
    return p;
}

const PackedCase& CaseOf(D3DFORMAT format) {
    for (const PackedCase& c : kPackedCases) {
        if (c.format == format) return c;
    }
    ADD_FAILURE() << "no case for " << format;
    return kPackedCases[0];
}

// A random pixel of the member's size.
uint64_t RandomBits(const PackedCase& c, Random& random) {
    const uint64_t v = uint64_t(random.Next()) << 32 | random.Next();
    return v & PixelMask(c.bytes);
}

class PackedCodec : public ::testing::TestWithParam<PackedCase> {};

TEST_P(PackedCodec, IsCreatedWithItsSizeAndChannelType) {
    const PackedCase& c = GetParam();
    TestImage image(c.format, c.bytes, 3);
    auto codec = image.Codec();
    ASSERT_NE(codec, nullptr);
    EXPECT_EQ(codec->format, c.format);
    EXPECT_EQ(codec->bytesPerPixel, c.bytes);
    EXPECT_EQ(codec->channelType, c.type);
    EXPECT_TRUE(codec->byteAddressable);
    EXPECT_EQ(codec->rowBytes, 3 * c.bytes);
}

void CheckDecoding(const PackedCase& c) {
    const uint32_t count = c.bytes <= 2 ? (1u << (8 * c.bytes)) : 65536;
    const UINT width = 256;
    TestImage image(c.format, c.bytes, width, count / width);
    Random random(c.format);
    std::vector<uint64_t> values(count);
    for (uint32_t i = 0; i < count; ++i) {
        values[i] = c.bytes <= 2 ? i : (i < 256 ? i * 0x0101010101010101u : RandomBits(c, random));
        values[i] &= PixelMask(c.bytes);
        StorePixel(&image.bytes[size_t(i) * c.bytes], c.bytes, values[i]);
    }
    auto codec = image.Codec();
    ASSERT_NE(codec, nullptr);
    std::vector<ColorF> row(width);
    for (UINT y = 0; y < count / width; ++y) {
        codec->DecodeRow(y, 0, row.data());
        for (UINT x = 0; x < width; ++x) {
            const uint64_t v = values[y * width + x];
            ASSERT_TRUE(SameColor(row[x], ReferenceDecode(c, v))) << std::hex << "pixel " << v;
        }
    }

    // The largest value of each field decodes to exactly 1.0, or to
    // 1 - 2^-(k-1) in a signed field.
    const uint64_t largest = c.red.Largest() | c.green.Largest() | c.blue.Largest() |
                             c.alpha.Largest() | c.luminance.Largest();
    for (Field f : {c.red, c.green, c.blue, c.alpha, c.luminance}) {
        if (f.bits) {
            EXPECT_EQ(ReferenceDecodeField(largest, f),
                      f.isSigned ? 1.0f - std::ldexp(1.0f, 1 - int(f.bits)) : 1.0f);
        }
    }
    StorePixel(image.bytes.data(), c.bytes, largest);
    codec->DecodeRow(0, 0, row.data());
    EXPECT_TRUE(SameColor(row[0], ReferenceDecode(c, largest)));
}

// Every stored value of an 8- or 16-bit pixel, or a sample of the wider ones,
// decodes to its fields times the single-precision factors, with AVX2 allowed
// and without; the largest value of each field decodes to exactly 1.0.
TEST_P(PackedCodec, DecodesEveryFieldWithTheSinglePrecisionFactors) {
    const PackedCase& c = GetParam();
    for (const codectest::VectorPath& path : codectest::kEveryVectorPath) {
        SCOPED_TRACE(path.name);
        codectest::VectorPaths paths(path.sets);
        CheckDecoding(c);
    }
}

void CheckEncoding(const PackedCase& c, Random& random) {
    for (UINT dither = 0; dither < 2; ++dither) {
        for (UINT width = 1; width < 20; ++width) {
            TestImage image(c.format, c.bytes, width, 4, 4);
            image.block.dither = dither;
            auto codec = image.Codec();
            ASSERT_NE(codec, nullptr);
            std::vector<ColorF> row(width);
            for (UINT z = 0; z < 4; ++z) {
                for (UINT y = 0; y < 4; ++y) {
                    const float* thresholds = dither ? DitherThresholds[y] : NeutralThresholds[y];
                    for (UINT x = 0; x < width; ++x) {
                        row[x] = RandomPixel(c, random, thresholds[(x + z) % 4]);
                    }
                    codec->EncodeRow(y, z, row.data());
                    for (UINT x = 0; x < width; ++x) {
                        const size_t at = image.block.slicePitch * z + image.block.rowPitch * y +
                                          size_t(c.bytes) * x;
                        const uint64_t expected =
                            ReferenceEncode(c, row[x], thresholds[(x + z) % 4]);
                        ASSERT_EQ(LoadPixel(&image.bytes[at], c.bytes), expected)
                            << "dither " << dither << " width " << width << " x " << x << " y " << y
                            << " z " << z;
                    }
                }
            }
        }
    }
}

// Random rows of every width from 1 to 19 (groups of eight and four pixels
// and the remainders), on every row and slice phase, with and without
// dither, against the scalar reference; with AVX2 allowed and without.
TEST_P(PackedCodec, EncodesLikeTheScalarReferenceOnEveryWidthAndPhase) {
    const PackedCase& c = GetParam();
    Random random(c.format * 31 + 1);
    for (const codectest::VectorPath& path : codectest::kEveryVectorPath) {
        SCOPED_TRACE(path.name);
        codectest::VectorPaths paths(path.sets);
        CheckEncoding(c, random);
    }
}

// The value that decoding and encoding again gives: every stored field as
// it was, but negative values of signed fields one step nearer to zero (the
// threshold, above 0, moves them there with or without dithering); bits
// outside the fields 0.
uint64_t AfterRoundTrip(const PackedCase& c, uint64_t pixel) {
    uint64_t out = 0;
    for (Field f : {c.red, c.green, c.blue, c.alpha, c.luminance}) {
        if (f.bits == 0) continue;
        const int64_t n = FieldValue(pixel, f);
        out |= (uint64_t(n < 0 ? n + 1 : n) << f.shift) & f.Mask();
    }
    return out;
}

TEST(PackedCodecRoundTrip, MovesNegativeSignedValuesOneStepTowardZero) {
    const PackedCase& v8u8 = CaseOf(D3DFMT_V8U8);
    // U -64, V 5 come back as -63, 5; U -128 (-1.0) as -127, V 127 as itself.
    EXPECT_EQ(AfterRoundTrip(v8u8, 0x05C0), 0x05C1u);
    EXPECT_EQ(AfterRoundTrip(v8u8, 0x7F80), 0x7F81u);
}

// Decoding and encoding again gives back every stored field, in every
// threshold position, as AfterRoundTrip says.
TEST_P(PackedCodec, RoundTripReproducesEveryStoredField) {
    const PackedCase& c = GetParam();
    const uint32_t count = c.bytes <= 2 ? (1u << (8 * c.bytes)) : 65536;
    const UINT width = 64;
    const UINT height = count / width / 2;
    TestImage source(c.format, c.bytes, width, height, 2);
    Random random(c.format + 5);
    for (uint32_t i = 0; i < count; ++i) {
        StorePixel(&source.bytes[size_t(i) * c.bytes], c.bytes,
                   c.bytes <= 2 ? i : RandomBits(c, random));
    }
    for (UINT dither = 0; dither < 2; ++dither) {
        TestImage dest(c.format, c.bytes, width, height, 2);
        dest.block.dither = dither;
        auto decoder = source.Codec();
        auto encoder = dest.Codec();
        std::vector<ColorF> row(width);
        for (UINT z = 0; z < 2; ++z) {
            for (UINT y = 0; y < height; ++y) {
                decoder->DecodeRow(y, z, row.data());
                encoder->EncodeRow(y, z, row.data());
            }
        }
        for (uint32_t i = 0; i < count; ++i) {
            const uint64_t stored = LoadPixel(&source.bytes[size_t(i) * c.bytes], c.bytes);
            ASSERT_EQ(LoadPixel(&dest.bytes[size_t(i) * c.bytes], c.bytes),
                      AfterRoundTrip(c, stored))
                << "dither " << dither << " pixel " << i;
        }
    }
}

// White stores the largest value of every field: all ones, or 2^(k-1) - 1
// in a signed field (+1.0, which the field cannot hold, is clamped).
TEST_P(PackedCodec, WhiteStoresTheLargestValueOfEveryField) {
    const PackedCase& c = GetParam();
    for (UINT dither = 0; dither < 2; ++dither) {
        TestImage image(c.format, c.bytes, 8, 4);
        image.block.dither = dither;
        auto codec = image.Codec();
        const std::vector<ColorF> white(8, ColorF{1.0f, 1.0f, 1.0f, 1.0f});
        for (UINT y = 0; y < 4; ++y)
            codec->EncodeRow(y, 0, white.data());
        for (size_t i = 0; i < image.bytes.size(); i += c.bytes) {
            ASSERT_EQ(LoadPixel(&image.bytes[i], c.bytes),
                      c.red.Largest() | c.green.Largest() | c.blue.Largest() | c.alpha.Largest() |
                          c.luminance.Largest())
                << "dither " << dither;
        }
    }
}

// Whatever one channel holds (far out of range, infinite or NaN), the other
// fields stay exactly as the in-range channels make them; the field itself
// saturates, and NaN stores 0 (the middle of a signed field). Every path
// meets these values: with AVX2 allowed, pixels 0-7 take the eight-pixel
// loop, 8-11 the four-pixel loop and 12 the scalar one; without AVX2, 0-11 the
// four-pixel loop. Dithering puts each threshold column on every path.
TEST_P(PackedCodec, OutOfRangeValuesNeverSpillIntoNeighbouringFields) {
    const PackedCase& c = GetParam();
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float wild[] = {-1.0f, -0.001f, 1.01f,  2.0f, 255.0f, 65536.0f,
                          3e9f,  1e30f,   -1e30f, inf,  -inf,   nan};
    const float base[] = {0.0f, 1.0f, 0.5f};
    for (const codectest::VectorPath& path : codectest::kEveryVectorPath) {
        SCOPED_TRACE(path.name);
        codectest::VectorPaths paths(path.sets);
        for (UINT dither = 0; dither < 2; ++dither) {
            const float* thresholds = dither ? DitherThresholds[0] : NeutralThresholds[0];
            for (int channel = 0; channel < 4; ++channel) {
                for (float w : wild) {
                    for (float b : base) {
                        std::vector<ColorF> row(13, ColorF{b, b, b, b});
                        for (ColorF& p : row)
                            (&p.r)[channel] = w;
                        TestImage image(c.format, c.bytes, 13);
                        image.block.dither = dither;
                        image.Codec()->EncodeRow(0, 0, row.data());
                        for (int x = 0; x < 13; ++x) {
                            const uint64_t got =
                                LoadPixel(&image.bytes[size_t(x) * c.bytes], c.bytes);
                            ASSERT_EQ(got & ~c.UsedMask(), 0u);
                            ASSERT_EQ(got, ReferenceEncode(c, row[x], thresholds[x % 4]))
                                << "channel " << channel << " value " << w << " others " << b
                                << " x " << x << " dither " << dither << " " << path.name;
                        }
                    }
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(AllMembers, PackedCodec, ::testing::ValuesIn(kPackedCases),
                         [](const ::testing::TestParamInfo<PackedCase>& param) {
                             return std::string(param.param.name);
                         });

} // namespace
