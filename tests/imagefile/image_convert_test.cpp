// The image cores without a device: a list that borrows another's pixels,
// saving into memory, decoding into the floating-point intermediate,
// conversions that fail, and the levels of a chain.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "imagefile/image_convert.h"
#include "imagefile/image_file.h"
#include "imagefile/image_resample.h"
#include "support/test_support.h"
#include "tx/texture.h"

// The project's internals, used unqualified.
using namespace txlib;
using namespace txwin32;

namespace {

using Bytes = std::vector<BYTE>;

// A width x height x depth image of `format` whose bytes count up from
// `seed`, owning them.
std::unique_ptr<ImageFile> Counting(D3DFORMAT format, UINT width, UINT height, UINT depth,
                                    BYTE seed) {
    auto image = std::make_unique<ImageFile>();
    // Bytes per pixel come from the format's bit count divided by 8: A8R8G8B8's 32 bits give 4, so
    // an 8 x 8 image takes 256 bytes.
    const UINT bytesPerPixel = TxGetFormatInfo(format)->bitsPerPixel / 8;
    const size_t size = size_t(width) * height * depth * bytesPerPixel;
    BYTE* pixels;
    // EXPECT rather than ASSERT, because gtest's ASSERT macros return from the function and so
    // only work in functions returning void.
    EXPECT_EQ(image->AllocatePixels(size, &pixels), S_OK);
    // The bytes step by 13 from the seed and wrap modulo 256: seed 9 gives 9, 22, 35, and so on.
    // This keeps neighbouring pixels and different images distinct.
    for (size_t i = 0; i < size; ++i)
        pixels[i] = BYTE(seed + i * 13);
    image->format = format;
    image->width = width;
    image->height = height;
    image->depth = depth;
    image->box = D3DBOX{0, 0, width, height, 0, depth};
    // The pitches are tight, with no padding: a 6-wide A8R8G8B8 image has rows of 24 bytes and a
    // slice of 24 times its height.
    image->rowPitch = width * bytesPerPixel;
    image->slicePitch = width * height * bytesPerPixel;
    return image;
}

// A cube of six A8R8G8B8 faces of two levels each.
std::unique_ptr<ImageFile> Cube() {
    std::unique_ptr<ImageFile> root = Counting(D3DFMT_A8R8G8B8, 8, 8, 1, 1);
    root->resourceType = D3DRTYPE_CUBETEXTURE;
    ImageFile* face = root.get();
    for (BYTE f = 0; f < 6; ++f) {
        if (f > 0) {
            // Seeds of 40 per face, plus 7 for the second level, give each of the twelve images
            // different bytes.
            face->nextFace = Counting(D3DFMT_A8R8G8B8, 8, 8, 1, BYTE(40 * f));
            face = face->nextFace.get();
            // Only the faces are marked as cube faces; their second levels keep the resourceType a
            // new ImageFile starts with.
            face->resourceType = D3DRTYPE_CUBETEXTURE;
        }
        // One 4 x 4 level under each 8 x 8 face, so the cube holds 6 x 2 = 12 images.
        face->nextLevel = Counting(D3DFMT_A8R8G8B8, 4, 4, 1, BYTE(40 * f + 7));
    }
    return root;
}

TEST(ImageFromImage, BorrowsEveryFaceAndLevel) {
    const std::unique_ptr<ImageFile> cube = Cube();
    ImageFile view;
    ASSERT_EQ(view.InitFromImage(*cube), S_OK);
    const ImageFile* theirs = cube.get();
    const ImageFile* mine = &view;
    int images = 0;
    // Both lists are walked in step and stop at the first null of either. The null checks after
    // each loop then catch a face or level that one list has and the other lacks.
    for (; theirs && mine; theirs = theirs->nextFace.get(), mine = mine->nextFace.get()) {
        const ImageFile* a = theirs;
        const ImageFile* b = mine;
        for (; a && b; a = a->nextLevel.get(), b = b->nextLevel.get(), ++images) {
            EXPECT_EQ(b->pixels, a->pixels);
            EXPECT_FALSE(b->ownsPixels);
            EXPECT_EQ(b->format, a->format);
            EXPECT_EQ(b->width, a->width);
            EXPECT_EQ(b->resourceType, a->resourceType);
        }
        EXPECT_EQ(a, nullptr);
        EXPECT_EQ(b, nullptr);
    }
    EXPECT_EQ(theirs, nullptr);
    EXPECT_EQ(mine, nullptr);
    EXPECT_EQ(images, 12);
}

// The save converts the list it is given in place: a borrowing list takes
// the conversion, and the images it borrows from stay as they were.
TEST(ImageFromImage, SavingTheBorrowerLeavesTheOriginal) {
    const std::unique_ptr<ImageFile> image = Counting(D3DFMT_A8R8G8B8, 6, 4, 1, 9);
    // 6 x 4 pixels of 4 bytes: the 96 bytes the original holds before the save.
    const Bytes before(image->pixels, image->pixels + 6 * 4 * 4);
    ImageFile view;
    ASSERT_EQ(view.InitFromImage(*image), S_OK);
    Bytes bitmap;
    ASSERT_EQ(view.SaveToMemory(TX_IFF_BMP, &bitmap), S_OK);
    // Saving as BMP converted the borrower from A8R8G8B8 to 24-bit colour, while the original
    // keeps its format and bytes.
    EXPECT_EQ(view.format, D3DFMT_R8G8B8);
    EXPECT_EQ(image->format, D3DFMT_A8R8G8B8);
    EXPECT_EQ(Bytes(image->pixels, image->pixels + before.size()), before);
}

// Memory holds the bytes a file would: every writer, with levels and faces.
TEST(ImageSaveToMemory, HoldsTheFilesBytes) {
    struct Case {
        TxImageFileFormat type;
        const char* name;
    };
    for (const Case& c :
         {Case{TX_IFF_DDS, "a.dds"}, Case{TX_IFF_BMP, "a.bmp"}, Case{TX_IFF_DIB, "a.dib"}}) {
        SCOPED_TRACE(c.name);
        txtest::TempDir dir;
        const std::string path = dir.File(c.name);
        // Two separate cubes, because a save converts the list it is given in place, so the file
        // save would change what the memory save starts from.
        const std::unique_ptr<ImageFile> toFile = Cube();
        const std::unique_ptr<ImageFile> toMemory = Cube();
        ASSERT_EQ(toFile->Save(path.c_str(), c.type, FALSE), S_OK);
        Bytes bytes = {1, 2, 3}; // replaced, not appended to
        ASSERT_EQ(toMemory->SaveToMemory(c.type, &bytes), S_OK);
        EXPECT_EQ(bytes, txtest::ReadFileBytes(path));
        // 54 bytes are a bitmap's file header plus its 40-byte info header; every case must write
        // more than that.
        EXPECT_GT(bytes.size(), 54u);
    }
}

TEST(ImageSaveToMemory, RefusesWhatTheFileSaveRefuses) {
    struct Case {
        TxImageFileFormat type;
        HRESULT result;
        const char* words;
    };
    // PNG is a known format with no writer and gives TXERR_INVALIDDATA; 99 is no format at all and
    // gives D3DERR_INVALIDCALL. In both cases the buffer, which starts holding {1}, must come back
    // empty.
    for (const Case& c :
         {Case{TX_IFF_PNG, TXERR_INVALIDDATA, "no writer for PNG files"},
          Case{TxImageFileFormat(99), D3DERR_INVALIDCALL, "unknown image file format 99"}}) {
        const std::unique_ptr<ImageFile> image = Counting(D3DFMT_A8R8G8B8, 2, 2, 1, 0);
        Bytes bytes = {1};
        EXPECT_EQ(image->SaveToMemory(c.type, &bytes), c.result);
        EXPECT_NE(std::string(TxGetLastErrorString()).find(c.words), std::string::npos)
            << TxGetLastErrorString();
        EXPECT_TRUE(bytes.empty());
    }
    // An image never given pixels is refused as an invalid call.
    ImageFile empty;
    Bytes bytes;
    EXPECT_EQ(empty.SaveToMemory(TX_IFF_DDS, &bytes), D3DERR_INVALIDCALL);
}

// The intermediate as the codecs read it: unsigned channels from 0 to 1,
// signed ones from -1 to 1, whatever the width of the field.
TEST(DecodePixels, GivesTheCodecsValues) {
    struct Case {
        D3DFORMAT format;
        std::vector<BYTE> pixel;
        float rgba[4];
    };
    // A8R8G8B8 lies in memory as blue, green, red, alpha, so 0x99 / 255 = 0.6 is red. For V8U8,
    // 0x80 is -128 and reads as -1, 0x40 reads as 0.5, the missing blue reads 0 and the missing
    // alpha 1. L16's 0xFFFF reads 1 in every colour channel.
    const Case cases[] = {
        {D3DFMT_A8R8G8B8, {0x33, 0x66, 0x99, 0xCC}, {0.6f, 0.4f, 0.2f, 0.8f}},
        {D3DFMT_V8U8, {0x80, 0x40}, {-1.0f, 0.5f, 0.0f, 1.0f}},
        {TXFMT_L16, {0xFF, 0xFF}, {1.0f, 1.0f, 1.0f, 1.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        // The counting bytes are overwritten: the one pixel of the case is copied into all 3 x 2
        // positions.
        std::unique_ptr<ImageFile> image = Counting(c.format, 3, 2, 1, 0);
        const size_t bytes = c.pixel.size();
        for (size_t i = 0; i < 6; ++i)
            std::memcpy(const_cast<BYTE*>(image->pixels) + i * bytes, c.pixel.data(), bytes);
        // Rows of 3 pixels in rows 5 pixels apart: the gaps stay untouched.
        std::vector<float> out(5 * 4 * 2, -7.0f);
        // The third argument is the output row pitch in floats: 5 pixels x 4 channels = 20.
        ASSERT_EQ(DecodePixels(*image, out.data(), 5 * 4, 0), S_OK);
        for (size_t y = 0; y < 2; ++y)
            for (size_t x = 0; x < 5; ++x)
                for (size_t k = 0; k < 4; ++k) {
                    // Columns 3 and 4 lie beyond the 3-pixel width and must still hold the -7
                    // fill.
                    const float expected = x < 3 ? c.rgba[k] : -7.0f;
                    EXPECT_FLOAT_EQ(out[(y * 5 + x) * 4 + k], expected)
                        << "pixel " << x << "," << y << " channel " << k;
                }
    }
}

// A conversion that cannot be done (a format without a codec) leaves the
// image as it was.
TEST(ConvertImage, FailureLeavesTheImage) {
    const std::unique_ptr<ImageFile> image = Counting(D3DFMT_A8R8G8B8, 4, 4, 1, 5);
    const BYTE* pixels = image->pixels;
    // D24S8 has no codec, so the conversion fails. The pixel pointer, the format and the 16-byte
    // pitch (4 pixels x 4) must all be unchanged.
    EXPECT_EQ(ConvertImage(*image, D3DFMT_D24S8, TX_FILTER_NONE), E_FAIL);
    EXPECT_EQ(image->pixels, pixels);
    EXPECT_EQ(image->format, D3DFMT_A8R8G8B8);
    EXPECT_EQ(image->rowPitch, 16u);
}

TEST(ImageLevels, FullChainsHalveEveryExtentDownToOne) {
    struct Case {
        UINT width, height, depth, levels;
    };
    // Each case counts halvings until every extent is 1. 37 x 20 runs 37, 18, 9, 4, 2, 1: 6
    // levels. A depth of 300 runs 300, 150, 75, 37, 18, 9, 4, 2, 1: 9 levels.
    for (const Case& c : {Case{1, 1, 1, 1}, Case{256, 256, 1, 9}, Case{37, 20, 1, 6},
                          Case{1, 1, 300, 9}, Case{64, 32, 8, 7}}) {
        EXPECT_EQ(FullChainLength(c.width, c.height, c.depth), c.levels)
            << c.width << "x" << c.height << "x" << c.depth;
    }
    // The default filter depends on the extents: 64 x 32 takes the box filter, while 64 x 30 takes
    // triangle with dither.
    EXPECT_EQ(DefaultLevelFilter(64, 32, 1), DWORD(TX_FILTER_BOX));
    EXPECT_EQ(DefaultLevelFilter(64, 30, 1), TX_FILTER_TRIANGLE | TX_FILTER_DITHER);
}

TEST(ImageLevels, MakesTheCountAskedForAndReplacesOldLevels) {
    const std::unique_ptr<ImageFile> image = Counting(D3DFMT_A8R8G8B8, 37, 20, 1, 3);
    image->nextLevel = Counting(D3DFMT_A8R8G8B8, 2, 2, 1, 0); // replaced
    // A count of 0 asks for the full chain, and the extra 2 x 2 level set above is dropped.
    // Halving floors each extent and stops at 1, so a height of 2 becomes 1, then stays 1.
    ASSERT_EQ(MakeLevels(*image, 0, TX_DEFAULT), S_OK);
    const UINT sizes[][2] = {{37, 20}, {18, 10}, {9, 5}, {4, 2}, {2, 1}, {1, 1}};
    const ImageFile* level = image.get();
    for (const auto& size : sizes) {
        ASSERT_NE(level, nullptr);
        EXPECT_EQ(level->width, size[0]);
        EXPECT_EQ(level->height, size[1]);
        EXPECT_EQ(level->format, D3DFMT_A8R8G8B8);
        EXPECT_TRUE(level->ownsPixels);
        level = level->nextLevel.get();
    }
    EXPECT_EQ(level, nullptr);

    // Three levels: the image itself and two below it.
    ASSERT_EQ(MakeLevels(*image, 3, TX_FILTER_BOX), S_OK);
    EXPECT_NE(image->nextLevel->nextLevel, nullptr);
    EXPECT_EQ(image->nextLevel->nextLevel->nextLevel, nullptr);

    // 7 is more than the 6 levels a 37 x 20 chain can hold, and the message names that limit. Even
    // on this failure the old levels are gone, as the last check shows.
    EXPECT_EQ(MakeLevels(*image, 7, TX_FILTER_BOX), D3DERR_INVALIDCALL);
    EXPECT_NE(std::string(TxGetLastErrorString()).find("6 at most"), std::string::npos)
        << TxGetLastErrorString();
    EXPECT_EQ(image->nextLevel, nullptr);
}

TEST(ImageResample, RefusesEmptyExtentsAndCopiesThePalette) {
    const std::unique_ptr<ImageFile> image = Counting(D3DFMT_P8, 4, 4, 1, 0);
    PALETTEENTRY palette[256] = {};
    palette[1] = PALETTEENTRY{1, 2, 3, 4};
    image->palette = palette;
    ImageFile resampled;
    // A width of 0 is refused before any resampling.
    EXPECT_EQ(ResampleImage(*image, 0, 4, 1, TX_FILTER_POINT, &resampled), D3DERR_INVALIDCALL);
    // At the same size with no filter, the 16 indices are copied unchanged. The palette is copied
    // into memory the result owns, not shared with the caller's array.
    ASSERT_EQ(ResampleImage(*image, 4, 4, 1, TX_FILTER_NONE, &resampled), S_OK);
    EXPECT_EQ(Bytes(resampled.pixels, resampled.pixels + 16),
              Bytes(image->pixels, image->pixels + 16));
    ASSERT_NE(resampled.palette, nullptr);
    EXPECT_NE(resampled.palette, palette);
    EXPECT_TRUE(resampled.ownsPalette);
    EXPECT_EQ(std::memcmp(resampled.palette, palette, sizeof palette), 0);
}

} // namespace
