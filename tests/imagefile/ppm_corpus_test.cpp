// The PPM reader on the corpus: both variants of the same picture match its
// reference exactly, the bitmaps and greymaps are refused, and the pixmap
// that was the source of a JPEG test image is within its few levels of the
// JPEG reader's decoding.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "decoded_picture.h"
#include "imagefile/image_file.h"
#include "mathlib/processor.h"
#include "support/png_reference.h"
#include "support/test_support.h"
#include "texture/texture.h"

// The project's internals, used unqualified.
using namespace txlib;
using namespace txwin32;

namespace {

// Every file of ppm/ (hopper.png aside, a PNG reference) and what Load
// answers.
const std::map<std::string, HRESULT> kAnswers = {
    {"pillow/hopper_8bit.ppm", S_OK},
    {"pillow/hopper_8bit_plain.ppm", S_OK},
    {"pillow/hopper.ppm", S_OK},
    {"pillow/hopper.pnm", S_OK},
    {"libjpeg-turbo/testorig.ppm", S_OK},
    {"pillow/negative_size.ppm", TXERR_INVALIDDATA},
    {"pillow/hopper_8bit.pgm", TXERR_INVALIDDATA},       // P5
    {"pillow/hopper_8bit_plain.pgm", TXERR_INVALIDDATA}, // P2
    {"pillow/hopper_16bit.pgm", TXERR_INVALIDDATA},
    {"pillow/hopper_16bit_plain.pgm", TXERR_INVALIDDATA},
    {"pillow/16_bit_binary.pgm", TXERR_INVALIDDATA},
    {"libjpeg-turbo/monkey16.pgm", TXERR_INVALIDDATA},
    {"pillow/hopper_1bit.pbm", TXERR_INVALIDDATA},       // P4
    {"pillow/hopper_1bit_plain.pbm", TXERR_INVALIDDATA}, // P1
};

class PpmCorpus : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = txtest::CorpusPath("ppm");
        if (dir_.empty()) GTEST_SKIP() << "PPM corpus absent";
    }
    std::string dir_;
};

TEST_F(PpmCorpus, FilesLoadOrAreRefused) {
    for (const auto& [file, answer] : kAnswers) {
        SCOPED_TRACE(file);
        const std::vector<unsigned char> bytes = txtest::ReadFileBytes(dir_ + "/" + file);
        ASSERT_FALSE(bytes.empty());
        ImageFile image;
        ImageInfo info = {};
        EXPECT_EQ(image.Load(bytes.data(), UINT(bytes.size()), &info, TRUE), answer);
        if (answer == S_OK) {
            EXPECT_EQ(info.ImageFileFormat, TX_IFF_PPM);
            EXPECT_EQ(image.format, D3DFMT_X8R8G8B8);
        }
    }
}

TEST_F(PpmCorpus, BothVariantsMatchTheReference) {
    txtest::RgbaImage reference;
    std::string error;
    ASSERT_TRUE(txtest::ReadPngReference(dir_ + "/pillow/hopper.png", &reference, &error)) << error;
    for (const char* file : {"pillow/hopper_8bit.ppm", "pillow/hopper_8bit_plain.ppm"}) {
        SCOPED_TRACE(file);
        const std::vector<unsigned char> bytes = txtest::ReadFileBytes(dir_ + "/" + file);
        ImageFile image;
        ASSERT_EQ(image.Load(bytes.data(), UINT(bytes.size()), nullptr, TRUE), S_OK);
        txtest::RgbaImage decoded;
        ASSERT_TRUE(imagetest::ToRgba(image, &decoded));
        std::string difference;
        EXPECT_TRUE(imagetest::SamePicture(decoded, reference, &difference)) << difference;
    }
}

// The corpus says testorig.ppm, the source of libjpeg-turbo's testorig.jpg,
// differs from that file's decoding by up to 3 levels.
TEST_F(PpmCorpus, TheSourceOfAJpegIsCloseToItsDecoding) {
    const std::string jpegPath = txtest::CorpusPath("jpeg/libjpeg-turbo/testorig.jpg");
    if (jpegPath.empty()) GTEST_SKIP() << "JPEG corpus absent";
    // Up to 3 with libjpeg's accurate transform, which the reader asks for
    // wherever MMX may be used (every x86-64 processor).
    if (!TxIsMMXProcessor()) GTEST_SKIP() << "the processor presented has no MMX";
    const std::vector<unsigned char> ppm =
        txtest::ReadFileBytes(dir_ + "/libjpeg-turbo/testorig.ppm");
    const std::vector<unsigned char> jpeg = txtest::ReadFileBytes(jpegPath);
    ImageFile source, compressed;
    ASSERT_EQ(source.Load(ppm.data(), UINT(ppm.size()), nullptr, TRUE), S_OK);
    ASSERT_EQ(compressed.Load(jpeg.data(), UINT(jpeg.size()), nullptr, TRUE), S_OK);
    txtest::RgbaImage a, b;
    ASSERT_TRUE(imagetest::ToRgba(source, &a));
    ASSERT_TRUE(imagetest::ToRgba(compressed, &b));
    imagetest::Closeness closeness;
    closeness.tolerance = 3;
    std::string difference;
    EXPECT_TRUE(imagetest::SamePicture(b, a, &difference, closeness)) << difference;
}

} // namespace
