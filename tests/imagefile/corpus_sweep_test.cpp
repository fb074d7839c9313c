// Every file of the corpus folders of the readers, good or bad, loads or is
// refused, with and without pixels, from a buffer of exactly its length: under
// the sanitizers this shows that no reader reads outside the data, and that a
// loaded image's rows all lie in memory it may read.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "imagefile/image_file.h"
#include "support/test_support.h"
#include "tx/texture.h"

// The project's internals, used unqualified.
using namespace txlib;
using namespace txwin32;

namespace {

// Reads every byte of every row, so that a row beyond the image's memory
// shows.
unsigned Checksum(const ImageFile& image) {
    unsigned sum = 0;
    for (UINT y = 0; y < image.height; ++y)
        for (UINT x = 0; x < image.rowPitch; ++x)
            sum += image.pixels[size_t(y) * image.rowPitch + x];
    return sum;
}

TEST(ReaderCorpus, EveryFileLoadsOrIsRefusedWithinItsData) {
    int files = 0;
    for (const char* folder : {"png", "jpeg", "tga", "ppm"}) {
        const std::string dir = txtest::CorpusPath(folder);
        if (dir.empty()) GTEST_SKIP() << "corpus absent";
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
            if (!entry.is_regular_file()) continue;
            const std::string path = entry.path().string();
            SCOPED_TRACE(path);
            const std::vector<unsigned char> bytes = txtest::ReadFileBytes(path);
            for (BOOL loadPixels : {TRUE, FALSE}) {
                ImageFile image;
                const HRESULT hr =
                    image.Load(bytes.data(), UINT(bytes.size()), nullptr, loadPixels);
                ASSERT_TRUE(hr == S_OK || hr == TXERR_INVALIDDATA) << std::hex << hr;
                if (hr == S_OK && loadPixels) {
                    ASSERT_NE(image.pixels, nullptr);
                    volatile unsigned sum = Checksum(image);
                    (void)sum;
                }
            }
            ++files;
        }
    }
    EXPECT_GT(files, 600);
}

} // namespace
