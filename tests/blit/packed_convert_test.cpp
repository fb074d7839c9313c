// The packed-to-packed conversion against the conversion through ColorF that
// it stands for: the codecs' DecodeRow and EncodeRow, row by row.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfenv>
#include <string>
#include <vector>

#include "blit/blitter.h"
#include "blit/packed_convert.h"
#include "blit_test_support.h"
#include "codec/packed_access.h"
#include "codec/packed_codec.h"

// The project's internals, used unqualified.
using namespace txlib;
using namespace txwin32;

namespace {

using blittest::FloatImage;
using blittest::kGuarded;
using blittest::TestImage;
using codectest::Avx2Paths;
using codectest::Random;

struct Format {
    const char* name;
    D3DFORMAT format;
    UINT bytes;
};

const Format kPackedFormats[] = {
    {"R8G8B8", D3DFMT_R8G8B8, 3},
    {"A8R8G8B8", D3DFMT_A8R8G8B8, 4},
    {"X8R8G8B8", D3DFMT_X8R8G8B8, 4},
    {"R5G6B5", D3DFMT_R5G6B5, 2},
    {"X1R5G5B5", D3DFMT_X1R5G5B5, 2},
    {"A1R5G5B5", D3DFMT_A1R5G5B5, 2},
    {"A4R4G4B4", D3DFMT_A4R4G4B4, 2},
    {"X4R4G4B4", D3DFMT_X4R4G4B4, 2},
    {"R3G3B2", D3DFMT_R3G3B2, 1},
    {"A8R3G3B2", D3DFMT_A8R3G3B2, 2},
    {"A8", D3DFMT_A8, 1},
    {"L8", D3DFMT_L8, 1},
    {"A8L8", D3DFMT_A8L8, 2},
    {"A4L4", D3DFMT_A4L4, 1},
    {"A2B10G10R10", D3DFMT_A2B10G10R10, 4},
    {"G16R16", D3DFMT_G16R16, 4},
    {"V8U8", D3DFMT_V8U8, 2},
    {"L6V5U5", D3DFMT_L6V5U5, 2},
    {"X8L8V8U8", D3DFMT_X8L8V8U8, 4},
    {"Q8W8V8U8", D3DFMT_Q8W8V8U8, 4},
    {"V16U16", D3DFMT_V16U16, 4},
    {"W11V11U10", D3DFMT_W11V11U10, 4},
    {"A2W10V10U10", D3DFMT_A2W10V10U10, 4},
    {"D16_LOCKABLE", D3DFMT_D16_LOCKABLE, 2},
    {"L16", TXFMT_L16, 2},
    {"A16L16", TXFMT_A16L16, 4},
};

const Format& FormatOf(D3DFORMAT format) {
    for (const Format& f : kPackedFormats) {
        if (f.format == format) return f;
    }
    ADD_FAILURE() << "not a packed format: " << format;
    return kPackedFormats[0];
}

// Converts every row of the blocks through ColorF, as the blit engine does
// without the packed path.
void ConvertThroughColorF(PixelCodec& source, PixelCodec& dest) {
    ASSERT_EQ(dest.PrepareConversion(source), S_OK);
    std::vector<ColorF> row(dest.width);
    for (UINT z = 0; z < dest.depth; ++z) {
        for (UINT y = 0; y < dest.height; ++y) {
            source.DecodeRow(y, z, row.data());
            dest.EncodeRow(y, z, row.data());
        }
    }
}

// Source pixels in which every field takes each of its values under each of
// the 16 thresholds: pixel x of every row holds u = x / 4 in every field,
// mixed differently per field so that swapped fields show, and rows 0-3 and
// columns x mod 4 meet every threshold. Bits outside the fields are random:
// they must not matter.
void FillEveryFieldValue(TestImage& image, const PixelLayout& layout, UINT width, UINT height) {
    Random random(width * 31 + layout.bytesPerPixel);
    const LayoutField fields[] = {layout.red, layout.green, layout.blue, layout.alpha,
                                  layout.luminance};
    uint32_t used = 0;
    for (const LayoutField& f : fields) {
        if (f.bits != 0) used |= ((1u << f.bits) - 1u) << f.shift;
    }
    for (UINT y = 0; y < height; ++y) {
        for (UINT x = 0; x < width; ++x) {
            const uint32_t u = x / 4;
            uint32_t v = random.Next() & ~used;
            for (UINT k = 0; k < 5; ++k) {
                const LayoutField& f = fields[k];
                if (f.bits == 0) continue;
                const uint32_t mixed = (u * (2 * k + 1) + 37 * k) & ((1u << f.bits) - 1u);
                v |= mixed << f.shift;
            }
            image.Set(x, y, v);
        }
    }
}

// Makes a codec for a block.
using CodecMaker = std::unique_ptr<PixelCodec> (*)(const PixelBlock&);

std::unique_ptr<PixelCodec> LibraryCodec(const PixelBlock& block) {
    return CreatePixelCodec(block);
}

struct Side {
    D3DFORMAT format;
    UINT bytes;
    CodecMaker make;
};

// Converts an image that holds every value of every source field under
// every threshold both ways, and compares the bytes. Returns the kernel the
// packed path chose (None when it declined).
PackedKernel CheckEveryValue(const Side& from, const Side& to, bool dither, UINT sourceBits = 8) {
    const UINT width = 4u << sourceBits;
    const UINT height = 4;
    TestImage source(from.format, from.bytes, width, height);
    TestImage expected(to.format, to.bytes, width, height);
    TestImage actual(to.format, to.bytes, width, height);
    expected.block.dither = actual.block.dither = dither ? 1 : 0;
    std::unique_ptr<PixelCodec> sourceCodec = from.make(source.block);
    std::unique_ptr<PixelCodec> expectedCodec = to.make(expected.block);
    std::unique_ptr<PixelCodec> actualCodec = to.make(actual.block);
    EXPECT_TRUE(sourceCodec && expectedCodec && actualCodec);
    if (!sourceCodec || !expectedCodec || !actualCodec) return PackedKernel::None;
    const PixelLayout* layout = PackedLayoutOf(*sourceCodec);
    EXPECT_NE(layout, nullptr);
    if (layout == nullptr) return PackedKernel::None;
    FillEveryFieldValue(source, *layout, width, height);

    ConvertThroughColorF(*sourceCodec, *expectedCodec);
    PackedConversion conversion;
    if (!conversion.Prepare(*sourceCodec, *actualCodec)) return PackedKernel::None;
    for (UINT y = 0; y < height; ++y) {
        conversion.ConvertRow(sourceCodec->RowAddress(y, 0), actualCodec->RowAddress(y, 0), width,
                              y, 0);
    }
    const auto differ =
        std::mismatch(expected.bytes.begin(), expected.bytes.end(), actual.bytes.begin());
    if (differ.first != expected.bytes.end()) {
        const size_t at = size_t(differ.first - expected.bytes.begin());
        const size_t pixel = at / to.bytes;
        ADD_FAILURE() << "pixel x " << pixel % width << ", y " << pixel / width << ", byte "
                      << at % to.bytes << ": " << int(*differ.second) << ", expected "
                      << int(*differ.first);
    }
    return conversion.kernel();
}

const PixelLayout& LayoutOf(const Format& f) {
    return *FindPixelLayout(f.format);
}

bool LuminanceIsAlphaIn(const PixelLayout& l) {
    return l.luminance.bits != 0 &&
           (l.red.kind == FieldKind::Signed || l.green.kind == FieldKind::Signed);
}

// The field that channel c (r, g, b, a) decodes from, restated: its own
// field, else the luminance (which beside signed fields is alpha), else none.
LayoutField DecodedFrom(const PixelLayout& l, UINT c) {
    const LayoutField own[4] = {l.red, l.green, l.blue, l.alpha};
    if (own[c].bits != 0) return own[c];
    if (l.luminance.bits != 0 && (c == 3) == LuminanceIsAlphaIn(l)) return l.luminance;
    return {};
}

// Whether the packed path must leave the pair to the conversion through
// ColorF: a destination field fed by several source fields (luminance from
// colour), or by one wider than its tables take. A 10-bit field into a
// 16-bit one may be left too: the integer form needs more precision than 32
// bits hold for some of them.
enum class Expect { Taken, Declined, Either };
Expect ExpectedFor(const Format& from, const Format& to) {
    const PixelLayout& s = LayoutOf(from);
    const PixelLayout& d = LayoutOf(to);
    const UINT lum = LuminanceIsAlphaIn(d) ? 3 : 0;
    struct Fed {
        LayoutField field;
        UINT first, last;
    } const fed[] = {{d.red, 0, 0},
                     {d.green, 1, 1},
                     {d.blue, 2, 2},
                     {d.alpha, 3, 3},
                     {d.luminance, lum, lum == 3 ? 3u : 2u}};
    Expect expect = Expect::Taken;
    for (const Fed& f : fed) {
        if (f.field.bits == 0) continue;
        LayoutField source{};
        for (UINT c = f.first; c <= f.last; ++c) {
            const LayoutField one = DecodedFrom(s, c);
            if (one.bits == 0) continue;
            if (source.bits != 0 && (source.shift != one.shift || source.bits != one.bits))
                return Expect::Declined;
            source = one;
        }
        if (source.bits > PackedConversion::kMaxSourceFieldBits) return Expect::Declined;
        if (source.bits == 10 && f.field.bits == 16) expect = Expect::Either;
    }
    return expect;
}

// The widest field of a layout, up to what the packed path takes: the
// values that CheckEveryValue goes through.
UINT WidestField(const Format& f) {
    const PixelLayout& l = LayoutOf(f);
    UINT widest = 1;
    for (const LayoutField& field : {l.red, l.green, l.blue, l.alpha, l.luminance})
        widest = std::max(widest, field.bits);
    return std::min(widest, PackedConversion::kMaxSourceFieldBits);
}

// Every pair of packed formats (signed ones and conversions between channel
// types included), with and without dithering, and in every rounding mode
// of the caller (decoding uses it): the packed path gives the bytes of the
// conversion through ColorF. It takes every pair but those where a stored
// value depends on several fields or on one wider than its tables.
TEST(PackedConversion, EveryPairEqualsTheConversionThroughColorF) {
    if (!codectest::ProcessorRunsAvx2Paths())
        GTEST_SKIP() << "no AVX2: the packed path is not used";
    const int modes[] = {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO};
    const int saved = std::fegetround();
    for (int mode : modes) {
        for (const Format& from : kPackedFormats) {
            for (const Format& to : kPackedFormats) {
                for (bool dither : {false, true}) {
                    SCOPED_TRACE(std::string(from.name) + " to " + to.name +
                                 (dither ? ", dithered" : "") + ", rounding mode " +
                                 std::to_string(mode));
                    std::fesetround(mode);
                    const PackedKernel kernel = CheckEveryValue(
                        {from.format, from.bytes, LibraryCodec},
                        {to.format, to.bytes, LibraryCodec}, dither, WidestField(from));
                    std::fesetround(saved);
                    const Expect expect = ExpectedFor(from, to);
                    if (expect != Expect::Either) {
                        EXPECT_EQ(kernel == PackedKernel::None, expect == Expect::Declined);
                    }
                }
            }
        }
    }
}

// Fields that are stored as they are, whole bytes moved, come down to one
// byte shuffle per group of pixels, dithered or not.
TEST(PackedConversion, MovedBytesAreOneShuffle) {
    if (!codectest::ProcessorRunsAvx2Paths()) GTEST_SKIP() << "no AVX2";
    const std::pair<D3DFORMAT, D3DFORMAT> pairs[] = {
        {D3DFMT_R8G8B8, D3DFMT_X8R8G8B8},   {D3DFMT_R8G8B8, D3DFMT_A8R8G8B8},
        {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8}, {D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8},
        {D3DFMT_A8R8G8B8, D3DFMT_R8G8B8},   {D3DFMT_X1R5G5B5, D3DFMT_A1R5G5B5},
        {D3DFMT_A4R4G4B4, D3DFMT_X4R4G4B4}, {D3DFMT_L8, D3DFMT_A8L8},
        {D3DFMT_A8L8, D3DFMT_A8},           {D3DFMT_L8, D3DFMT_R8G8B8},
    };
    for (const auto& pair : pairs) {
        const Format& from = FormatOf(pair.first);
        const Format& to = FormatOf(pair.second);
        for (bool dither : {false, true}) {
            SCOPED_TRACE(std::string(from.name) + " to " + to.name + (dither ? ", dithered" : ""));
            EXPECT_EQ(CheckEveryValue({from.format, from.bytes, LibraryCodec},
                                      {to.format, to.bytes, LibraryCodec}, dither),
                      PackedKernel::ByteMove);
        }
    }
}

// The wider form of the arithmetic loops takes signed fields and the
// conversions between channel types: the pairs of the bump-map formats with
// the colour formats.
TEST(PackedConversion, SignedPairsRunTheWiderForm) {
    if (!codectest::ProcessorRunsAvx2Paths())
        GTEST_SKIP() << "no AVX2: the packed path is not used";
    const std::pair<D3DFORMAT, D3DFORMAT> pairs[] = {
        {D3DFMT_A8R8G8B8, D3DFMT_V8U8},     {D3DFMT_V8U8, D3DFMT_A8R8G8B8},
        {D3DFMT_Q8W8V8U8, D3DFMT_A8R8G8B8}, {D3DFMT_A8R8G8B8, D3DFMT_Q8W8V8U8},
        {D3DFMT_X8L8V8U8, D3DFMT_L6V5U5},   {D3DFMT_R5G6B5, D3DFMT_A2W10V10U10},
    };
    for (const auto& pair : pairs) {
        const Format& from = FormatOf(pair.first);
        const Format& to = FormatOf(pair.second);
        for (bool dither : {false, true}) {
            SCOPED_TRACE(std::string(from.name) + " to " + to.name + (dither ? ", dithered" : ""));
            TestImage s(from.format, from.bytes, 1), d(to.format, to.bytes, 1);
            d.block.dither = dither ? 1 : 0;
            PackedConversion conversion;
            ASSERT_TRUE(conversion.Prepare(*CreatePixelCodec(s.block), *CreatePixelCodec(d.block)));
            EXPECT_NE(conversion.kernel(), PackedKernel::None);
            EXPECT_TRUE(conversion.wide());
        }
    }
    // The undithered bump map from colour, two bytes, in 16-bit lanes.
    TestImage argb(D3DFMT_A8R8G8B8, 4, 1), v8u8(D3DFMT_V8U8, 2, 1);
    PackedConversion conversion;
    ASSERT_TRUE(conversion.Prepare(*CreatePixelCodec(argb.block), *CreatePixelCodec(v8u8.block)));
    EXPECT_EQ(conversion.kernel(), PackedKernel::Arithmetic16);
}

// Whole transfers through the blit engine, large enough for the packed
// path: odd widths (vector groups and the pixels after them), boxes inside
// larger images with padded rows, slices (the dither column moves with z),
// dithered or not. The result equals the conversion through ColorF of the
// same pixels, and nothing outside the box is written.
TEST(PackedConversion, WholeTransfersEqualTheConversionThroughColorF) {
    if (!codectest::ProcessorRunsAvx2Paths())
        GTEST_SKIP() << "no AVX2: the packed path is not used";
    const std::pair<D3DFORMAT, D3DFORMAT> pairs[] = {
        {D3DFMT_R8G8B8, D3DFMT_X8R8G8B8},   {D3DFMT_A8R8G8B8, D3DFMT_R8G8B8},
        {D3DFMT_A8R8G8B8, D3DFMT_R5G6B5},   {D3DFMT_R8G8B8, D3DFMT_A4R4G4B4},
        {D3DFMT_R5G6B5, D3DFMT_A8R8G8B8},   {D3DFMT_A8L8, D3DFMT_A4L4},
        {D3DFMT_L8, D3DFMT_R8G8B8},         {D3DFMT_A4L4, D3DFMT_A8R8G8B8},
        {D3DFMT_A8R3G3B2, D3DFMT_X1R5G5B5}, {D3DFMT_A8R8G8B8, D3DFMT_A8},
        {D3DFMT_A8R8G8B8, D3DFMT_V8U8},     {D3DFMT_Q8W8V8U8, D3DFMT_A8R8G8B8},
        {D3DFMT_X8L8V8U8, D3DFMT_A8R8G8B8}, {D3DFMT_R8G8B8, D3DFMT_A2W10V10U10},
    };
    const UINT widths[] = {1, 3, 8, 15, 16, 17, 33, 47, 69};
    for (const auto& pair : pairs) {
        const Format& from = FormatOf(pair.first);
        const Format& to = FormatOf(pair.second);
        for (bool dither : {false, true}) {
            for (UINT depth : {1u, 3u}) {
                for (UINT width : widths) {
                    SCOPED_TRACE(std::string(from.name) + " to " + to.name +
                                 (dither ? ", dithered" : "") + ", width " + std::to_string(width) +
                                 ", depth " + std::to_string(depth));
                    const UINT height = 16384 / (width * depth) + 1;
                    TestImage source(kGuarded, from.format, from.bytes, width, height, depth);
                    TestImage actual(kGuarded, to.format, to.bytes, width, height, depth);
                    TestImage expected(kGuarded, to.format, to.bytes, width, height, depth);
                    blittest::FillRandom(source, width * 7 + depth);
                    expected.block.dither = dither ? 1 : 0;
                    auto sourceCodec = CreatePixelCodec(source.block);
                    auto expectedCodec = CreatePixelCodec(expected.block);
                    ASSERT_TRUE(sourceCodec && expectedCodec);
                    ConvertThroughColorF(*sourceCodec, *expectedCodec);

                    // The packed path is the one taken.
                    actual.block.dither = expected.block.dither;
                    auto actualCodec = CreatePixelCodec(actual.block);
                    ASSERT_TRUE(PackedConversion::PaysOff(*actualCodec));
                    ASSERT_TRUE(PackedConversion().Prepare(*sourceCodec, *actualCodec));

                    const DWORD filter = TX_FILTER_POINT | (dither ? TX_FILTER_DITHER : 0u);
                    Blitter blitter;
                    ASSERT_EQ(blitter.Execute(actual.block, source.block, filter), S_OK);
                    ASSERT_EQ(actual.Pixels(), expected.Pixels());
                    EXPECT_TRUE(actual.MarginIntact());
                }
            }
        }
    }
}

// The pairs and blocks the packed path leaves to the conversion through
// ColorF, whose results it could not reproduce field by field.
TEST(PackedConversion, DeclinesWhatItCannotReproduce) {
    // Without AVX2 the vector loops of the codecs are faster than tables
    // one pixel at a time.
    {
        TestImage from(kGuarded, D3DFMT_A8R8G8B8, 4, 8, 8), to(kGuarded, D3DFMT_R5G6B5, 2, 8, 8);
        Avx2Paths paths(false);
        EXPECT_FALSE(
            PackedConversion().Prepare(*CreatePixelCodec(from.block), *CreatePixelCodec(to.block)));
    }

    TestImage argb(kGuarded, D3DFMT_A8R8G8B8, 4, 8, 8), xrgb(kGuarded, D3DFMT_X8R8G8B8, 4, 8, 8);
    TestImage p8(kGuarded, D3DFMT_P8, 1, 8, 8), l8(kGuarded, D3DFMT_L8, 1, 8, 8);
    FloatImage floats(8, 8);

    auto keyed = argb.block;
    keyed.colorKey = 0xFF00FF00;
    auto keyedCodec = CreatePixelCodec(keyed);
    auto xrgbCodec = CreatePixelCodec(xrgb.block);
    auto argbCodec = CreatePixelCodec(argb.block);
    auto p8Codec = CreatePixelCodec(p8.block);
    auto l8Codec = CreatePixelCodec(l8.block);
    auto floatCodec = floats.Codec();

    struct Case {
        const char* name;
        const PixelCodec& source;
        const PixelCodec& dest;
    };
    const Case cases[] = {
        {"source colour key", *keyedCodec, *xrgbCodec},
        {"palette source", *p8Codec, *xrgbCodec},
        {"palette destination", *argbCodec, *p8Codec},
        {"luminance from colour", *argbCodec, *l8Codec},
        {"codec of no packed format", *floatCodec, *xrgbCodec},
        {"source and destination share memory", *argbCodec, *argbCodec},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PackedConversion conversion;
        EXPECT_FALSE(conversion.Prepare(c.source, c.dest));
        EXPECT_EQ(conversion.kernel(), PackedKernel::None);
    }
}

// A conversion within one buffer (source and destination the same memory)
// still gives what the conversion through ColorF gives from a copy.
TEST(PackedConversion, ConversionInPlaceIsLeftToTheRowBuffer) {
    const UINT width = 130, height = 130;
    TestImage image(kGuarded, D3DFMT_A8R8G8B8, 4, width, height);
    TestImage copy(kGuarded, D3DFMT_A8R8G8B8, 4, width, height);
    blittest::FillRandom(image, 5);
    blittest::FillRandom(copy, 5);
    TestImage expected(kGuarded, D3DFMT_X8R8G8B8, 4, width, height);
    auto copyCodec = CreatePixelCodec(copy.block);
    auto expectedCodec = CreatePixelCodec(expected.block);
    ConvertThroughColorF(*copyCodec, *expectedCodec);

    PixelBlock dest = image.block;
    dest.format = D3DFMT_X8R8G8B8;
    Blitter blitter;
    ASSERT_EQ(blitter.Execute(dest, image.block, TX_FILTER_NONE), S_OK);
    EXPECT_EQ(image.Pixels(), expected.Pixels());
}

} // namespace
