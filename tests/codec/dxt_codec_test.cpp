// The DXT codec: rows served from decoded block rows, rows collected into
// block rows, regions that cover blocks only in part, and images smaller than
// a block.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "codec/codec_test_util.h"
#include "codec/dxt_codec.h"
#include "codec/pixel_fields.h"

// The project's internals, used unqualified.
using namespace txlib;
using namespace txwin32;

namespace {

using codectest::Random;
using codectest::SameColor;

// Blocks of an image of width x height x depth pixels, tightly laid out.
class DxtImage {
public:
    DxtImage(D3DFORMAT format, UINT width, UINT height, UINT depth = 1)
        : format_(format), width_(width), height_(height), depth_(depth) {
        row_ = FindDxtFormat(format);
        rowPitch_ = (width + 3) / 4 * row_->blockBytes;
        slicePitch_ = rowPitch_ * ((height + 3) / 4);
        bytes_.assign(size_t(slicePitch_) * depth, 0);
    }

    PixelBlock Block(const D3DBOX& box) {
        PixelBlock block = {};
        block.data = bytes_.data();
        block.format = format_;
        block.rowPitch = rowPitch_;
        block.slicePitch = depth_ > 1 ? slicePitch_ : 0;
        block.bounds = {0, 0, width_, height_, 0, depth_};
        block.box = box;
        return block;
    }
    D3DBOX Whole() const { return {0, 0, width_, height_, 0, depth_}; }

    // Writes the box row by row, top to bottom, through a codec.
    void Write(const D3DBOX& box, const std::function<ColorF(UINT, UINT, UINT)>& pixel) {
        auto codec = CreatePixelCodec(Block(box));
        ASSERT_NE(codec, nullptr);
        std::vector<ColorF> row(box.Right - box.Left);
        for (UINT z = box.Front; z < box.Back; ++z) {
            for (UINT y = box.Top; y < box.Bottom; ++y) {
                for (UINT x = box.Left; x < box.Right; ++x)
                    row[x - box.Left] = pixel(x, y, z);
                codec->EncodeRow(y - box.Top, z - box.Front, row.data());
            }
        }
    }

    // The pixel as its block decodes, also outside the image.
    ColorF Pixel(UINT x, UINT y, UINT z = 0) const {
        ColorF block[16];
        row_->decodeBlock(block, bytes_.data() + size_t(z) * slicePitch_ + (y / 4) * rowPitch_ +
                                     (x / 4) * row_->blockBytes);
        return block[4 * (y % 4) + x % 4];
    }

