// The DDS reader on the third-party corpus: every file loads or is refused
// for the listed reason, every level and face of what loads is read whole
// (the sanitized build shows that nothing is read outside the data), and
// files with references decode to them within the corpus's tolerances.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "blit/blitter.h"
#include "imagefile/dds_file.h"
#include "imagefile/image_file.h"
#include "support/png_reference.h"
#include "support/test_support.h"
#include "tx/texture.h"

// The project's internals, used unqualified.
using namespace txlib;
using namespace txwin32;

namespace {

namespace fs = std::filesystem;

// Files the reader refuses, and the reason it gives: the broken ones alone.
// Every other file loads; among them, some that load as what their headers
// say although their writers meant something else:
// - oiio/dds_bc3ycocg.dds: DXT5 blocks of YCoCg colours, which the header
//   does not say;
// - oiio/dds_bc3nm.dds: DXT5 with the normal-map flag, read as stored;
// - grit/all_dds.A2R10G10B10.dds: masks with red in the high bits, which
//   the table reads as A2B10G10R10 (so red and blue change places);
// - gli/kueken7_a8_unorm.dds and two others carry a FourCC that their flags
//   do not call for (ignored).
const std::map<std::string, std::string> kRefused = {
    {"oiio/broken/dds_8bytes.dds", "DDS file shorter than its header"},
    {"oiio/broken/dds_bc3_just_header.dds", "DDS pixel data shorter than the levels"},
    {"oiio/broken/dds_bc3_no_full_header.dds", "DDS file shorter than its header"},
    {"oiio/broken/dds_bc7_just_header.dds", "DDS pixel data shorter than the levels"},
    {"oiio/broken/dds_bc7_not_enough_data.dds", "DDS pixel data shorter than the levels"},
    {"pillow/bad/timeout-041dd17dfde800360a47a172269df127af138c6b.dds",
     "DDS pixel-format record of a size other than 32"},
    {"pillow/bad/timeout-52d106579505547091ef69b58341351a37c23e31.dds",
     "DDS pixel-format record of a size other than 32"},
    {"pillow/bad/timeout-755a4d204f4208e3597ac3391edebee196462bd0.dds",
     "DDS pixel-format record of a size other than 32"},
    {"pillow/bad/timeout-c60a3d7314213624607bfb3e38d551a8b24a7435.dds",
     "DDS pixel format (flags, bit count, masks) of no format"},
    {"pillow/bad/unimplemented_pfflags.dds",
     "DDS pixel format (flags, bit count, masks) of no format"},
    {"pillow/bad/unimplemented_pixel_format.dds", "DDS FourCC of a format not read"},
    {"pillow/bad/unsupported_bitcount.dds",
     "DDS pixel format (flags, bit count, masks) of no format"},
    {"pillow/bad/zero_mask_totals.dds", "DDS pixel format (flags, bit count, masks) of no format"},
};

// Decodes one image of a list into 8-bit RGBA through the library's own
// codecs (an A8R8G8B8 block, no dithering). False for a format without codec.
bool Decode(const ImageFile& image, txtest::RgbaImage* out) {
    std::vector<DWORD> pixels(size_t(image.width) * image.height);
    PixelBlock source = {};
    source.data = const_cast<BYTE*>(image.pixels);
    source.format = image.format;
    source.rowPitch = image.rowPitch;
    source.slicePitch = image.slicePitch;
    source.bounds = source.box = D3DBOX{0, 0, image.width, image.height, 0, 1};
    source.palette = image.palette;
    PixelBlock dest = {};
    dest.data = pixels.data();
    dest.format = D3DFMT_A8R8G8B8;
    dest.rowPitch = image.width * 4;
    dest.bounds = dest.box = source.box;
    Blitter blitter;
    if (FAILED(blitter.Execute(dest, source, TX_FILTER_NONE))) return false;
    out->width = image.width;
    out->height = image.height;
    out->rgba.resize(pixels.size() * 4);
    for (size_t i = 0; i < pixels.size(); ++i) {
        out->rgba[4 * i + 0] = uint8_t(pixels[i] >> 16);
        out->rgba[4 * i + 1] = uint8_t(pixels[i] >> 8);
        out->rgba[4 * i + 2] = uint8_t(pixels[i]);
        out->rgba[4 * i + 3] = uint8_t(pixels[i] >> 24);
    }
    return true;
}

// The largest and the mean difference of the channels compared: colour only
// where the reference is not transparent (its colour means nothing there);
// alpha too unless `colorOnly`, for files without alpha whose references
// have some; `channels` ("rgba" order, '-' for a channel left out) narrows
// it further, for files that hold one or two channels of the reference.
// have some.
struct Difference {
    int largest = 0;
    double mean = 0;
};
Difference Compare(const txtest::RgbaImage& decoded, const txtest::RgbaImage& reference,
                   bool colorOnly, const char* channels = "rgba") {
    Difference d;
    if (decoded.width != reference.width || decoded.height != reference.height) {
        d.largest = 256;
        return d;
    }
    double sum = 0;
    size_t count = 0;
    for (unsigned y = 0; y < decoded.height; ++y)
        for (unsigned x = 0; x < decoded.width; ++x) {
            const uint8_t* p = decoded.Pixel(x, y);
            const uint8_t* r = reference.Pixel(x, y);
            for (int c = 0; c < 4; ++c) {
                if ((c < 3 && r[3] == 0) || (c == 3 && colorOnly) || channels[c] == '-') continue;
                const int diff = std::abs(int(p[c]) - int(r[c]));
                d.largest = std::max(d.largest, diff);
                sum += diff;
                ++count;
            }
        }
    d.mean = count ? sum / double(count) : 0;
    return d;
}

// The rows of a picture bottom to top.
txtest::RgbaImage FlippedRows(const txtest::RgbaImage& image) {
    txtest::RgbaImage flipped = image;
    const size_t row = size_t(image.width) * 4;
    for (unsigned y = 0; y < image.height; ++y)
        std::copy_n(&image.rgba[size_t(image.height - 1 - y) * row], row, &flipped.rgba[y * row]);
    return flipped;
}

std::vector<std::string> CorpusFiles(const std::string& dir) {
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(dir + "/dds"))
        if (entry.is_regular_file() && entry.path().extension() == ".dds")
            files.push_back(fs::relative(entry.path(), dir + "/dds").string());
    std::sort(files.begin(), files.end());
    return files;
}

