// The JPEG reader on the corpus: files with references decode within the
// corpus's tolerance, CMYK, YCCK and arithmetic-coded files are refused, and
// a truncated file decodes what it holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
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

// References come from other libjpeg-based decoders, whose rounding differs
// by up to 3 levels.
constexpr int kTolerance = 3;

// Files the reader refuses, and why.
const std::map<std::string, std::string> kRefused = {
    {"jpeg-decoder/mozilla/jpg-cmyk-1.jpg", "four components (Adobe CMYK)"},
    {"jpeg-decoder/mozilla/jpg-cmyk-2.jpg", "four components (Adobe CMYK)"},
    {"pillow/pil_sample_cmyk.jpg", "four components (Adobe YCCK)"},
    {"libjpeg-turbo/testimgari.jpg", "arithmetic coding"},
};

// Files that another reader takes, because detection goes by content.
const std::map<std::string, TxImageFileFormat> kOtherFormats = {
    {"jpeg-decoder/mozilla/jpg-size-6x6.jpg", TX_IFF_PNG},
};

std::vector<std::string> JpegFiles(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir))
        if (entry.path().extension() == ".jpg")
            names.push_back(std::filesystem::relative(entry.path(), dir).string());
    std::sort(names.begin(), names.end());
    return names;
}

class JpegCorpus : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = txtest::CorpusPath("jpeg");
        if (dir_.empty()) GTEST_SKIP() << "JPEG corpus absent";
        names_ = JpegFiles(dir_);
        ASSERT_FALSE(names_.empty());
    }
    std::string dir_;
    std::vector<std::string> names_;
};

TEST_F(JpegCorpus, FilesLoadOrAreRefusedAsListed) {
    size_t refused = 0;
    for (const std::string& name : names_) {
        SCOPED_TRACE(name);
        const std::vector<unsigned char> bytes = txtest::ReadFileBytes(dir_ + "/" + name);
        for (BOOL loadPixels : {TRUE, FALSE}) {
            ImageFile image;
            ImageInfo info = {};
            const HRESULT hr = image.Load(bytes.data(), UINT(bytes.size()), &info, loadPixels);
            if (kRefused.count(name)) {
                EXPECT_EQ(hr, TXERR_INVALIDDATA);
                continue;
            }
            ASSERT_EQ(hr, S_OK);
            const auto other = kOtherFormats.find(name);
            EXPECT_EQ(info.ImageFileFormat,
                      other != kOtherFormats.end() ? other->second : TX_IFF_JPG);
            EXPECT_EQ(image.pixels != nullptr, loadPixels != FALSE);
        }
        refused += kRefused.count(name);
    }
    EXPECT_EQ(refused, kRefused.size());
}

TEST_F(JpegCorpus, FilesWithReferencesMatchThemWithinTheTolerance) {
    // The references hold libjpeg's accurate transform, which the reader asks
    // for wherever MMX may be used (every x86-64 processor).
    if (!TxIsMMXProcessor()) GTEST_SKIP() << "the processor presented has no MMX";
    int compared = 0;
    for (const std::string& name : names_) {
        std::string referencePath = dir_ + "/" + name;
        referencePath.replace(referencePath.size() - 4, 4, ".png");
        if (!std::filesystem::exists(referencePath) || kRefused.count(name)) continue;
        SCOPED_TRACE(name);
        const std::vector<unsigned char> bytes = txtest::ReadFileBytes(dir_ + "/" + name);
        ImageFile image;
        ASSERT_EQ(image.Load(bytes.data(), UINT(bytes.size()), nullptr, TRUE), S_OK);
        txtest::RgbaImage decoded, reference;
        ASSERT_TRUE(imagetest::ToRgba(image, &decoded));
        std::string error;
        ASSERT_TRUE(txtest::ReadPngReference(referencePath, &reference, &error)) << error;
        std::string difference;
        imagetest::Closeness closeness;
        closeness.tolerance = kTolerance;
        EXPECT_TRUE(imagetest::SamePicture(decoded, reference, &difference, closeness))
            << difference;
        ++compared;
    }
    EXPECT_EQ(compared, 32); // 34 references, two of them of CMYK files
}

// A progressive file cut short decodes what its scans hold.
TEST_F(JpegCorpus, TruncatedFileDecodesWhatItHolds) {
    const std::vector<unsigned char> bytes =
        txtest::ReadFileBytes(dir_ + "/pillow/truncated_jpeg.jpg");
    ASSERT_FALSE(bytes.empty());
    ImageFile image;
    ASSERT_EQ(image.Load(bytes.data(), UINT(bytes.size()), nullptr, TRUE), S_OK);
    EXPECT_EQ(image.fileFormat, TX_IFF_JPG);
    EXPECT_EQ(image.format, D3DFMT_X8R8G8B8);
    EXPECT_GT(image.width, 0u);
}

} // namespace