    std::vector<BYTE>& bytes() { return bytes_; }

private:
    D3DFORMAT format_;
    UINT width_, height_, depth_;
    const DxtFormatRow* row_;
    UINT rowPitch_ = 0, slicePitch_ = 0;
    std::vector<BYTE> bytes_;
};

// Two colours that a block holds exactly, so that decoded blocks compress
// back to the same pixels.
const ColorF kA = ColorFromR5G6B5(WORD((3 << 11) | (50 << 5) | 28));
const ColorF kB = ColorFromR5G6B5(WORD((29 << 11) | (9 << 5) | 4));

ColorF Checker(UINT x, UINT y, UINT z) {
    return ((x + y + z) % 3 == 0) ? kA : kB;
}

TEST(DxtCodec, TheFactoryMakesItForTheFiveFormats) {
    for (D3DFORMAT format : {D3DFMT_DXT1, D3DFMT_DXT2, D3DFMT_DXT3, D3DFMT_DXT4, D3DFMT_DXT5}) {
        DxtImage image(format, 10, 6);
        auto codec = CreatePixelCodec(image.Block({2, 1, 9, 6, 0, 1}));
        ASSERT_NE(codec, nullptr);
        auto* dxt = dynamic_cast<DxtCodec*>(codec.get());
        ASSERT_NE(dxt, nullptr);
        EXPECT_EQ(codec->channelType, ChannelType::Unsigned);
        EXPECT_FALSE(codec->byteAddressable);
        EXPECT_EQ(codec->bytesPerPixel, 0u);
        EXPECT_EQ(codec->bits, image.bytes().data()); // the box is not rebased
        EXPECT_EQ(codec->box.Left, 2u);
        EXPECT_EQ(dxt->blockBytes, format == D3DFMT_DXT1 ? 8u : 16u);
        EXPECT_EQ(dxt->alphaLevels, format == D3DFMT_DXT2 || format == D3DFMT_DXT3 ? 15u : 255u);
        EXPECT_EQ(dxt->alignedLeft, 0u);
        EXPECT_EQ(dxt->alignedRight, 12u);
        EXPECT_EQ(dxt->blocksAcross, 3u);
        EXPECT_EQ(dxt->blockRows, 2u);
        EXPECT_EQ(dxt->replicate, 0u);
    }
}

// Replication masks from the image's size: 1 repeats one pixel, 2 two, so
// a 2 x 2 level decodes to its four pixels, each repeated.
TEST(DxtCodec, ImagesNarrowerThanABlockRepeatTheirPixels) {
    for (UINT w : {1u, 2u}) {
        for (UINT h : {1u, 2u, 4u}) {
            SCOPED_TRACE(testing::Message() << w << " x " << h);
            DxtImage image(D3DFMT_DXT1, w, h);
            auto codec = CreatePixelCodec(image.Block(image.Whole()));
            auto* dxt = static_cast<DxtCodec*>(codec.get());
            EXPECT_EQ(dxt->replicateMaskX, w - 1);
            EXPECT_EQ(dxt->replicateMaskY, h == 4 ? 3u : h - 1);
            EXPECT_EQ(dxt->replicate, 1u);
            codec.reset();
            auto color = [](UINT x, UINT y) { return (x + 3 * y) % 4 == 1 ? kB : kA; };
            image.Write(image.Whole(), [&](UINT x, UINT y, UINT) { return color(x, y); });
            for (UINT y = 0; y < 4; ++y)
                for (UINT x = 0; x < 4; ++x)
                    EXPECT_TRUE(SameColor(image.Pixel(x, y), color(x % w, h == 4 ? y : y % h)))
                        << x << ", " << y;
        }
    }
    // Four colours of a 2 x 2 level: whatever the block makes of them, each
    // shows in its 2 x 2 quarter.
    const ColorF four[4] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 1}};
    DxtImage image(D3DFMT_DXT1, 2, 2);
    image.Write(image.Whole(), [&](UINT x, UINT y, UINT) { return four[x + 2 * y]; });
    for (UINT y = 0; y < 4; ++y)
        for (UINT x = 0; x < 4; ++x)
            EXPECT_TRUE(SameColor(image.Pixel(x, y), image.Pixel(x % 2, y % 2)));
}

// A region that covers blocks in part keeps the rest of them: rows 0 and 3
// when rows 1 and 2 are written, and the columns left and right of it.
TEST(DxtCodec, PartialWritesKeepThePixelsAroundTheRegion) {
    const D3DBOX regions[] = {{0, 1, 8, 3, 0, 1},
                              {1, 0, 7, 4, 0, 1},
                              {5, 1, 7, 2, 0, 1},
                              {0, 0, 3, 4, 0, 1},
                              {2, 5, 6, 8, 0, 1}};
    for (D3DFORMAT format : {D3DFMT_DXT1, D3DFMT_DXT3, D3DFMT_DXT5}) {
        for (const D3DBOX& region : regions) {
            SCOPED_TRACE(testing::Message()
                         << "format " << format << ", region " << region.Left << "," << region.Top
                         << "-" << region.Right << "," << region.Bottom);
            DxtImage image(format, 8, 8);
            image.Write(image.Whole(), Checker);
            // The region gets the other colour of each pixel.
            image.Write(region, [](UINT x, UINT y, UINT z) {
                return SameColor(Checker(x, y, z), kA) ? kB : kA;
            });
            for (UINT y = 0; y < 8; ++y) {
                for (UINT x = 0; x < 8; ++x) {
                    const bool inside = x >= region.Left && x < region.Right && y >= region.Top &&
                                        y < region.Bottom;
                    const ColorF before = Checker(x, y, 0);
                    const ColorF expected = inside ? (SameColor(before, kA) ? kB : kA) : before;
                    EXPECT_TRUE(SameColor(image.Pixel(x, y), expected)) << x << ", " << y;
                }
            }
        }
    }
}