// Every image of a loaded list, face by face and level by level.
std::vector<const ImageFile*> AllImages(const ImageFile& root) {
    std::vector<const ImageFile*> images;
    for (const ImageFile* face = &root; face; face = face->nextFace.get())
        for (const ImageFile* level = face; level; level = level->nextLevel.get())
            images.push_back(level);
    return images;
}

// Reads every byte of an image: decoded through the library's codec where
// the format has one (each slice), summed otherwise. Under the sanitizers a
// read outside the file's data stops the test.
void ReadWhole(const ImageFile& image) {
    for (UINT z = 0; z < image.depth; ++z) {
        ImageFile slice;
        slice.format = image.format;
        slice.pixels = image.pixels + size_t(z) * image.slicePitch;
        slice.palette = image.palette;
        slice.width = image.width;
        slice.height = image.height;
        slice.depth = 1;
        slice.rowPitch = image.rowPitch;
        txtest::RgbaImage decoded;
        if (Decode(slice, &decoded)) continue;
        // The reader gives every level its slice pitch, 2-D ones too.
        unsigned sum = 0;
        for (size_t i = 0; i < image.slicePitch; ++i)
            sum += slice.pixels[i];
        ::testing::Test::RecordProperty("sum", int(sum));
    }
}

class DdsCorpus : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = txtest::CorpusDir();
        if (dir_.empty() || txtest::CorpusPath("dds/INDEX.tsv").empty())
            GTEST_SKIP() << "DDS corpus absent";
    }

    std::vector<unsigned char> Read(const std::string& file) const {
        return txtest::ReadFileBytes(dir_ + "/dds/" + file);
    }

    // The list of a corpus file that must load.
    void Load(const std::string& file, ImageFile* image, std::vector<unsigned char>* bytes) const {
        *bytes = Read(file);
        ASSERT_EQ(image->Load(bytes->data(), UINT(bytes->size()), nullptr, TRUE), S_OK) << file;
    }

    std::string dir_;
};

