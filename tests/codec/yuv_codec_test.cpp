// The UYVY and YUY2 codecs: BT.601 decoding with its clamping, encoding with
// the chroma of each pair's first pixel, the one-row cache of whole pairs and
// when it reaches the block, and the blocks they refuse.
#include <cfenv>
#include <cmath>
#include <limits>

#include "blit/blitter.h"
#include "codec/yuv_codec.h"
#include "codec_test_util.h"

// The project's internals, used unqualified.
using namespace txlib;
using namespace txwin32;

namespace {

using codectest::SameColor;

struct Yuv {
    BYTE y0, u, y1, v;
};

// A block of `width` pixels (whole pairs: `width` is even, or the row holds
// one pixel more) by `height` rows of a video format, over test-owned bytes.
class YuvImage {
public:
    YuvImage(D3DFORMAT format, UINT width, UINT height = 1, UINT pitch = 0)
        : format_(format), pitch_(pitch != 0 ? pitch : (width + 1) / 2 * 4),
          bytes(size_t(pitch_) * height, 0) {
        block.data = bytes.data();
        block.format = format;
        block.rowPitch = pitch_;
        block.bounds = {0, 0, width, height, 0, 1};
        block.box = block.bounds;
    }

    // Pair i of row y.
    void SetPair(UINT i, const Yuv& p, UINT y = 0) {
        BYTE* at = &bytes[size_t(y) * pitch_ + 4 * size_t(i)];
        if (format_ == D3DFMT_UYVY) {
            at[0] = p.u, at[1] = p.y0, at[2] = p.v, at[3] = p.y1;
        } else {
            at[0] = p.y0, at[1] = p.u, at[2] = p.y1, at[3] = p.v;
        }
    }
    Yuv Pair(UINT i, UINT y = 0) const {
        const BYTE* at = &bytes[size_t(y) * pitch_ + 4 * size_t(i)];
        return format_ == D3DFMT_UYVY ? Yuv{at[1], at[0], at[3], at[2]}
                                      : Yuv{at[0], at[1], at[2], at[3]};
    }
    std::unique_ptr<PixelCodec> Codec() const { return CreatePixelCodec(block); }

private:
    D3DFORMAT format_;
    UINT pitch_;

public:
    std::vector<BYTE> bytes;
    PixelBlock block{};
};

bool SameBytes(const Yuv& a, const Yuv& b) {
    return a.y0 == b.y0 && a.u == b.u && a.y1 == b.y1 && a.v == b.v;
}

::testing::AssertionResult SamePair(const Yuv& actual, const Yuv& expected) {
    if (SameBytes(actual, expected)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "got Y0 " << int(actual.y0) << " U " << int(actual.u) << " Y1 " << int(actual.y1)
           << " V " << int(actual.v) << ", expected Y0 " << int(expected.y0) << " U "
           << int(expected.u) << " Y1 " << int(expected.y1) << " V " << int(expected.v);
}

const D3DFORMAT kFormats[] = {D3DFMT_UYVY, D3DFMT_YUY2};

// The decoding, restated: (Y - 16) / 219 and the BT.601 chroma terms with
// the single-precision factors, each channel limited to 0..1.
ColorF ReferenceDecode(int luma, int cb, int cr) {
    auto unit = [](float c) { return std::fmin(std::fmax(c, 0.0f), 1.0f); };
    const float y = float(luma - 16) * 0.00456621f;
    const float u = float(cb - 128);
    const float v = float(cr - 128);
    return {unit(y + v * 0.00625893f), unit(y - u * 0.00153632f - v * 0.00318811f),
            unit(y + u * 0.00791071f), 1.0f};
}

// The encoding, restated: 16 + floor(sum + 0.5) for luma, 128 + floor(sum +
// 0.5) for chroma, limited to 0..255; NaN counts as a sum of 0.
BYTE ReferenceLevel(float sum, int offset) {
    if (std::isnan(sum)) return BYTE(offset);
    const float v = std::floor(sum + 0.5f);
    return BYTE(std::fmin(std::fmax(v + float(offset), 0.0f), 255.0f));
}
Yuv ReferenceEncode(const ColorF& first, const ColorF& second) {
    auto luma = [](const ColorF& c) { return 65.481f * c.r + 128.553f * c.g + 24.966f * c.b; };
    return {ReferenceLevel(luma(first), 16),
            ReferenceLevel(112.0f * first.b - 74.203f * first.g - 37.797f * first.r, 128),
            ReferenceLevel(luma(second), 16),
            ReferenceLevel(112.0f * first.r - 93.786f * first.g - 18.214f * first.b, 128)};
}

TEST(YuvCodec, IsCreatedPerFormatWithoutBytesPerPixelAndKeepsTheBox) {
    for (D3DFORMAT format : kFormats) {
        YuvImage image(format, 8, 2);
        image.block.box = {3, 1, 7, 2, 0, 1};
        HRESULT hr = E_FAIL;
        std::unique_ptr<PixelCodec> codec = CreatePixelCodec(image.block, &hr);
        ASSERT_NE(codec, nullptr);
        EXPECT_EQ(hr, S_OK);
        auto* yuv = dynamic_cast<YuvCodec*>(codec.get());
        ASSERT_NE(yuv, nullptr);
        EXPECT_EQ(format == D3DFMT_UYVY, dynamic_cast<UyvyCodec*>(yuv) != nullptr);
        EXPECT_EQ(codec->channelType, ChannelType::Unsigned);
        EXPECT_FALSE(codec->byteAddressable);
        EXPECT_EQ(codec->bytesPerPixel, 0u);
        EXPECT_EQ(codec->bits, image.bytes.data());
        EXPECT_EQ(codec->box.Left, 3u);
        EXPECT_EQ(codec->width, 4u);
        EXPECT_EQ(yuv->alignedLeft, 2u);
        EXPECT_EQ(yuv->alignedRight, 8u);
        EXPECT_EQ(yuv->lumaShift, format == D3DFMT_UYVY ? 8u : 0u);
        EXPECT_EQ(yuv->chromaShift, format == D3DFMT_UYVY ? 0u : 8u);
    }
}

// Every U and V with a spread of Y values (the video range's ends, beyond
// them, and steps between) decode as the reference says, identically in both
// formats; every channel stays within 0..1, however saturated the chroma.
TEST(YuvCodec, DecodesBt601WithClampingAlikeInBothFormats) {
    std::vector<BYTE> lumas = {0, 15, 16, 17, 128, 234, 235, 236, 254, 255};
    for (int y = 3; y < 256; y += 11)
        lumas.push_back(BYTE(y));
    for (BYTE luma : lumas) {
        std::vector<ColorF> rows[2];
        for (int f = 0; f < 2; ++f) {
            YuvImage image(kFormats[f], 2 * 256, 256);
            for (UINT v = 0; v < 256; ++v)
                for (UINT u = 0; u < 256; ++u)
                    image.SetPair(u, {luma, BYTE(u), BYTE(255 - luma), BYTE(v)}, v);
            auto codec = image.Codec();
            rows[f].resize(size_t(2 * 256) * 256);
            for (UINT v = 0; v < 256; ++v)
                codec->DecodeRow(v, 0, &rows[f][size_t(v) * 512]);
        }
        for (int v = 0; v < 256; ++v) {
            for (int u = 0; u < 256; ++u) {
                const size_t at = size_t(v) * 512 + 2 * size_t(u);
                for (int i = 0; i < 2; ++i) {
                    const ColorF expected = ReferenceDecode(i == 0 ? luma : 255 - luma, u, v);
                    ASSERT_TRUE(SameColor(rows[0][at + i], expected))
                        << "Y " << int(luma) << " U " << u << " V " << v << " pixel " << i;
                    ASSERT_TRUE(SameColor(rows[1][at + i], rows[0][at + i]));
                }
            }
        }
    }
}

TEST(YuvCodec, VideoRangeBlackAndWhite) {
    for (D3DFORMAT format : kFormats) {
        YuvImage image(format, 6);
        image.SetPair(0, {16, 128, 235, 128});
        image.SetPair(1, {236, 128, 255, 128});
        image.SetPair(2, {15, 128, 0, 128});
        std::vector<ColorF> row(6);
        image.Codec()->DecodeRow(0, 0, row.data());
        EXPECT_TRUE(SameColor(row[0], {0, 0, 0, 1}));
        // 219 steps of the factor: within one single-precision step of 1.
        EXPECT_GE(row[1].r, std::nextafter(1.0f, 0.0f));
        EXPECT_EQ(row[1].r, row[1].g);
        EXPECT_EQ(row[1].r, row[1].b);
        for (int i = 2; i < 4; ++i)
            EXPECT_TRUE(SameColor(row[i], {1, 1, 1, 1})) << i;
        for (int i = 4; i < 6; ++i)
            EXPECT_TRUE(SameColor(row[i], {0, 0, 0, 1})) << i;

        // White encodes to Y 235 and black to Y 16, both with neutral chroma;
        // alpha plays no part.
        const std::vector<ColorF> in = {{1, 1, 1, 0}, {0, 0, 0, 1}, {0, 0, 0, 0.5f}, {1, 1, 1, 1}};
        YuvImage out(format, 4);
        out.Codec()->EncodeRow(0, 0, in.data());
        EXPECT_TRUE(SamePair(out.Pair(0), {235, 128, 16, 128}));
        EXPECT_TRUE(SamePair(out.Pair(1), {16, 128, 235, 128}));
    }
}

// Rows of every length from 1 to 21 pairs (groups of eight and four pairs
// and the rest), with AVX2 allowed and without: random bytes decode and
// random colours (in range, beyond it, infinite, NaN) encode as the reference
// says, luma from each pixel and chroma from the pair's first pixel alone.
TEST(YuvCodec, EveryPathDecodesAndEncodesLikeTheReference) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float odd[] = {inf, -inf, nan, 3.0f, -2.0f, 1e30f};
    codectest::Random random(7);
    for (const codectest::VectorPath& path : codectest::kEveryVectorPath) {
        codectest::VectorPaths paths(path.sets);
        for (D3DFORMAT format : kFormats) {
            for (UINT pairs = 1; pairs <= 21; ++pairs) {
                SCOPED_TRACE(::testing::Message()
                             << path.name << " format " << format << " pairs " << pairs);
                YuvImage source(format, 2 * pairs);
                for (BYTE& b : source.bytes)
                    b = BYTE(random.Next());
                std::vector<ColorF> decoded(2 * pairs);
                source.Codec()->DecodeRow(0, 0, decoded.data());
                for (UINT i = 0; i < pairs; ++i) {
                    const Yuv p = source.Pair(i);
                    ASSERT_TRUE(SameColor(decoded[2 * i], ReferenceDecode(p.y0, p.u, p.v))) << i;
                    ASSERT_TRUE(SameColor(decoded[2 * i + 1], ReferenceDecode(p.y1, p.u, p.v)))
                        << i;
                }

                std::vector<ColorF> in(2 * pairs);
                for (ColorF& c : in) {
                    const uint32_t kind = random.Next() % 4;
                    const float lo = kind == 0 ? -0.5f : 0.0f, hi = kind == 0 ? 1.5f : 1.0f;
                    c = {random.Uniform(lo, hi), random.Uniform(lo, hi), random.Uniform(lo, hi),
                         1.0f};
                    if (kind == 1) (&c.r)[random.Next() % 3] = odd[random.Next() % 6];
                }
                YuvImage dest(format, 2 * pairs);
                dest.Codec()->EncodeRow(0, 0, in.data());
                for (UINT i = 0; i < pairs; ++i) {
                    ASSERT_TRUE(SamePair(dest.Pair(i), ReferenceEncode(in[2 * i], in[2 * i + 1])))
                        << "pair " << i;
                }
            }
        }
    }
}

// Rounding half up (the floor of the sum plus one half): every pair that
// decodes without clipping comes back as its own bytes, negative chroma
// included.
TEST(YuvCodec, UnclippedPairsComeBackAsTheirOwnBytes) {
    YuvImage source(D3DFMT_YUY2, 2 * 256, 256);
    std::vector<ColorF> row(512);
    int checked = 0;
    for (int luma = 16; luma <= 235; luma += 3) {
        for (UINT v = 0; v < 256; ++v)
            for (UINT u = 0; u < 256; ++u)
                source.SetPair(u, {BYTE(luma), BYTE(u), BYTE(luma), BYTE(v)}, v);
        YuvImage dest(D3DFMT_YUY2, 2 * 256, 256);
        {
            auto decoder = source.Codec();
            auto encoder = dest.Codec();
            for (UINT y = 0; y < 256; ++y) {
                decoder->DecodeRow(y, 0, row.data());
                encoder->EncodeRow(y, 0, row.data());
            }
        }
        for (int v = 0; v < 256; ++v) {
            for (int u = 0; u < 256; ++u) {
                // Unclipped: the decoding formulas give every channel within
                // 0..1 with a margin for their rounding.
                const float y = float(luma - 16) / 219.0f;
                const float r = y + float(v - 128) * 0.00625893f;
                const float g = y - float(u - 128) * 0.00153632f - float(v - 128) * 0.00318811f;
                const float b = y + float(u - 128) * 0.00791071f;
                if (std::fmin(std::fmin(r, g), b) < 1e-4f ||
                    std::fmax(std::fmax(r, g), b) > 0.9999f)
                    continue;
                ++checked;
                ASSERT_TRUE(SamePair(dest.Pair(UINT(u), UINT(v)), source.Pair(UINT(u), UINT(v))))
                    << "Y " << luma << " U " << u << " V " << v;
            }
        }
    }
    EXPECT_GT(checked, 100000);
}

// A box of pixels 1 to 4 (left 1, right 5): the cache spans pixels 0 to 5;
// pixels 0 and 5 are decoded from the block and written back, the pair (0, 1)
// keeps the U and V of pixel 0 and takes Y1 from pixel 1 of the row.
TEST(YuvCodec, BoxInsidePairsKeepsThePixelsBesideIt) {
    for (D3DFORMAT format : kFormats) {
        YuvImage image(format, 6);
        image.SetPair(0, {100, 110, 50, 140});
        image.SetPair(1, {60, 70, 80, 90});
        image.SetPair(2, {120, 130, 150, 125});
        image.block.box = {1, 0, 5, 1, 0, 1};
        const std::vector<ColorF> in = {
            {1, 1, 1, 1}, {0.25f, 0.5f, 0.75f, 1}, {0, 0, 0, 1}, {0.9f, 0.1f, 0.2f, 1}};
        const ColorF pixel5 = ReferenceDecode(150, 130, 125);
        {
            auto codec = image.Codec();
            ASSERT_NE(codec, nullptr);
            auto* yuv = static_cast<YuvCodec*>(codec.get());
            EXPECT_EQ(yuv->alignedLeft, 0u);
            EXPECT_EQ(yuv->alignedRight, 6u);
            codec->EncodeRow(0, 0, in.data());
        }
        EXPECT_TRUE(SamePair(image.Pair(0), {100, 110, ReferenceEncode(in[0], in[0]).y0, 140}));
        EXPECT_TRUE(SamePair(image.Pair(1), ReferenceEncode(in[1], in[2])));
        const Yuv last = ReferenceEncode(in[3], pixel5);
        EXPECT_TRUE(SamePair(image.Pair(2), last));
        // Pixel 5, decoded with its old chroma and stored again, keeps its Y.
        EXPECT_EQ(last.y1, 150);

        // Reading the same box gives pixels 1 to 4 of the pairs.
        image.SetPair(0, {16, 128, 235, 128});
        std::vector<ColorF> out(4);
        image.Codec()->DecodeRow(0, 0, out.data());
        EXPECT_TRUE(SameColor(out[0], ReferenceDecode(235, 128, 128)));
        EXPECT_TRUE(SameColor(out[3], ReferenceDecode(image.Pair(2).y0, last.u, last.v)));
    }
}

// With even edges the pairs are written from the input alone; the pixels
// outside the box stay as they were.
TEST(YuvCodec, EvenBoxWritesWholePairsFromTheInput) {
    for (D3DFORMAT format : kFormats) {
        YuvImage image(format, 8);
        for (UINT i = 0; i < 4; ++i)
            image.SetPair(i, {200, 10, 30, 250});
        image.block.box = {2, 0, 6, 1, 0, 1};
        const std::vector<ColorF> in = {{0, 0, 0, 1}, {1, 1, 1, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}};
        image.Codec()->EncodeRow(0, 0, in.data());
        EXPECT_TRUE(SamePair(image.Pair(0), {200, 10, 30, 250}));
        EXPECT_TRUE(SamePair(image.Pair(1), {16, 128, 235, 128}));
        EXPECT_TRUE(SamePair(image.Pair(2), ReferenceEncode(in[2], in[3])));
        EXPECT_TRUE(SamePair(image.Pair(3), {200, 10, 30, 250}));
    }
}

// The cached row reaches the block when another row is touched or when the
// codec goes; writing a row twice keeps the second content.
TEST(YuvCodec, CachedRowReachesTheBlockOnlyWhenLeftOrAtDestruction) {
    for (D3DFORMAT format : kFormats) {
        YuvImage image(format, 2, 2);
        const std::vector<BYTE> before = image.bytes;
        const ColorF white[2] = {{1, 1, 1, 1}, {1, 1, 1, 1}};
        const ColorF black[2] = {{0, 0, 0, 1}, {0, 0, 0, 1}};
        auto codec = image.Codec();
        codec->EncodeRow(0, 0, white);
        codec->EncodeRow(0, 0, black);
        EXPECT_EQ(image.bytes, before);
        codec->EncodeRow(1, 0, white);
        EXPECT_TRUE(SamePair(image.Pair(0, 0), {16, 128, 16, 128}));
        EXPECT_TRUE(SamePair(image.Pair(0, 1), {0, 0, 0, 0}));
        // Reading another row writes the cached one back too.
        ColorF row[2];
        codec->DecodeRow(0, 0, row);
        EXPECT_TRUE(SamePair(image.Pair(0, 1), {235, 128, 235, 128}));
        codec->EncodeRow(1, 0, black);
        codec.reset();
        EXPECT_TRUE(SamePair(image.Pair(0, 1), {16, 128, 16, 128}));
    }
}

// The key is compared unquantised: every decoded alpha is 1, so a key whose
// alpha byte is not 0xFF never matches, while opaque black matches Y 16 with
// neutral chroma.
TEST(YuvCodec, ColorKeyIsComparedWithTheBytesOverTwoHundredFiftyFive) {
    for (D3DFORMAT format : kFormats) {
        YuvImage image(format, 4);
        image.SetPair(0, {16, 128, 17, 128});
        image.SetPair(1, {16, 128, 16, 128});
        for (D3DCOLOR key : {0xFF000000u, 0x7F000000u}) {
            image.block.colorKey = key;
            std::vector<ColorF> row(4);
            image.Codec()->DecodeRow(0, 0, row.data());
            const bool opaque = key >> 24 == 0xFF;
            EXPECT_TRUE(SameColor(row[0], opaque ? ColorF{0, 0, 0, 0} : ColorF{0, 0, 0, 1}));
            EXPECT_FALSE(SameColor(row[1], {0, 0, 0, 0}));
            EXPECT_TRUE(SameColor(row[3], opaque ? ColorF{0, 0, 0, 0} : ColorF{0, 0, 0, 1}));
        }
    }
}

// The bytes do not depend on the caller's rounding mode, which is restored;
// NaN and infinities give defined bytes (NaN as a sum of 0).
TEST(YuvCodec, EncodingIgnoresTheRoundingModeAndOddValues) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<ColorF> in = {{0.3f, 0.6f, 0.1f, 1}, {0.7f, 0.2f, 0.9f, 1},
                                    {nan, nan, nan, 1},    {inf, inf, inf, 1},
                                    {-inf, 1e30f, 0, 1},   {0.5f, 0.5f, 0.5f, 1}};
    YuvImage reference(D3DFMT_YUY2, 6);
    reference.Codec()->EncodeRow(0, 0, in.data());
    EXPECT_TRUE(SamePair(reference.Pair(1), {16, 128, 255, 128}));
    for (int mode : {FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
        std::fesetround(mode);
        YuvImage image(D3DFMT_YUY2, 6);
        image.Codec()->EncodeRow(0, 0, in.data());
        std::vector<ColorF> row(6), expected(6);
        image.Codec()->DecodeRow(0, 0, row.data());
        EXPECT_EQ(std::fegetround(), mode);
        std::fesetround(FE_TONEAREST);
        reference.Codec()->DecodeRow(0, 0, expected.data());
        EXPECT_EQ(image.bytes, reference.bytes) << "mode " << mode;
        for (int i = 0; i < 6; ++i)
            EXPECT_TRUE(SameColor(row[i], expected[i])) << "mode " << mode << " pixel " << i;
    }
}

TEST(YuvCodec, RowsOfWidthZeroTouchNothing) {
    for (D3DFORMAT format : kFormats) {
        YuvImage image(format, 6);
        for (UINT i = 0; i < 3; ++i)
            image.SetPair(i, {1, 2, 3, 4});
        const std::vector<BYTE> before = image.bytes;
        image.block.box = {3, 0, 3, 1, 0, 1};
        ColorF sentinel{9, 9, 9, 9};
        {
            auto codec = image.Codec();
            ASSERT_NE(codec, nullptr);
            codec->DecodeRow(0, 0, &sentinel);
            codec->EncodeRow(0, 0, &sentinel);
        }
        EXPECT_TRUE(SameColor(sentinel, {9, 9, 9, 9}));
        EXPECT_EQ(image.bytes, before);
    }
}

// A box whose right edge is odd also reads and writes the pixel right of
// it. Caller memory whose rows end at the box (an odd width, a pitch of
// exactly twice the width) does not hold that pixel: the codec is refused,
// and so is the blit, before anything is read or written.
TEST(YuvCodec, OddRightEdgeBeyondTheRowIsRefused) {
    for (D3DFORMAT format : kFormats) {
        YuvImage tight(format, 5, 2, 10);
        HRESULT hr = S_OK;
        EXPECT_EQ(CreatePixelCodec(tight.block, &hr), nullptr);
        EXPECT_EQ(hr, D3DERR_INVALIDCALL);
        // A box that ends on a pair, or a row with room for the last pair.
        tight.block.box.Right = 4;
        EXPECT_NE(CreatePixelCodec(tight.block, &hr), nullptr);
        EXPECT_EQ(hr, S_OK);
        YuvImage padded(format, 5, 2, 12);
        EXPECT_NE(CreatePixelCodec(padded.block, &hr), nullptr);

        txtest::TestImage other(D3DFMT_A8R8G8B8, 4, 5, 2);
        const std::vector<BYTE> before = other.bytes;
        YuvImage refused(format, 5, 2, 10);
        Blitter blitter;
        EXPECT_EQ(blitter.Execute(refused.block, other.block, TX_FILTER_NONE), D3DERR_INVALIDCALL);
        EXPECT_EQ(blitter.Execute(other.block, refused.block, TX_FILTER_NONE), D3DERR_INVALIDCALL);
        EXPECT_EQ(other.bytes, before);
        EXPECT_EQ(refused.bytes, std::vector<BYTE>(20, 0));
    }
}

// A row cache that cannot be had makes the codec fail, and the blit report
// E_OUTOFMEMORY instead of success with nothing written.
TEST(YuvCodec, RowCacheThatCannotBeAllocatedFailsTheBlit) {
    const UINT wide = UINT(YuvCodec::kMaxCachePixels) + 2;
    std::vector<BYTE> bytes(16, 0);
    PixelBlock huge{};
    huge.data = bytes.data();
    huge.format = D3DFMT_YUY2;
    huge.rowPitch = 2 * wide;
    huge.bounds = {0, 0, wide, 1, 0, 1};
    huge.box = huge.bounds;
    HRESULT hr = S_OK;
    EXPECT_EQ(CreatePixelCodec(huge, &hr), nullptr);
    EXPECT_EQ(hr, E_OUTOFMEMORY);

    txtest::TestImage other(D3DFMT_A8R8G8B8, 4, 2);
    Blitter blitter;
    EXPECT_EQ(blitter.Execute(huge, other.block, TX_FILTER_POINT), E_OUTOFMEMORY);
    EXPECT_EQ(blitter.Execute(other.block, huge, TX_FILTER_POINT), E_OUTOFMEMORY);
    EXPECT_EQ(bytes, std::vector<BYTE>(16, 0));
}

} // namespace
