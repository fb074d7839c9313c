// The TGA reader on the corpus: every file it supports matches its reference
// exactly in the file's own precision, the files it refuses are those
// listed, and the files without references show what their sources expect.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <list>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "decoded_picture.h"
#include "imagefile/image_file.h"
#include "support/png_reference.h"
#include "support/test_support.h"
#include "tx/texture.h"

// The project's internals, used unqualified.
using namespace txlib;
using namespace txwin32;

namespace {

using Bytes = std::vector<unsigned char>;

struct Reference {
    std::string picture; // relative to tga/
    // 5 for files of 16-bit pixels or colour-map entries: compared in the
    // 5 bits a channel has there.
    unsigned colorBits;
    // The reference has no alpha, but the file's 16-bit values have their
    // top bit clear in some pixels, which this reader (taking 16 bits as
    // A1R5G5B5 whatever the descriptor's alpha-bit count) makes
    // transparent. Colour is compared alone.
    bool alphaDiffers;
};

const std::map<std::string, Reference> kReferences = {
    {"image-rs/b5-attrib.tga", {"image-rs/b5-attrib.tga.png", 5, true}},
    {"image-rs/b5-cmap.tga", {"image-rs/b5-cmap.tga.png", 5, false}},
    {"image-rs/b5-noattrib.tga", {"image-rs/b5-noattrib.tga.png", 5, true}},
    {"image-rs/b5-unused-cmap.tga", {"image-rs/b5-unused-cmap.tga.png", 5, true}},
    {"image-rs/bottom_left.tga", {"image-rs/bottom_left.tga.png", 8, false}},
    {"image-rs/bottom_right.tga", {"image-rs/bottom_right.tga.png", 8, false}},
    {"image-rs/cmap_offset.tga", {"image-rs/cmap_offset.tga.png", 8, false}},
    {"image-rs/top_left.tga", {"image-rs/top_left.tga.png", 8, false}},
    {"image-rs/top_right.tga", {"image-rs/top_right.tga.png", 8, false}},
    {"pillow/200x32_p_bl_raw_origin.tga", {"pillow/common/200x32_p.png", 8, false}},
    {"pillow/cross_scan_line.tga", {"pillow/cross_scan_line.png", 8, false}},
    {"pillow/p_16.tga", {"pillow/p_16.png", 5, true}},
    {"truevision/CBW8.TGA", {"truevision/reference/cbw8.tga.png", 8, false}},
    {"truevision/CTC24.TGA", {"truevision/reference/ctc24.tga.png", 8, false}},
    {"truevision/CTC32.TGA", {"truevision/reference/utc32.tga.png", 8, false}},
    {"truevision/UBW8.TGA", {"truevision/reference/ubw8.tga.png", 8, false}},
    {"truevision/UTC24.TGA", {"truevision/reference/utc24.tga.png", 8, false}},
    {"truevision/UTC32.TGA", {"truevision/reference/utc32.tga.png", 8, false}},
};

// Files the reader refuses, and why.
const std::map<std::string, std::string> kRefused = {
    {"pillow/la.tga", "grey of 16 bits (grey and alpha)"},
    {"pillow/common/200x32_la_bl_raw.tga", "grey of 16 bits (grey and alpha)"},
    {"pillow/common/200x32_la_bl_rle.tga", "grey of 16 bits (grey and alpha)"},
    {"pillow/common/200x32_la_tl_raw.tga", "grey of 16 bits (grey and alpha)"},
    {"pillow/common/200x32_la_tl_rle.tga", "grey of 16 bits (grey and alpha)"},
    {"pillow/p_8.tga", "header only: the colour map and pixels are missing"},
    {"pillow/cross_scan_line_truncated.tga", "run-length data end inside a packet"},
};

class TgaCorpus : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = txtest::CorpusPath("tga");
        if (dir_.empty()) GTEST_SKIP() << "TGA corpus absent";
    }

    // Loads a corpus file (relative to tga/), with its pixels. The file's
    // bytes live as long as the test: an image may borrow them.
    void Load(const std::string& file, ImageFile* image, HRESULT expected = S_OK) {
        files_.push_back(txtest::ReadFileBytes(dir_ + "/" + file));
        const Bytes& bytes = files_.back();
        ASSERT_FALSE(bytes.empty()) << file;
        ImageInfo info = {};
        ASSERT_EQ(image->Load(bytes.data(), UINT(bytes.size()), &info, TRUE), expected) << file;
        if (expected == S_OK) {
            EXPECT_EQ(info.ImageFileFormat, TX_IFF_TGA) << file;
        }
    }

    std::string dir_;
    std::list<Bytes> files_;
};

