// The DDS writer: the header it writes, levels, faces and slices taken from
// each image's box, every format of the table loading back as it was saved,
// and lists that would not load back refused before anything is written.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dds_builder.h"
#include "imagefile/dds_format.h"
#include "imagefile/image_file.h"
#include "imagefile/image_formats.h"
#include "imagefile/tight_layout.h"
#include "errors/failure_words.h"
#include "support/test_support.h"
#include "tx/texture.h"

// The project's internals, used unqualified.
using namespace txlib;
using namespace txwin32;

using ddstest::Bytes;

namespace {

// Writes the list with WriteDds into a fresh file and returns its bytes.
HRESULT SaveToBytes(ImageFile& image, Bytes* bytes) {
    txtest::TempDir dir;
    const std::string path = dir.File("image.dds");
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        ADD_FAILURE() << "cannot create " << path;
        return E_NOTIMPL;
    }
    FileWriter out(file);
    const HRESULT hr = WriteDds(image, out);
    CloseHandle(file);
    *bytes = txtest::ReadFileBytes(path);
    return hr;
}

// Pixel buffers that outlive the images borrowing them.
using Buffers = std::vector<std::unique_ptr<Bytes>>;

// Makes `image` a tightly packed width x height x depth image of `format`
// whose bytes count up from `seed`.
void Describe(ImageFile& image, D3DFORMAT format, UINT width, UINT height, UINT depth, BYTE seed,
              Buffers& buffers) {
    const TightLayout layout = TightLayoutOf(format, width, height);
    buffers.push_back(
        std::make_unique<Bytes>(ddstest::Counting(size_t(layout.SlicePitch()) * depth, seed)));
    image.format = format;
    image.pixels = buffers.back()->data();
    image.width = width;
    image.height = height;
    image.depth = depth;
    image.rowPitch = UINT(layout.rowPitch);
    image.slicePitch = UINT(layout.SlicePitch());
    image.box = D3DBOX{0, 0, width, height, 0, depth};
}

// A list of `faces` faces, each a chain of `levels` levels halving from
// width x height x depth.
void BuildList(ImageFile& root, D3DFORMAT format, UINT faces, UINT levels, UINT width, UINT height,
               UINT depth, Buffers& buffers) {
    ImageFile* face = &root;
    for (UINT f = 0; f < faces; ++f) {
        if (f > 0) {
            face->nextFace = std::make_unique<ImageFile>();
            face = face->nextFace.get();
        }
        ImageFile* image = face;
        for (UINT i = 0; i < levels; ++i) {
            if (i > 0) {
                image->nextLevel = std::make_unique<ImageFile>();
                image = image->nextLevel.get();
            }
            Describe(*image, format, std::max(width >> i, 1u), std::max(height >> i, 1u),
                     std::max(depth >> i, 1u), BYTE(17 * f + 5 * i + 1), buffers);
        }
    }
}

Bytes ImageBytes(const ImageFile& image) {
    return Bytes(image.pixels, image.pixels + size_t(image.slicePitch) * image.depth);
}

TEST(DdsSave, HeaderOfAnImageWithoutLevels) {
    Buffers buffers;
    ImageFile image;
    Describe(image, D3DFMT_A8R8G8B8, 3, 2, 1, 9, buffers);
    Bytes saved;
    ASSERT_EQ(SaveToBytes(image, &saved), S_OK);

    ddstest::Dds expected;
    expected.width = 3;
    expected.height = 2;
    expected.pixelFormat = ddstest::WithMasks(0x41, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000);
    expected.caps = 0x1000 | 0x2; // texture, alpha
    expected.pixels = ImageBytes(image);
    EXPECT_EQ(saved, expected.Build());
}

TEST(DdsSave, HeaderOfACubeWithLevels) {
    Buffers buffers;
    ImageFile root;
    BuildList(root, D3DFMT_DXT1, 6, 3, 4, 4, 1, buffers);
    Bytes saved;
    ASSERT_EQ(SaveToBytes(root, &saved), S_OK);

    ddstest::Dds expected;
    expected.flags = 0x1007 | 0x20000; // with the level count
    expected.mipMapCount = 3;
    expected.pixelFormat = ddstest::WithFourCC(ddstest::FourCC('D', 'X', 'T', '1'));
    expected.caps = 0x1000 | 0x400008; // texture, mipmap, complex
    expected.caps2 = 0xFE00;
    for (const ImageFile* face = &root; face; face = face->nextFace.get())
        for (const ImageFile* level = face; level; level = level->nextLevel.get()) {
            const Bytes bytes = ImageBytes(*level);
            expected.pixels.insert(expected.pixels.end(), bytes.begin(), bytes.end());
        }
    EXPECT_EQ(saved.size(), 128u + 6 * 3 * 8);
    EXPECT_EQ(saved, expected.Build());
}