// Every file loads or is refused for its listed reason; the data are read
// from a buffer of their exact length, every level of every face whole.
TEST_F(DdsCorpus, EveryFileLoadsOrIsRefusedAsListed) {
    std::set<std::string> seen;
    for (const std::string& file : CorpusFiles(dir_)) {
        SCOPED_TRACE(file);
        seen.insert(file);
        const std::vector<unsigned char> bytes = Read(file);
        const char* reason = nullptr;
        const HRESULT checked = CheckDdsFile(bytes.data(), bytes.size(), &reason);
        ImageFile image;
        const HRESULT loaded = image.Load(bytes.data(), UINT(bytes.size()), nullptr, TRUE);
        const auto refused = kRefused.find(file);
        const bool invalid =
            file.find("/bad/") != std::string::npos || file.find("/broken/") != std::string::npos;
        if (refused != kRefused.end() || invalid) {
            ASSERT_NE(refused, kRefused.end()) << "refused but not listed";
            EXPECT_TRUE(FAILED(checked));
            EXPECT_EQ(reason ? std::string(reason) : std::string(), refused->second);
            // No other reader takes them either.
            EXPECT_EQ(loaded, TXERR_INVALIDDATA);
            continue;
        }
        EXPECT_EQ(checked, S_OK) << (reason ? reason : "");
        ASSERT_EQ(loaded, S_OK);
        EXPECT_EQ(image.fileFormat, TX_IFF_DDS);
        for (const ImageFile* level : AllImages(image))
            ReadWhole(*level);
    }
    for (const auto& refused : kRefused)
        EXPECT_TRUE(seen.count(refused.first)) << refused.first;
}