TEST_F(TgaCorpus, FilesLoadOrAreRefusedAsListed) {
    std::set<std::string> seen;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir_)) {
        std::string ext = entry.path().extension().string();
        std::transform(ext.begin(), ext.end(), ext.begin(), ::tolower);
        if (ext != ".tga") continue;
        const std::string file = std::filesystem::relative(entry.path(), dir_).string();
        seen.insert(file);
        ImageFile image;
        Load(file, &image, kRefused.count(file) ? TXERR_INVALIDDATA : S_OK);
    }
    for (const auto& refused : kRefused)
        EXPECT_TRUE(seen.count(refused.first)) << refused.first;
    EXPECT_EQ(seen.size(), 54u);
}

TEST_F(TgaCorpus, FilesMatchTheirReferences) {
    std::map<std::string, Reference> references = kReferences;
    // Pillow's common files: every origin and coding of a mode shares one
    // picture (grey-and-alpha ones are refused).
    for (const char* picture : {"1x1_l", "200x32_l", "200x32_p", "200x32_rgb", "200x32_rgba"})
        for (const char* variant : {"bl_raw", "bl_rle", "tl_raw", "tl_rle"})
            references[std::string("pillow/common/") + picture + "_" + variant + ".tga"] = {
                std::string("pillow/common/") + picture + ".png", 8, false};
    for (const auto& [file, reference] : references) {
        SCOPED_TRACE(file);
        ImageFile image;
        Load(file, &image);
        txtest::RgbaImage decoded, picture;
        ASSERT_TRUE(imagetest::ToRgba(image, &decoded));
        std::string error;
        ASSERT_TRUE(txtest::ReadPngReference(dir_ + "/" + reference.picture, &picture, &error))
            << error;
        imagetest::Closeness closeness;
        closeness.colorBits = reference.colorBits;
        closeness.alpha = !reference.alphaDiffers;
        std::string difference;
        EXPECT_TRUE(imagetest::SamePicture(decoded, picture, &difference, closeness)) << difference;
        if (reference.alphaDiffers) {
            closeness.alpha = true;
            EXPECT_FALSE(imagetest::SamePicture(decoded, picture, &difference, closeness));
        }
    }
}

// Files without a reference picture: what their sources say of them.
TEST_F(TgaCorpus, FilesWithoutReferences) {
    // 16 bits with an attribute bit: 0x541F and 0x83EA.
    ImageFile rgba16;
    Load("pillow/rgba16.tga", &rgba16);
    EXPECT_EQ(rgba16.format, D3DFMT_A1R5G5B5);
    EXPECT_EQ(Bytes(rgba16.pixels, rgba16.pixels + 4), (Bytes{0x1F, 0x54, 0xEA, 0x83}));

    // Right-to-left origins: the pixel at (90, 90) is black, then green.
    for (const auto& [file, color] :
         std::map<std::string, DWORD>{{"pillow/rgb32rle_top_right.tga", 0x000000},
                                      {"pillow/rgb32rle_bottom_right.tga", 0x00FF00}}) {
        SCOPED_TRACE(file);
        ImageFile image;
        Load(file, &image);
        DWORD pixel;
        std::memcpy(&pixel, image.pixels + 90 * image.rowPitch + 90 * 4, 4);
        EXPECT_EQ(pixel & 0xFFFFFF, color);
    }

    // Run-length and raw versions of the same Truevision pictures.
    for (const char* kind : {"CM8", "TC16", "TC32"}) {
        SCOPED_TRACE(kind);
        ImageFile packed, raw;
        Load(std::string("truevision/C") + kind + ".TGA", &packed);
        Load(std::string("truevision/U") + kind + ".TGA", &raw);
        ASSERT_EQ(packed.format, raw.format);
        ASSERT_EQ(packed.rowPitch * packed.height, raw.rowPitch * raw.height);
        EXPECT_EQ(std::memcmp(packed.pixels, raw.pixels, packed.rowPitch * packed.height), 0);
    }

    ImageFile withId;
    Load("pillow/tga_id_field.tga", &withId);
    EXPECT_EQ(withId.format, D3DFMT_R8G8B8);
}

} // namespace