// The slices of a volume follow each other, each written from the image's
// box inside a larger buffer.
TEST(DdsSave, VolumeOfDepthFourWritesItsSlicesInOrder) {
    // A 4 x 3 x 6 buffer of 2-byte pixels; the image is the box (1, 1, 1) to
    // (3, 3, 5): 2 x 2 x 4.
    const Bytes buffer = ddstest::Counting(4 * 3 * 6 * 2);
    ImageFile image;
    image.format = D3DFMT_R5G6B5;
    image.pixels = buffer.data();
    image.rowPitch = 8;
    image.slicePitch = 24;
    image.box = D3DBOX{1, 1, 3, 3, 1, 5};
    image.width = image.height = 2;
    image.depth = 4;
    Bytes saved;
    ASSERT_EQ(SaveToBytes(image, &saved), S_OK);
    ASSERT_EQ(saved.size(), 128u + 2 * 2 * 4 * 2);
    const uint32_t flags = ddstest::U32At(saved, 8);
    EXPECT_EQ(flags & 0x800000u, 0x800000u);
    EXPECT_EQ(ddstest::U32At(saved, 24), 4u);         // dwDepth
    EXPECT_EQ(ddstest::U32At(saved, 112), 0x200000u); // volume
    Bytes expected;
    for (UINT z = 1; z < 5; ++z)
        for (UINT y = 1; y < 3; ++y)
            for (UINT x = 1; x < 3; ++x)
                for (UINT b = 0; b < 2; ++b)
                    expected.push_back(buffer[z * 24 + y * 8 + x * 2 + b]);
    EXPECT_EQ(Bytes(saved.begin() + 128, saved.end()), expected);

    ImageFile loaded;
    ASSERT_EQ(loaded.Load(saved.data(), UINT(saved.size()), nullptr, TRUE), S_OK);
    EXPECT_EQ(loaded.resourceType, D3DRTYPE_VOLUMETEXTURE);
    EXPECT_EQ(loaded.depth, 4u);
    EXPECT_EQ(ImageBytes(loaded), expected);
}

// DXT images are written by rows of blocks from the block of the box's
// corner; a box that ends inside blocks takes them whole.
TEST(DdsSave, DxtRowsOfBlocksFromTheBox) {
    // 12 x 12 pixels of DXT1: 3 x 3 blocks of 8 bytes, rows of 24 bytes.
    const Bytes buffer = ddstest::Counting(3 * 24);
    ImageFile image;
    image.format = D3DFMT_DXT1;
    image.pixels = buffer.data();
    image.rowPitch = 24;
    image.box = D3DBOX{4, 4, 9, 9, 0, 1};
    image.width = image.height = 5;
    image.depth = 1;
    Bytes saved;
    ASSERT_EQ(SaveToBytes(image, &saved), S_OK);
    Bytes expected;
    for (size_t row : {1, 2})
        expected.insert(expected.end(), buffer.begin() + row * 24 + 8,
                        buffer.begin() + row * 24 + 24);
    EXPECT_EQ(Bytes(saved.begin() + 128, saved.end()), expected);
    EXPECT_EQ(ddstest::U32At(saved, 12), 5u);
    EXPECT_EQ(ddstest::U32At(saved, 16), 5u);
}

// Every format of the table, as a chain of levels, a cube with levels and a
// volume with levels: saved and loaded back, the same list with the same
// bytes (and palette).
TEST(DdsSave, EveryTableRowLoadsBackAsTheSameList) {
    struct Shape {
        const char* name;
        UINT faces, levels, width, height, depth;
        D3DRESOURCETYPE type;
    };
    const Shape shapes[] = {
        {"Chain", 1, 4, 8, 5, 1, D3DRTYPE_TEXTURE},
        {"Cube", 6, 2, 4, 4, 1, D3DRTYPE_CUBETEXTURE},
        {"Volume", 1, 3, 6, 4, 4, D3DRTYPE_VOLUMETEXTURE},
    };
    const Bytes paletteBytes = ddstest::Counting(1024, 99);
    const auto* palette = reinterpret_cast<const PALETTEENTRY*>(paletteBytes.data());
    for (const DdsFormatRow& row : DdsFormatTable) {
        for (const Shape& shape : shapes) {
            SCOPED_TRACE(testing::Message() << "format " << row.format << ", " << shape.name);
            Buffers buffers;
            ImageFile root;
            BuildList(root, row.format, shape.faces, shape.levels, shape.width, shape.height,
                      shape.depth, buffers);
            const bool palettized = (row.pixelFormat.flags & 0x20) != 0;
            if (palettized) root.palette = palette;
            Bytes saved;
            // The rows read only (RXGB) are refused, in words that say so.
            if (!DdsWritten(row.format)) {
                EXPECT_EQ(SaveToBytes(root, &saved), E_NOTIMPL);
                EXPECT_NE(std::string(TxGetLastErrorString()).find("is read, not written"),
                          std::string::npos);
                continue;
            }
            ASSERT_EQ(SaveToBytes(root, &saved), S_OK);

            ImageFile loaded;
            ImageInfo info;
            ASSERT_EQ(loaded.Load(saved.data(), UINT(saved.size()), &info, TRUE), S_OK);
            EXPECT_EQ(info.ImageFileFormat, TX_IFF_DDS);
            EXPECT_EQ(info.ResourceType, shape.type);
            EXPECT_EQ(info.MipLevels, shape.levels);
            if (palettized) {
                ASSERT_NE(loaded.palette, nullptr);
                EXPECT_EQ(Bytes(reinterpret_cast<const BYTE*>(loaded.palette),
                                reinterpret_cast<const BYTE*>(loaded.palette) + 1024),
                          paletteBytes);
            } else {
                EXPECT_EQ(loaded.palette, nullptr);
            }
            const ImageFile* face = &root;
            const ImageFile* back = &loaded;
            UINT faces = 0;
            for (; face && back; face = face->nextFace.get(), back = back->nextFace.get()) {
                ++faces;
                const ImageFile* level = face;
                const ImageFile* backLevel = back;
                UINT levels = 0;
                for (; level && backLevel;
                     level = level->nextLevel.get(), backLevel = backLevel->nextLevel.get()) {
                    ++levels;
                    EXPECT_EQ(backLevel->format, row.format);
                    EXPECT_EQ(backLevel->width, level->width);
                    EXPECT_EQ(backLevel->height, level->height);
                    EXPECT_EQ(backLevel->depth, level->depth);
                    EXPECT_EQ(backLevel->rowPitch, level->rowPitch);
                    EXPECT_EQ(ImageBytes(*backLevel), ImageBytes(*level));
                }
                EXPECT_EQ(level, nullptr);
                EXPECT_EQ(backLevel, nullptr);
                EXPECT_EQ(levels, shape.levels);
            }
            EXPECT_EQ(faces, shape.faces);
            EXPECT_EQ(face, nullptr);
            EXPECT_EQ(back, nullptr);
        }
    }
}

