// The JPEG reader on files made in the test with libjpeg: its output formats
// against libjpeg's own decoding, the inverse DCT the processor detection
// chooses, data that end early, and the files it refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <string>
#include <vector>

#include "imagefile/image_file.h"
#include "imagefile/image_formats.h"
#include "mathlib/processor_internal.h"
#include "errors/failure_words.h"
#include "support/image_encoders.h"
#include "tx/processor.h"
#include "tx/texture.h"
#include "tx/win32_system.h"

// The project's internals, used unqualified.
using namespace txlib;
using namespace txwin32;

using txtest::Bytes;

namespace {

// What libjpeg itself makes of a file with every default (JCS_RGB or
// JCS_GRAYSCALE output) and the given inverse DCT: rows top-down, no padding.
struct PlainDecode {
    UINT width = 0, height = 0, components = 0;
    Bytes samples;
};

struct PlainErrors {
    jpeg_error_mgr base;
    jmp_buf jump;
};

void PlainLeave(j_common_ptr info) {
    std::longjmp(reinterpret_cast<PlainErrors*>(info->err)->jump, 1);
}

struct PlainState {
    jpeg_decompress_struct info;
    PlainErrors errors;
};

bool DecodeInto(const Bytes& file, J_DCT_METHOD method, PlainState* s, PlainDecode* out) {
    s->info.err = jpeg_std_error(&s->errors.base);
    s->errors.base.error_exit = PlainLeave;
    if (setjmp(s->errors.jump)) return false;
    jpeg_create_decompress(&s->info);
    jpeg_mem_src(&s->info, file.data(), file.size());
    jpeg_read_header(&s->info, TRUE);
    s->info.dct_method = method;
    jpeg_start_decompress(&s->info);
    out->width = s->info.output_width;
    out->height = s->info.output_height;
    out->components = UINT(s->info.output_components);
    out->samples.resize(size_t(out->width) * out->height * out->components);
    while (s->info.output_scanline < s->info.output_height) {
        JSAMPROW row =
            out->samples.data() + size_t(s->info.output_scanline) * out->width * out->components;
        jpeg_read_scanlines(&s->info, &row, 1);
    }
    jpeg_finish_decompress(&s->info);
    return true;
}

// The inverse DCT the reader asks libjpeg for on the processor the library
// sees: libjpeg's default where MMX may be used, else the fast integer one.
J_DCT_METHOD ReadersTransform() {
    return TxIsMMXProcessor() ? JDCT_ISLOW : JDCT_IFAST;
}

PlainDecode DecodeWithLibjpeg(const Bytes& file, J_DCT_METHOD method = ReadersTransform()) {
    PlainState state;
    std::memset(&state.info, 0, sizeof(state.info));
    PlainDecode decoded;
    const bool ok = DecodeInto(file, method, &state, &decoded);
    jpeg_destroy_decompress(&state.info);
    EXPECT_TRUE(ok);
    return decoded;
}

// The reader's pixels as the samples libjpeg gives: grey, or R, G, B.
Bytes SamplesOf(const ImageFile& image) {
    Bytes out;
    for (UINT y = 0; y < image.height; ++y) {
        const BYTE* row = image.pixels + size_t(y) * image.rowPitch;
        for (UINT x = 0; x < image.width; ++x) {
            if (image.format == D3DFMT_L8) {
                out.push_back(row[x]);
            } else {
                out.push_back(row[4 * x + 2]);
                out.push_back(row[4 * x + 1]);
                out.push_back(row[4 * x]);
            }
        }
    }
    return out;
}

HRESULT ReadJpeg(ImageFile& image, const Bytes& file, BOOL loadPixels = TRUE) {
    image.loadPixels = loadPixels;
    return ReadJpeg(image, file.data(), UINT(file.size()));
}

txtest::JpegSpec Picture(J_COLOR_SPACE space, uint32_t width, uint32_t height) {
    txtest::JpegSpec spec;
    spec.width = width;
    spec.height = height;
    spec.inputSpace = space;
    spec.samples = txtest::GradientSamples(width, height,
                                           space == JCS_GRAYSCALE ? 1
                                           : space == JCS_CMYK    ? 4
                                                                  : 3);
    return spec;
}

TEST(JpegReader, GreyIsL8AndColourIsX8R8G8B8WithLibjpegsSamples) {
    struct Case {
        const char* name;
        J_COLOR_SPACE space;
        bool progressive;
        D3DFORMAT format;
        UINT bytes;
    };
    const Case cases[] = {
        {"grey", JCS_GRAYSCALE, false, D3DFMT_L8, 1},
        {"grey, progressive", JCS_GRAYSCALE, true, D3DFMT_L8, 1},
        {"colour", JCS_RGB, false, D3DFMT_X8R8G8B8, 4},
        {"colour, progressive", JCS_RGB, true, D3DFMT_X8R8G8B8, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        txtest::JpegSpec spec = Picture(c.space, 37, 19); // partial blocks both ways
        spec.progressive = c.progressive;
        const Bytes file = txtest::EncodeJpeg(spec);
        ASSERT_FALSE(file.empty());
        ImageFile image;
        ImageInfo info;
        ASSERT_EQ(image.Load(file.data(), UINT(file.size()), &info, TRUE), S_OK);
        EXPECT_EQ(info.ImageFileFormat, TX_IFF_JPG);
        EXPECT_EQ(info.Format, c.format);
        EXPECT_EQ(image.format, c.format);
        EXPECT_EQ(image.width, 37u);
        EXPECT_EQ(image.height, 19u);
        EXPECT_EQ(image.depth, 1u);
        EXPECT_EQ(image.rowPitch, 37 * c.bytes); // no padding
        EXPECT_TRUE(image.ownsPixels);
        EXPECT_EQ(SamplesOf(image), DecodeWithLibjpeg(file).samples);
        if (c.format == D3DFMT_X8R8G8B8) {
            for (UINT y = 0; y < image.height; ++y)
                for (UINT x = 0; x < image.width; ++x)
                    ASSERT_EQ(image.pixels[y * image.rowPitch + 4 * x + 3], 0) << x << "," << y;
        }
    }
}

TEST(JpegReader, WithoutLoadPixelsOnlyTheHeaderIsRead) {
    txtest::JpegSpec spec = Picture(JCS_RGB, 40, 24);
    spec.progressive = true;
    Bytes file = txtest::EncodeJpeg(spec);
    // Everything after the first scan's header is garbage: a reader that
    // decoded the data would fail.
    size_t scan = 2;
    while (scan + 4 < file.size() && !(file[scan] == 0xFF && file[scan + 1] == 0xDA))
        scan += 2 + (size_t(file[scan + 2]) << 8 | file[scan + 3]);
    ASSERT_LT(scan + 4, file.size());
    const size_t data = scan + 2 + (size_t(file[scan + 2]) << 8 | file[scan + 3]);
    for (size_t i = data; i < file.size(); ++i)
        file[i] = (i - data) % 2 ? 0xC0 : 0xFF; // frame headers again and again
    ImageFile decoded;
    ASSERT_EQ(ReadJpeg(decoded, file), E_FAIL);
    ImageFile image;
    ASSERT_EQ(ReadJpeg(image, file, FALSE), S_OK);
    EXPECT_EQ(image.format, D3DFMT_X8R8G8B8);
    EXPECT_EQ(image.width, 40u);
    EXPECT_EQ(image.height, 24u);
    EXPECT_EQ(image.rowPitch, 160u);
    EXPECT_EQ(image.pixels, nullptr);
}

class JpegDctChoice : public ::testing::Test {
protected:
    // An x86-64 processor, whatever processor the test program presents.
    void SetUp() override {
        txplatform::SetProcessorOverride({true, true, true, false, false, false});
        txmath::ResetProcessorDetection();
    }
    void TearDown() override {
        txplatform::RegistryRemoveValue(HKEY_LOCAL_MACHINE, "Software\\Direct3D", "DisableMMX");
        txplatform::ClearProcessorOverride();
        txmath::ResetProcessorDetection();
    }
};

// The fast integer inverse DCT is asked for when MMX may not be used; else
// libjpeg's default.
TEST_F(JpegDctChoice, FastIntegerTransformWithoutMmx) {
    txtest::JpegSpec spec = Picture(JCS_RGB, 64, 48);
    spec.quality = 97;
    const Bytes file = txtest::EncodeJpeg(spec);
    const Bytes slow = DecodeWithLibjpeg(file, JDCT_ISLOW).samples;
    const Bytes fast = DecodeWithLibjpeg(file, JDCT_IFAST).samples;
    ASSERT_NE(slow, fast);

    ImageFile withMmx;
    ASSERT_EQ(ReadJpeg(withMmx, file), S_OK);
    EXPECT_EQ(SamplesOf(withMmx), slow);

    txplatform::RegistrySetDword(HKEY_LOCAL_MACHINE, "Software\\Direct3D", "DisableMMX", 1);
    ImageFile withoutMmx;
    ASSERT_EQ(ReadJpeg(withoutMmx, file), S_OK);
    EXPECT_EQ(SamplesOf(withoutMmx), fast);
}

// Data that end early get an end-of-image marker: a baseline file decodes
// the rows it holds (the rest is libjpeg's filling) or fails, a header that
// ends early fails, and nothing reads past the data or loops.
TEST(JpegReader, DataThatEndEarly) {
    for (bool progressive : {false, true}) {
        SCOPED_TRACE(progressive ? "progressive" : "baseline");
        txtest::JpegSpec spec = Picture(JCS_RGB, 64, 64);
        spec.progressive = progressive;
        const Bytes file = txtest::EncodeJpeg(spec);
        const Bytes whole = DecodeWithLibjpeg(file).samples;
        int decoded = 0;
        for (size_t keep = 2; keep < file.size(); keep += 7) {
            SCOPED_TRACE(keep);
            const Bytes cut(file.begin(), file.begin() + keep);
            ImageFile image;
            const HRESULT hr = ReadJpeg(image, cut);
            ASSERT_TRUE(hr == S_OK || hr == E_FAIL) << std::hex << hr;
            if (hr != S_OK) continue;
            ++decoded;
            ASSERT_EQ(image.width, 64u);
            ASSERT_EQ(image.height, 64u);
            // Baseline rows come in block rows of 16: the first half of the
            // first one (which needs no chroma of the next) is the full
            // decoding's once the data reach past it.
            if (!progressive && keep > file.size() / 2) {
                const size_t rowSamples = 64 * 3;
                const Bytes got = SamplesOf(image);
                EXPECT_TRUE(std::equal(whole.begin(), whole.begin() + 8 * rowSamples, got.begin()));
            }
        }
        EXPECT_GT(decoded, 0);
    }
}

// A header may claim any height within the limits in a few bytes: when the
// data of a single-scan file end, the rows past them are not made (they
// stay black) instead of being filled by libjpeg to the claimed height,
// while a file that lacks only its end-of-image marker decodes whole.
TEST(JpegReader, RowsPastTheEndOfTheDataAreNotMade) {
    const Bytes file = txtest::EncodeJpeg(Picture(JCS_RGB, 64, 48));
    const Bytes whole = DecodeWithLibjpeg(file).samples;

    const Bytes withoutEnd(file.begin(), file.end() - 2);
    ImageFile complete;
    ASSERT_EQ(ReadJpeg(complete, withoutEnd), S_OK);
    EXPECT_EQ(SamplesOf(complete), whole);

    Bytes tall = file;
    size_t frame = 2;
    while (frame + 9 < tall.size() &&
           !(tall[frame] == 0xFF && tall[frame + 1] >= 0xC0 && tall[frame + 1] <= 0xC2))
        ++frame;
    ASSERT_LT(frame + 9, tall.size());
    tall[frame + 5] = 4000 >> 8; // the height, big-endian
    tall[frame + 6] = 4000 & 0xFF;
    ImageFile image;
    ASSERT_EQ(ReadJpeg(image, tall), S_OK);
    ASSERT_EQ(image.height, 4000u);
    const size_t rowSamples = 64 * 3;
    const Bytes got = SamplesOf(image);
    // The first block row of 16 needs no chroma of the next for its first 8.
    EXPECT_TRUE(std::equal(whole.begin(), whole.begin() + 8 * rowSamples, got.begin()));
    const BYTE* last = image.pixels + size_t(image.height - 1) * image.rowPitch;
    EXPECT_TRUE(std::all_of(last, last + image.rowPitch, [](BYTE b) { return b == 0; }));
}

TEST(JpegReader, RefusedFiles) {
    txtest::JpegSpec cmyk = Picture(JCS_CMYK, 16, 16);
    txtest::JpegSpec ycck = cmyk;
    ycck.fileSpace = JCS_YCCK;
    txtest::JpegSpec arithmetic = Picture(JCS_RGB, 16, 16);
    arithmetic.arithmetic = true;
    const Bytes bmp = {'B', 'M', 30, 0, 0, 0, 0, 0, 0, 0, 26, 0, 0, 0, 12, 0, 0, 0};
    txtest::PngSpec png;
    png.samples = {1, 2, 3};
    const struct {
        const char* name;
        Bytes file;
        HRESULT expected;
    } cases[] = {
        {"CMYK", txtest::EncodeJpeg(cmyk), E_FAIL},
        {"YCCK", txtest::EncodeJpeg(ycck), E_FAIL},
        {"arithmetic coding", txtest::EncodeJpeg(arithmetic), E_NOTIMPL},
        {"a bitmap", bmp, E_FAIL},
        {"a PNG", txtest::EncodePng(png), E_FAIL},
        {"start of image only", {0xFF, 0xD8}, E_FAIL},
        {"nothing", {}, E_FAIL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.file.empty() && std::string(c.name) != "nothing");
        for (BOOL loadPixels : {TRUE, FALSE}) {
            ImageFile image;
            EXPECT_EQ(ReadJpeg(image, c.file, loadPixels), c.expected);
            EXPECT_EQ(image.pixels, nullptr);
        }
    }
    const Bytes refused = txtest::EncodeJpeg(cmyk);
    ImageFile image;
    EXPECT_EQ(image.Load(refused.data(), UINT(refused.size()), nullptr, TRUE), TXERR_INVALIDDATA);
}

// The frame's size as the file claims it, written over a real file's.
Bytes WithFrameSize(Bytes file, uint16_t width, uint16_t height) {
    for (size_t i = 2; i + 9 < file.size(); ++i) {
        if (file[i] == 0xFF && (file[i + 1] == 0xC0 || file[i + 1] == 0xC2)) {
            file[i + 5] = uint8_t(height >> 8), file[i + 6] = uint8_t(height);
            file[i + 7] = uint8_t(width >> 8), file[i + 8] = uint8_t(width);
            return file;
        }
    }
    ADD_FAILURE() << "no frame header";
    return file;
}

// A small file may claim 65500 x 65500 pixels: refused by the pixel limit
// before anything is decoded or allocated. Within the limit, the
// coefficients of a progressive file, which libjpeg keeps whole, may take
// more than the pixels an image may own: refused too.
TEST(JpegReader, SizesBeyondTheLimitsAreRefused) {
    txtest::JpegSpec spec = Picture(JCS_RGB, 16, 16);
    spec.progressive = true;
    spec.chromaHalved = false;
    const Bytes small = txtest::EncodeJpeg(spec);
    // 16000 x 16000 X8R8G8B8 pixels fit in 1 GiB; their coefficients, 6 bytes
    // a pixel without halved chroma, do not.
    for (uint16_t side : {uint16_t(65500), uint16_t(16000)}) {
        SCOPED_TRACE(side);
        const Bytes huge = WithFrameSize(small, side, side);
        for (BOOL loadPixels : {TRUE, FALSE}) {
            ImageFile image;
            EXPECT_EQ(ReadJpeg(image, huge, loadPixels), E_OUTOFMEMORY);
            EXPECT_EQ(image.pixels, nullptr);
        }
    }
    // The same size in one scan needs a few rows at a time: it decodes.
    spec.progressive = false;
    const Bytes sequential = WithFrameSize(txtest::EncodeJpeg(spec), 16000, 16000);
    ImageFile described;
    EXPECT_EQ(ReadJpeg(described, sequential, FALSE), S_OK);
}

// Scans are not bounded by the pixels: a few hundred kilobytes can hold
// thousands that each go over the whole image. At most 500 scans, and at
// most 1024 steps per block: 8 for each scan over it, 1 more for each
// coefficient a scan refines. Files within both decode.
TEST(JpegReader, ScansBeyondTheLimitsAreRefused) {
    txtest::JpegSpec spec = Picture(JCS_RGB, 16, 16);
    spec.progressive = true;
    const Bytes colour = txtest::EncodeJpeg(spec); // 4 + 1 + 1 blocks
    spec = Picture(JCS_GRAYSCALE, 16, 16);
    spec.progressive = true;
    const Bytes grey = txtest::EncodeJpeg(spec); // 4 blocks
    const struct {
        const char* name;
        Bytes file;
        const char* words; // null: accepted
    } cases[] = {
        // A first pass over the blue chroma's one block of six: only the
        // count stops them.
        {"500 scans", txtest::WithRepeatedScan(colour, 3, 500), nullptr},
        {"501 scans", txtest::WithRepeatedScan(colour, 3, 501), "JPEG: more than 500 scans"},
        // Refinements of AC 1 to 63 take 71 steps a block; the file's own
        // six scans 174.
        {"17 scans", txtest::WithRepeatedScan(grey, 5, 17), nullptr},
        {"18 scans", txtest::WithRepeatedScan(grey, 5, 18),
         "JPEG: its first 18 scans take more than 1024 steps per block"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (BOOL loadPixels : {TRUE, FALSE}) {
            ImageFile image;
            txplatform::ClearFailure();
            const HRESULT hr = ReadJpeg(image, c.file, loadPixels);
            if (!c.words || !loadPixels) {
                // The header alone reads no scan beyond the first.
                EXPECT_EQ(hr, S_OK);
                EXPECT_EQ(image.width, 16u);
            } else {
                EXPECT_EQ(hr, E_FAIL);
                EXPECT_EQ(image.pixels, nullptr);
                EXPECT_STREQ(txplatform::FailureWords(), c.words);
            }
        }
    }
}

} // namespace
