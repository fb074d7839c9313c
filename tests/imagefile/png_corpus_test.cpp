// The PNG reader on PngSuite: every valid file decodes to its reference
// once the reader's gamma correction is applied to the reference (which
// ignores gAMA), the format follows the colour type and depth, and every
// corrupt x* file is refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "imagefile/image_file.h"
#include "platform/pixel_layout.h"
#include "support/test_support.h"
#include "tx/texture.h"

// The project's internals, used unqualified.
using namespace txlib;
using namespace txwin32;

namespace {

// What the test reads of a PNG file's chunks itself, independently of
// libpng.
struct PngChunks {
    uint32_t width = 0, height = 0;
    int bitDepth = 0, colorType = 0;
    bool transparency = false;
    uint32_t gamma = 0; // gAMA, in 1/100000
    bool srgb = false;
};

uint32_t BigEndian32(const unsigned char* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

PngChunks ReadChunks(const std::vector<unsigned char>& file) {
    PngChunks c;
    for (size_t at = 8; at + 12 <= file.size();) {
        const uint32_t length = BigEndian32(&file[at]);
        const std::string type(file.begin() + at + 4, file.begin() + at + 8);
        const unsigned char* data = &file[at + 8];
        if (at + 12 + length > file.size()) break;
        if (type == "IHDR") {
            c.width = BigEndian32(data);
            c.height = BigEndian32(data + 4);
            c.bitDepth = data[8];
            c.colorType = data[9];
        } else if (type == "tRNS") {
            c.transparency = true;
        } else if (type == "gAMA") {
            c.gamma = BigEndian32(data);
        } else if (type == "sRGB") {
            c.srgb = true;
        } else if (type == "IDAT") {
            break; // the reader reads no chunk after the image data
        }
        at += 12 + length;
    }
    return c;
}

// The reader's gamma rule, stated here on its own terms: for a gAMA chunk
// without an sRGB chunk, a palette's colours go through
// trunc(255 (v/255)^(1/(g 2.2)) + 0.5) in double precision from the two
// gammas in single precision; samples go through libpng's correction, which
// rounds the exponent 1/(g 2.2) to five decimals and leaves the samples
// alone when g 2.2 is within 5% of 1.
class GammaRule {
public:
    explicit GammaRule(const PngChunks& c) : chunks_(c) {
        active_ = c.gamma > 0 && !c.srgb;
        const uint32_t product = uint32_t(std::floor(c.gamma * 2.2 + 0.5));
        samplesCorrected_ = active_ && (product < 95000 || product > 105000);
        exponent_ = std::floor(1e15 / (double(c.gamma) * 220000.0) + 0.5) * 1e-5;
    }

    unsigned Palette(unsigned v) const {
        if (!active_) return v;
        const double g = double(float(chunks_.gamma / 100000.0));
        return unsigned(255.0 * std::pow(v / 255.0, 1.0 / (g * double(2.2f))) + 0.5);
    }

    unsigned Sample(unsigned v, unsigned max) const {
        if (!samplesCorrected_ || (max == 255 && (v == 0 || v == 255))) return v;
        return unsigned(std::floor(max * std::pow(v / double(max), exponent_) + 0.5));
    }

private:
    PngChunks chunks_;
    bool active_ = false;
    bool samplesCorrected_ = false;
    double exponent_ = 1;
};

std::vector<unsigned> ReadJsonNumbers(const std::string& path) {
    std::ifstream in(path);
    std::vector<unsigned> values;
    char c;
    unsigned v = 0;
    bool inNumber = false;
    while (in.get(c)) {
        if (c >= '0' && c <= '9') {
            v = v * 10 + unsigned(c - '0');
            inNumber = true;
        } else if (inNumber) {
            values.push_back(v);
            v = 0;
            inNumber = false;
        }
    }
    return values;
}

// The decoded image as R, G, B, A per pixel, at the file's sample size.
bool DecodedSamples(const ImageFile& image, std::vector<unsigned>* out) {
    out->clear();
    for (UINT y = 0; y < image.height; ++y) {
        const BYTE* row = image.pixels + size_t(y) * image.rowPitch;
        for (UINT x = 0; x < image.width; ++x) {
            auto w = [&](size_t i) { return unsigned(row[2 * i]) | unsigned(row[2 * i + 1]) << 8; };
            unsigned r, g, b, a;
            switch (DWORD(image.format)) { // the 16-bit-channel formats are outside the enum
            case D3DFMT_P8: {
                const PALETTEENTRY& e = image.palette[row[x]];
                r = e.peRed, g = e.peGreen, b = e.peBlue, a = e.peFlags;
                break;
            }
            case D3DFMT_L8:
                r = g = b = row[x], a = 255;
                break;
            case D3DFMT_A8L8:
                r = g = b = row[2 * x], a = row[2 * x + 1];
                break;
            case D3DFMT_X8R8G8B8:
            case D3DFMT_A8R8G8B8:
                r = row[4 * x + 2], g = row[4 * x + 1], b = row[4 * x];
                a = image.format == D3DFMT_A8R8G8B8 ? row[4 * x + 3] : 255;
                break;
            case TXFMT_L16:
                r = g = b = w(x), a = 65535;
                break;
            case TXFMT_A16L16:
                r = g = b = w(2 * x), a = w(2 * x + 1);
                break;
            case TXFMT_R16G16B16:
                r = w(3 * x + 2), g = w(3 * x + 1), b = w(3 * x), a = 65535;
                break;
            case TXFMT_A16R16G16B16:
                r = w(4 * x + 2), g = w(4 * x + 1), b = w(4 * x), a = w(4 * x + 3);
                break;
            default:
                return false;
            }
            out->insert(out->end(), {r, g, b, a});
        }
    }
    return true;
}

// The format of each colour type and depth, with or without a tRNS chunk.
D3DFORMAT ExpectedFormat(const PngChunks& c) {
    const bool wide = c.bitDepth == 16;
    switch (c.colorType) {
    case 0:
        return c.transparency ? (wide ? TXFMT_A16L16 : D3DFMT_A8L8)
                              : (wide ? TXFMT_L16 : D3DFMT_L8);
    case 2:
        return c.transparency ? (wide ? TXFMT_A16R16G16B16 : D3DFMT_A8R8G8B8)
                              : (wide ? TXFMT_R16G16B16 : D3DFMT_X8R8G8B8);
    case 3:
        return D3DFMT_P8;
    case 4:
        return wide ? TXFMT_A16L16 : D3DFMT_A8L8;
    default:
        return wide ? TXFMT_A16R16G16B16 : D3DFMT_A8R8G8B8;
    }
}

class PngSuite : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = txtest::CorpusPath("png/pngsuite");
        if (dir_.empty()) GTEST_SKIP() << "PngSuite absent";
        for (const auto& entry : std::filesystem::directory_iterator(dir_))
            if (entry.path().extension() == ".png" && entry.path().stem() != "PngSuite")
                names_.push_back(entry.path().stem().string());
        std::sort(names_.begin(), names_.end());
        ASSERT_FALSE(names_.empty());
    }
    static bool Corrupt(const std::string& name) { return name[0] == 'x'; }