// Lists that a file cannot hold, or that would load back otherwise, are
// refused before a byte is written.
TEST(DdsSave, ListsThatWouldNotLoadBackAreRefused) {
    struct Case {
        const char* name;
        std::function<void(ImageFile&, Buffers&)> build;
    };
    const Case cases[] = {
        {"FiveFaces",
         [](ImageFile& root, Buffers& b) { BuildList(root, D3DFMT_A8R8G8B8, 5, 1, 4, 4, 1, b); }},
        {"SevenFaces",
         [](ImageFile& root, Buffers& b) { BuildList(root, D3DFMT_A8R8G8B8, 7, 1, 4, 4, 1, b); }},
        {"FaceWithFewerLevels",
         [](ImageFile& root, Buffers& b) {
             BuildList(root, D3DFMT_A8R8G8B8, 6, 2, 4, 4, 1, b);
             root.nextFace->nextFace->nextLevel.reset();
         }},
        {"LevelOfAnotherFormat",
         [](ImageFile& root, Buffers& b) {
             BuildList(root, D3DFMT_A8R8G8B8, 1, 2, 4, 4, 1, b);
             root.nextLevel->format = D3DFMT_X8R8G8B8;
         }},
        {"LevelNotHalf",
         [](ImageFile& root, Buffers& b) {
             BuildList(root, D3DFMT_A8R8G8B8, 1, 2, 4, 4, 1, b);
             Describe(*root.nextLevel, D3DFMT_A8R8G8B8, 3, 2, 1, 0, b);
         }},
        {"LevelsBeyondAFullChain",
         [](ImageFile& root, Buffers& b) { BuildList(root, D3DFMT_A8R8G8B8, 1, 3, 2, 2, 1, b); }},
        {"LevelWithoutPixels",
         [](ImageFile& root, Buffers& b) {
             BuildList(root, D3DFMT_A8R8G8B8, 1, 2, 4, 4, 1, b);
             root.nextLevel->pixels = nullptr;
         }},
        {"FormatWithoutRow",
         [](ImageFile& root, Buffers& b) { BuildList(root, D3DFMT_D24S8, 1, 1, 4, 4, 1, b); }},
        // Six volumes: no texture is a cube of volumes, and the file would
        // be refused when read.
        {"CubeOfVolumes",
         [](ImageFile& root, Buffers& b) { BuildList(root, D3DFMT_A8R8G8B8, 6, 1, 4, 4, 2, b); }},
        {"CubeOfVolumesOfOneSlice",
         [](ImageFile& root, Buffers& b) {
             BuildList(root, D3DFMT_A8R8G8B8, 6, 1, 4, 4, 1, b);
             root.resourceType = D3DRTYPE_VOLUMETEXTURE;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Buffers buffers;
        ImageFile root;
        c.build(root, buffers);
        Bytes saved;
        txplatform::ClearFailure();
        EXPECT_EQ(SaveToBytes(root, &saved), E_FAIL);
        EXPECT_TRUE(saved.empty());
        EXPECT_NE(std::string(txplatform::FailureWords()).find("DDS: "), std::string::npos)
            << txplatform::FailureWords();
    }
}

} // namespace
