// The bitmap reader on the third-party BMP conformance suite: good files
// decode to their references, and no file, good or bad, makes the reader
// crash or read outside the data.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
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

// Files that the reader refuses, and why. Every other file loads; among them
// b/badrle*.bmp, whose runs and deltas leave the image and are clipped to it.
const std::map<std::string, std::string> kRefused = {
    {"g/pal8os2.bmp", "12-byte OS/2 header"},
    {"g/rgb32bf.bmp", "mask layout without a Direct3D format"},
    {"q/pal1huffmsb.bmp", "OS/2 Huffman compression"},
    {"q/pal2.bmp", "2-bit indices"},
    {"q/pal2color.bmp", "2-bit indices"},
    {"q/pal8os2-hs.bmp", "12-byte OS/2 header"},
    {"q/pal8os2-sz.bmp", "12-byte OS/2 header"},
    {"q/pal8os2sp.bmp", "12-byte OS/2 header"},
    {"q/pal8os2v2-16.bmp", "16-byte OS/2 header"},
    {"q/rgb16-231.bmp", "mask layout without a Direct3D format"},
    {"q/rgb16-3103.bmp", "mask layout without a Direct3D format"},
    {"q/rgb24jpeg.bmp", "embedded JPEG"},
    {"q/rgb24png.bmp", "embedded PNG"},
    {"q/rgb24rle24.bmp", "OS/2 24-bit run-length compression"},
    {"q/rgb32-111110.bmp", "mask layout without a Direct3D format"},
    {"q/rgb32-7187.bmp", "mask layout without a Direct3D format"},
    {"q/rgb32-xbgr.bmp", "mask layout without a Direct3D format"},
    {"q/rgb32h52.bmp", "mask layout without a Direct3D format"},
    {"q/rgba16-1924.bmp", "mask layout without a Direct3D format"},
    {"q/rgba32-1010102.bmp", "mask layout without a Direct3D format"},
    {"q/rgba32-2.bmp", "mask layout without a Direct3D format"},
    {"q/rgba32-61754.bmp", "mask layout without a Direct3D format"},
    {"q/rgba32-81284.bmp", "mask layout without a Direct3D format"},
    {"q/rgba32abf.bmp", "compression 6 (alpha bit fields)"},
    {"q/rgba32h56.bmp", "mask layout without a Direct3D format"},
    {"q/rgba64.bmp", "64 bits per pixel"},
    {"x/ba-bm.bmp", "OS/2 bitmap array"},
    {"b/badbitcount.bmp", "bit count 30000"},
    {"b/badfilesize.bmp", "file size field beyond the data"},
    {"b/badpalettesize.bmp", "colour table beyond the data"},
    {"b/badplanes.bmp", "planes other than 1"},
    {"b/badwidth.bmp", "negative width"},
    {"b/reallybig.bmp", "rows beyond the data"},
    {"b/rgb16-880.bmp", "mask layout without a Direct3D format"},
    {"b/rletopdown.bmp", "top-down run-length data"},
    {"b/shortfile.bmp", "file size field beyond the data"},
};

// Questionable files that load but differ from their references, and why.
const std::map<std::string, std::string> kDiffering = {
    {"q/pal8offs.bmp", "a gap before the pixels, which the unused bfOffBits points past"},
    {"q/rgb24prof2.bmp", "the reference is colour-managed through the embedded profile"},
};

struct CorpusEntry {
    std::string file;
    std::vector<std::string> references; // empty for invalid files
};

std::vector<CorpusEntry> ReadReferenceTable(const std::string& dir) {
    std::vector<CorpusEntry> entries;
    std::ifstream in(dir + "/bmp/references.tsv");
    std::string line;
    std::getline(in, line); // column titles
    while (std::getline(in, line)) {
        const size_t tab = line.find('\t');
        if (tab == std::string::npos) continue;
        CorpusEntry entry{line.substr(0, tab), {}};
        std::istringstream alternatives(line.substr(tab + 1));
        std::string name;
        while (alternatives >> name)
            if (name != "|" && name != "-") entry.references.push_back(name);
        entries.push_back(entry);
    }
    return entries;
}

class BmpCorpus : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = txtest::CorpusDir();
        if (dir_.empty() || txtest::CorpusPath("bmp/references.tsv").empty())
            GTEST_SKIP() << "BMP corpus absent";
        entries_ = ReadReferenceTable(dir_);
        ASSERT_FALSE(entries_.empty());
    }

    std::string dir_;
    std::vector<CorpusEntry> entries_;
};

// Every file loads or is refused as listed, with the data copied to a buffer
// of its exact length so that a read past the end is caught.
TEST_F(BmpCorpus, EveryFileLoadsOrIsRefusedAsListed) {
    std::set<std::string> seen;
    for (const CorpusEntry& entry : entries_) {
        SCOPED_TRACE(entry.file);
        const std::vector<unsigned char> bytes = txtest::ReadFileBytes(dir_ + "/bmp/" + entry.file);
        ASSERT_FALSE(bytes.empty());
        seen.insert(entry.file);
        for (BOOL loadPixels : {FALSE, TRUE}) {
            ImageFile image;
            const HRESULT hr = image.Load(bytes.data(), UINT(bytes.size()), nullptr, loadPixels);
            if (kRefused.count(entry.file)) {
                EXPECT_EQ(hr, TXERR_INVALIDDATA);
            } else {
                ASSERT_EQ(hr, S_OK);
                EXPECT_GT(image.width, 0u);
                EXPECT_GT(image.height, 0u);
                EXPECT_EQ(image.pixels != nullptr, loadPixels != FALSE);
            }
        }
    }
    for (const auto& refused : kRefused)
        EXPECT_TRUE(seen.count(refused.first)) << refused.first;
}

// Every good file that the reader supports decodes to its reference, and so
// does every questionable file it loads, but for the listed ones.
TEST_F(BmpCorpus, LoadedFilesMatchTheirReferences) {
    int compared = 0;
    for (const CorpusEntry& entry : entries_) {
        const bool good = entry.file.rfind("g/", 0) == 0;
        const bool questionable = entry.file.rfind("q/", 0) == 0;
        if (!(good || questionable) || kRefused.count(entry.file) || kDiffering.count(entry.file))
            continue;
        SCOPED_TRACE(entry.file);
        const std::vector<unsigned char> bytes = txtest::ReadFileBytes(dir_ + "/bmp/" + entry.file);
        ImageFile image;
        ASSERT_EQ(image.Load(bytes.data(), UINT(bytes.size()), nullptr, TRUE), S_OK);
        txtest::RgbaImage decoded;
        ASSERT_TRUE(imagetest::ToRgba(image, &decoded)) << "format " << image.format;
        std::string differences;
        bool matched = false;
        for (const std::string& name : entry.references) {
            txtest::RgbaImage reference;
            std::string error;
            ASSERT_TRUE(txtest::ReadPngReference(dir_ + "/bmp/html/" + name, &reference, &error))
                << error;
            std::string difference;
            if (imagetest::SamePicture(decoded, reference, &difference)) {
                matched = true;
                break;
            }
            differences += name + ": " + difference + "; ";
        }
        EXPECT_TRUE(matched) << differences;
        ++compared;
    }
    EXPECT_GT(compared, 0);
}

} // namespace