    std::string dir_;
    std::vector<std::string> names_;
};

// Without pixels only the chunks before the image data are read: a file
// whose damage lies in the image data is described then, and refused when
// its pixels are asked for.
TEST_F(PngSuite, CorruptFilesAreRefused) {
    const std::string damagedImageData = "xcsn0g01";
    int refused = 0;
    for (const std::string& name : names_) {
        if (!Corrupt(name)) continue;
        SCOPED_TRACE(name);
        const std::vector<unsigned char> bytes = txtest::ReadFileBytes(dir_ + "/" + name + ".png");
        for (BOOL loadPixels : {TRUE, FALSE}) {
            ImageFile image;
            const bool described = !loadPixels && name == damagedImageData;
            EXPECT_EQ(image.Load(bytes.data(), UINT(bytes.size()), nullptr, loadPixels),
                      described ? S_OK : TXERR_INVALIDDATA);
        }
        ++refused;
    }
    EXPECT_EQ(refused, 14);
}

// Every valid file matches: gamma-corrected where it has a gAMA chunk (all
// but f*, z*, exif2c08 and tm3n3p02), 16-bit samples kept whole.
TEST_F(PngSuite, ValidFilesMatchTheirReferencesAndTheFormatFollowsTheColorType) {
    const std::string references = txtest::CorpusPath("png/reference-json");
    ASSERT_FALSE(references.empty());
    int matched = 0;
    for (const std::string& name : names_) {
        if (Corrupt(name)) continue;
        SCOPED_TRACE(name);
        const std::vector<unsigned char> bytes = txtest::ReadFileBytes(dir_ + "/" + name + ".png");
        const PngChunks chunks = ReadChunks(bytes);
        ImageFile image;
        ImageInfo info;
        ASSERT_EQ(image.Load(bytes.data(), UINT(bytes.size()), &info, TRUE), S_OK);
        EXPECT_EQ(info.ImageFileFormat, TX_IFF_PNG);
        EXPECT_EQ(image.format, ExpectedFormat(chunks));
        EXPECT_EQ(info.Format, TxMapToStandardFormat(ExpectedFormat(chunks)));
        EXPECT_EQ(info.Width, chunks.width);
        EXPECT_EQ(info.Height, chunks.height);

        std::vector<unsigned> decoded;
        ASSERT_TRUE(DecodedSamples(image, &decoded));
        std::vector<unsigned> expected = ReadJsonNumbers(references + "/" + name + ".json");
        ASSERT_EQ(expected.size(), decoded.size());
        const GammaRule gamma(chunks);
        const unsigned max = chunks.bitDepth == 16 ? 65535 : 255;
        for (size_t i = 0; i < expected.size(); ++i)
            if (i % 4 != 3)
                expected[i] = chunks.colorType == 3 ? gamma.Palette(expected[i])
                                                    : gamma.Sample(expected[i], max);
        size_t first = 0;
        while (first < expected.size() && expected[first] == decoded[first])
            ++first;
        const bool same = first == expected.size();
        EXPECT_TRUE(same) << "sample " << first << " (pixel " << first / 4 << ", channel "
                          << first % 4 << ") is " << decoded[first] << ", reference "
                          << expected[first];
        matched += same;
    }
    EXPECT_EQ(matched, 161); // 175 test images, 14 of them corrupt
}

} // namespace