// Images whose height or width is not a multiple of 4 (and above 2) have
// their last block row and column written too; what lies beyond the image
// in those blocks keeps what was stored there.
TEST(DxtCodec, LastPartialBlocksOfAnImageAreWritten) {
    auto inverted = [](UINT x, UINT y, UINT z) {
        return SameColor(Checker(x, y, z), kA) ? kB : kA;
    };
    for (UINT size : {3u, 5u, 6u, 7u}) {
        SCOPED_TRACE(size);
        const UINT stored = (size + 3) & ~3u;
        DxtImage padded(D3DFMT_DXT1, stored, stored);
        padded.Write(padded.Whole(), Checker);
        DxtImage image(D3DFMT_DXT1, size, size);
        image.bytes() = padded.bytes();
        image.Write(image.Whole(), inverted);
        for (UINT y = 0; y < stored; ++y) {
            for (UINT x = 0; x < stored; ++x) {
                const ColorF expected = x < size && y < size ? inverted(x, y, 0) : Checker(x, y, 0);
                EXPECT_TRUE(SameColor(image.Pixel(x, y), expected)) << x << ", " << y;
            }
        }
    }
}

// Rows arriving in any order complete their block rows; in order, one
// buffer passes from block row to block row.
TEST(DxtCodec, BlockRowsCompleteInAnyRowOrder) {
    DxtImage image(D3DFMT_DXT5, 12, 16);
    auto codec = CreatePixelCodec(image.Block(image.Whole()));
    auto* dxt = static_cast<DxtCodec*>(codec.get());
    std::vector<ColorF> row(12);
    const UINT order[] = {15, 0, 7, 1, 14, 2, 3, 4, 13, 5, 6, 12, 8, 9, 10, 11};
    UINT mostOpen = 0;
    for (UINT y : order) {
        for (UINT x = 0; x < 12; ++x)
            row[x] = Checker(x, y, 0);
        codec->EncodeRow(y, 0, row.data());
        mostOpen = std::max(mostOpen, dxt->openRows);
    }
    EXPECT_EQ(mostOpen, 3u); // block rows 3, 0 and 1 before row 3 arrives
    EXPECT_EQ(dxt->openRows, 0u);
    for (UINT y = 0; y < 16; ++y)
        for (UINT x = 0; x < 12; ++x)
            EXPECT_TRUE(SameColor(image.Pixel(x, y), Checker(x, y, 0)));

    DxtImage inOrder(D3DFMT_DXT1, 8, 16, 2);
    codec = CreatePixelCodec(inOrder.Block(inOrder.Whole()));
    dxt = static_cast<DxtCodec*>(codec.get());
    row.resize(8);
    for (UINT z = 0; z < 2; ++z) {
        for (UINT y = 0; y < 16; ++y) {
            for (UINT x = 0; x < 8; ++x)
                row[x] = Checker(x, y, z);
            codec->EncodeRow(y, z, row.data());
            EXPECT_LE(dxt->openRows, 1u);
        }
    }
    for (UINT z = 0; z < 2; ++z)
        for (UINT y = 0; y < 16; ++y)
            for (UINT x = 0; x < 8; ++x)
                EXPECT_TRUE(SameColor(inOrder.Pixel(x, y, z), Checker(x, y, z)));
}

// A block row that never completes is not written.
TEST(DxtCodec, UnfinishedBlockRowsAreDropped) {
    DxtImage image(D3DFMT_DXT1, 4, 4);
    const std::vector<BYTE> before = image.bytes();
    {
        auto codec = CreatePixelCodec(image.Block(image.Whole()));
        std::vector<ColorF> row(4, kA);
        for (UINT y = 0; y < 3; ++y)
            codec->EncodeRow(y, 0, row.data());
    }
    EXPECT_EQ(image.bytes(), before);
}

int gDecodedBlocks = 0;
HRESULT CountingDecode(ColorF* out, const BYTE* block) {
    ++gDecodedBlocks;
    return DecodeDxt1Block(out, block);
}

TEST(DxtCodec, RowsAreServedFromOneDecodeOfTheirBlockRow) {
    DxtImage image(D3DFMT_DXT1, 16, 8, 2);
    image.Write(image.Whole(), Checker);
    auto codec = CreatePixelCodec(image.Block({3, 2, 14, 8, 0, 2}));
    static_cast<DxtCodec*>(codec.get())->decodeBlock = CountingDecode;
    gDecodedBlocks = 0;
    std::vector<ColorF> row(11);
    for (UINT z = 0; z < 2; ++z) {
        for (UINT y = 0; y < 6; ++y) {
            codec->DecodeRow(y, z, row.data());
            for (UINT x = 0; x < 11; ++x)
                ASSERT_TRUE(SameColor(row[x], Checker(x + 3, y + 2, z)));
        }
    }
    // Columns 0 to 15: 4 blocks; block rows 0 and 1 of each slice.
    EXPECT_EQ(gDecodedBlocks, 4 * 2 * 2);
    codec->DecodeRow(5, 0, row.data()); // back to an earlier slice
    EXPECT_EQ(gDecodedBlocks, 4 * 2 * 2 + 4);
}