// Files with a decoded reference, or the lossless source of what they hold,
// compared at level 0 (all levels where the reference has them).
TEST_F(DdsCorpus, FilesDecodeToTheirReferences) {
    struct Case {
        const char* file;
        const char* reference; // a PNG, or a DDS decoded the same way
        int tolerance;
        bool colorOnly;
        const char* why;
        const char* channels = "rgba";
        double meanTolerance = 256;
        bool flipped = false;
    };
    // The Pillow references come from its own decoders. Its DXT decoder
    // widens the endpoints by repeating their high bits and interpolates in
    // integers with (2 * c0 + c1) / 3 truncated, where the library keeps the
    // endpoints as fractions of 31 and 63 and rounds the interpolated floats
    // to 8 bits: the two differ by 1 (no more, although the corpus allows 3).
    // Its 15-bit unpacker truncates v * 255 / 31 where the library rounds.
    const Case cases[] = {
        {"pillow/dxt1-rgb-4bbp-noalpha_MipMaps-1.dds", "pillow/dxt1-rgb-4bbp-noalpha_MipMaps-1.png",
         1, false, "integer interpolation"},
        {"pillow/dxt3-argb-8bbp-explicitalpha_MipMaps-1.dds",
         "pillow/dxt3-argb-8bbp-explicitalpha_MipMaps-1.png", 1, false, "integer interpolation"},
        {"pillow/dxt5-argb-8bbp-interpolatedalpha_MipMaps-1.dds",
         "pillow/dxt5-argb-8bbp-interpolatedalpha_MipMaps-1.png", 1, false,
         "integer interpolation"},
        {"pillow/bgr15.dds", "pillow/bgr15.png", 1, false, "5-bit values truncated"},
        {"pillow/hopper.dds", "pillow/hopper.png", 0, false, ""},
        {"pillow/uncompressed_la.dds", "pillow/uncompressed_la.png", 0, false, ""},
        {"pillow/DXGI_FORMAT_R8G8B8A8_UNORM_SRGB.dds", "pillow/DXGI_FORMAT_R8G8B8A8_UNORM_SRGB.png",
         0, false, ""},
        // gli's decompressed files hold every level, decoded by gli: the
        // library agrees to the bit.
        {"gli/kueken7_rgba_dxt1_unorm.dds", "gli/kueken7_rgba_dxt1_unorm_decompressed.dds", 0,
         false, ""},
        {"gli/kueken7_rgba_dxt5_unorm.dds", "gli/kueken7_rgba_dxt5_unorm_decompressed.dds", 0,
         false, ""},
        // The 16 x 8 source of the OpenImageIO files: the 8-bit files hold it
        // exactly (those without alpha its colour), the packed ones within
        // their quantisation (half a step of 5 and 4 bits).
        {"oiio/dds_rgba8.dds", "oiio/_src.png", 0, false, ""},
        {"oiio/dds_rgba8_mips.dds", "oiio/_src.png", 0, false, ""},
        {"oiio/dds_dxgi_bgra8_srgb.dds", "oiio/_src.png", 0, false, ""},
        {"oiio/dds_dxgi_rgba8_srgb.dds", "oiio/_src.png", 0, false, ""},
        {"oiio/dds_rgb8.dds", "oiio/_src.png", 0, true, ""},
        {"oiio/dds_bgr8.dds", "oiio/_src.png", 0, true, ""},
        {"oiio/dds_dxgi_bgrx8_srgb.dds", "oiio/_src.png", 0, true, ""},
        {"oiio/dds_r5g6b5.dds", "oiio/_src.png", 4, true, "5- and 6-bit channels"},
        {"oiio/dds_rgba4.dds", "oiio/_src.png", 8, false, "4-bit channels"},
        // The block formats beyond DXT5 and the 16-bit red: each against the
        // channels it holds.
        // The lossy block formats beyond DXT5 against the same source,
        // which no 4 x 4 block of two endpoints per subset holds (its DXT1
        // file is 29 levels off on average, the DXT5 ones 15 and 17.5): the
        // mean difference, no more than DXT5's, and only the channels each
        // holds (a decoder that misreads a mode is 70 off). BC6H and the
        // first BC7 file were written upside down (their rows bottom to top
        // against the source).
        {"oiio/dds_bc4.dds", "oiio/_src.png", 16, true, "BC4: 3-bit indices", "r---", 4},
        {"oiio/dds_bc5.dds", "oiio/_src.png", 16, true, "BC5: 3-bit indices", "rg--", 4},
        {"oiio/dds_dxgi_bc7_srgb.dds", "oiio/_src.png", 255, false, "BC7", "rgba", 18},
        {"oiio/dds_bc7.dds", "oiio/_src.png", 255, false, "BC7", "rgba", 18, true},
        {"oiio/dds_bc6hu.dds", "oiio/_src.png", 255, true, "BC6H", "rgb-", 16, true},
        {"pillow/uncompressed_l.dds", "pillow/uncompressed_l.png", 0, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ImageFile image;
        std::vector<unsigned char> bytes;
        Load(c.file, &image, &bytes);
        const std::string reference = c.reference;
        std::vector<txtest::RgbaImage> expected;
        std::vector<unsigned char> referenceBytes;
        ImageFile referenceImage;
        if (reference.size() > 4 && reference.substr(reference.size() - 4) == ".dds") {
            Load(reference, &referenceImage, &referenceBytes);
            for (const ImageFile* level : AllImages(referenceImage)) {
                expected.emplace_back();
                ASSERT_TRUE(Decode(*level, &expected.back()));
            }
        } else {
            expected.emplace_back();
            std::string error;
            ASSERT_TRUE(
                txtest::ReadPngReference(dir_ + "/dds/" + reference, &expected.back(), &error))
                << error;
        }
        const std::vector<const ImageFile*> levels = AllImages(image);
        ASSERT_GE(levels.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            SCOPED_TRACE(i);
            txtest::RgbaImage decoded;
            ASSERT_TRUE(Decode(*levels[i], &decoded));
            if (c.flipped) decoded = FlippedRows(decoded);
            const Difference d = Compare(decoded, expected[i], c.colorOnly, c.channels);
            EXPECT_LE(d.largest, c.tolerance) << c.why << "; mean " << d.mean;
            EXPECT_LE(d.mean, c.meanTolerance) << c.why;
        }
    }
}

// The cube faces of the PVRTexTool files, in the order of the face bits (+X,
// -X, +Y, -Y, +Z, -Z): each is far closer to its own lossless source than to
// any other face's (they differ by the DXT1 compression alone).
TEST_F(DdsCorpus, CubeFacesComeInTheirOrder) {
    const char* sources[6] = {"CubemapSide1PX_Right.png", "CubemapSide2NX_Left.png",
                              "CubemapSide3PY_Top.png",   "CubemapSide4NY_Bottom.png",
                              "CubemapSide5PZ_Front.png", "CubemapSide6NZ_Back.png"};
    txtest::RgbaImage references[6];
    for (int f = 0; f < 6; ++f) {
        std::string error;
        ASSERT_TRUE(txtest::ReadPngReference(dir_ + "/dds/tacentview/" + sources[f], &references[f],
                                             &error))
            << error;
    }
    for (const char* file :
         {"tacentview/Cubemap_DDS_BC1.dds", "tacentview/Cubemap_DDS_BC1_M.dds"}) {
        SCOPED_TRACE(file);
        ImageFile image;
        std::vector<unsigned char> bytes;
        Load(file, &image, &bytes);
        EXPECT_EQ(image.resourceType, D3DRTYPE_CUBETEXTURE);
        int f = 0;
        for (const ImageFile* face = &image; face; face = face->nextFace.get(), ++f) {
            ASSERT_LT(f, 6);
            txtest::RgbaImage decoded;
            ASSERT_TRUE(Decode(*face, &decoded));
            const double own = Compare(decoded, references[f], true).mean;
            EXPECT_LT(own, 1.0) << "face " << f;
            for (int other = 0; other < 6; ++other) {
                if (other == f) continue;
                EXPECT_GT(Compare(decoded, references[other], true).mean, 4 * own)
                    << "face " << f << " against " << other;
            }
        }
        EXPECT_EQ(f, 6);
    }
}

} // namespace