// The key is compared at the format's precision: colours that differ below
// it match, and DXT3's alpha has 16 levels.
TEST(DxtCodec, ColorKeysMatchAtTheStoredPrecision) {
    DxtImage image(D3DFMT_DXT3, 4, 4);
    image.Write(image.Whole(), [](UINT x, UINT, UINT) {
        ColorF c = x < 2 ? ColorFromR5G6B5(0xF800) : kB;
        c.a = x % 2 ? 1.0f : 8 * kUnorm4Factor;
        return c;
    });
    PixelBlock block = image.Block(image.Whole());
    block.colorKey = D3DCOLOR_ARGB(0xFF, 0xFE, 0x01, 0x03); // red at 5 bits, opaque
    auto codec = CreatePixelCodec(block);
    std::vector<ColorF> row(4);
    codec->DecodeRow(0, 0, row.data());
    EXPECT_TRUE(SameColor(row[1], {0, 0, 0, 0}));
    EXPECT_EQ(row[0].a, 8 * kUnorm4Factor); // other alpha: kept
    EXPECT_EQ(row[3].a, 1.0f);              // other colour: kept

    block.colorKey = D3DCOLOR_ARGB(0x88, 0xFF, 0x00, 0x00); // 0x88 is level 8 of 15
    codec = CreatePixelCodec(block);
    codec->DecodeRow(0, 0, row.data());
    EXPECT_TRUE(SameColor(row[0], {0, 0, 0, 0}));
    EXPECT_EQ(row[1].a, 1.0f);
}

// Rows of a signed channel type are converted before they are stored.
TEST(DxtCodec, ConvertedRowsAreStoredUnsigned) {
    DxtImage image(D3DFMT_DXT1, 4, 4);
    auto codec = CreatePixelCodec(image.Block(image.Whole()));
    codec->convertFrom = ChannelType::SignedColor;
    codec->convertBuffer.reset(new ColorF[4]);
    const ColorF signedWhite = {1.0f, 1.0f, 1.0f, 1.0f};
    const ColorF signedBlack = {-1.0f, -1.0f, -1.0f, 1.0f};
    std::vector<ColorF> row = {signedWhite, signedBlack, signedWhite, signedBlack};
    for (UINT y = 0; y < 4; ++y)
        codec->EncodeRow(y, 0, row.data());
    codec.reset();
    EXPECT_TRUE(SameColor(image.Pixel(0, 0), {1, 1, 1, 1}));
    EXPECT_TRUE(SameColor(image.Pixel(1, 3), {0, 0, 0, 1}));
}

// Every block a codec compresses is what the block function makes of its 16
// pixels, for any box and any row width.
TEST(DxtCodec, CompressedBlocksAreTheBlockFunctionsResults) {
    Random random(5);
    for (D3DFORMAT format : {D3DFMT_DXT1, D3DFMT_DXT2, D3DFMT_DXT4}) {
        for (UINT width : {4u, 20u, 36u, 68u}) {
            DxtImage image(format, width, 8);
            std::vector<ColorF> pixels(size_t(width) * 8);
            for (ColorF& p : pixels)
                p = {random.Uniform(0, 1), random.Uniform(0, 1), random.Uniform(0, 1),
                     random.Uniform(0, 1)};
            image.Write(image.Whole(),
                        [&](UINT x, UINT y, UINT) { return pixels[size_t(y) * width + x]; });
            const DxtFormatRow* row = FindDxtFormat(format);
            for (UINT by = 0; by < 8; by += 4) {
                for (UINT bx = 0; bx < width; bx += 4) {
                    ColorF block[16];
                    for (UINT i = 0; i < 16; ++i)
                        block[i] = pixels[size_t(by + i / 4) * width + bx + i % 4];
                    std::vector<BYTE> expected(row->blockBytes);
                    row->encodeBlock(expected.data(), block);
                    const BYTE* stored = image.bytes().data() +
                                         (by / 4) * (width / 4) * row->blockBytes +
                                         (bx / 4) * row->blockBytes;
                    EXPECT_EQ(std::vector<BYTE>(stored, stored + row->blockBytes), expected)
                        << "block " << bx << ", " << by << " of width " << width;
                }
            }
        }
    }
}

} // namespace
