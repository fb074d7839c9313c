// The PPM reader on files written in the test: the ASCII and binary
// variants, their header tokens, comments and separators, scaling, and what
// it refuses.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "imagefile/image_file.h"
#include "imagefile/image_formats.h"
#include "tx/texture.h"

// The project's internals, used unqualified.
using namespace txlib;
using namespace txwin32;

namespace {

using Bytes = std::vector<uint8_t>;

// Returns the text's bytes with no terminating null, so a file's size is exactly its text's
// length; the cases that are cut short depend on that.
Bytes Text(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// Puts raw bytes after a text header, so P6 pixel data can hold any byte, such as 0 or '#'.
Bytes Concat(const std::string& header, const Bytes& tail) {
    Bytes out = Text(header);
    out.insert(out.end(), tail.begin(), tail.end());
    return out;
}

// Copies only the first width*4 bytes of each row, dropping anything between them and rowPitch,
// and reads each pixel as a native DWORD, so expected values are written as 0xFFRRGGBB whatever
// the pitch.
std::vector<DWORD> Pixels(const ImageFile& image) {
    std::vector<DWORD> out(size_t(image.width) * image.height);
    for (UINT y = 0; y < image.height; ++y)
        std::memcpy(out.data() + size_t(y) * image.width, image.pixels + size_t(y) * image.rowPitch,
                    size_t(image.width) * 4);
    return out;
}

// One file that must load, with its two pixels expected left to right.
struct Case {
    const char* name;
    Bytes file;
    std::vector<DWORD> pixels; // of a 2x1 image
};

TEST(PpmReader, ReadsBothVariants) {
    // The expected values follow sample*255/maximum rounded down. For example, 8 of 15 gives 136 =
    // 0x88, 32768 of 65535 gives 127 = 0x7F, and 99 of 100 gives 252 = 0xFC.
    const Case cases[] = {
        {"ASCII", Text("P3\n2 1\n255\n255 0 0  0 0 255\n"), {0xFFFF0000, 0xFF0000FF}},
        {"binary", Concat("P6\n2 1\n255\n", {1, 2, 3, 4, 5, 6}), {0xFF010203, 0xFF040506}},
        {"maximum 15 scaled", Text("P3 2 1 15 15 8 0 1 2 3"), {0xFFFF8800, 0xFF112233}},
        {"binary maximum 15 scaled",
         Concat("P6 2 1 15 ", {15, 8, 0, 1, 2, 3}),
         {0xFFFF8800, 0xFF112233}},
        {"ASCII maximum above 255",
         Text("P3 2 1 65535 65535 32768 0 257 0 1"),
         {0xFFFF7F00, 0xFF010000}},
        {"comments and every kind of white space",
         Text("P3#c\n\t2\v1\f#\n255\r# x y\n1 2 3\n#\n4 5 6"),
         {0xFF010203, 0xFF040506}},
        {"token right after the magic", Text("P32 1 255 0 0 0 9 9 9"), {0xFF000000, 0xFF090909}},
        {"data after the last ASCII pixel ignored",
         Text("P3 2 1 255 0 0 0 1 1 1 x y"),
         {0xFF000000, 0xFF010101}},
        {"data after the last binary pixel ignored",
         Concat("P6 2 1 255\n", {0, 0, 0, 1, 1, 1, 7}),
         {0xFF000000, 0xFF010101}},
        // The byte after the separator is a pixel's even when it reads '#'.
        {"binary '#' right after the separator",
         Concat("P6 2 1 255\n", {'#', 0, 0, 1, 1, 1}),
         {0xFF230000, 0xFF010101}},
        {"binary header ending in CR LF",
         Concat("P6 2 1 255\r\n", {1, 2, 3, 4, 5, 6}),
         {0xFF010203, 0xFF040506}},
        // A lone carriage return is one separator like any other: the byte
        // after it is pixel data.
        {"binary header ending in a lone CR",
         Concat("P6 2 1 255\r", {1, 2, 3, 4, 5, 6}),
         {0xFF010203, 0xFF040506}},
        // Samples above the maximum are clamped to full intensity, never
        // carried into the next channel.
        {"ASCII samples above the maximum",
         Text("P3 2 1 100 101 4000000000 99999999999 0 50 100"),
         {0xFFFFFFFF, 0xFF007FFF}},
        {"binary samples above the maximum",
         Concat("P6 2 1 100 ", {101, 255, 100, 0, 50, 99}),
         {0xFFFFFFFF, 0xFF007FFC}},
    };
    // Each case goes through Load, which must report a PPM, and must give the same 32-bit layout
    // whatever the variant or maximum.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImageFile image;
        ImageInfo info;
        ASSERT_EQ(image.Load(c.file.data(), UINT(c.file.size()), &info, TRUE), S_OK);
        EXPECT_EQ(info.ImageFileFormat, TX_IFF_PPM);
        EXPECT_EQ(image.format, D3DFMT_X8R8G8B8);
        EXPECT_EQ(image.width, 2u);
        EXPECT_EQ(image.height, 1u);
        EXPECT_EQ(image.depth, 1u);
        // Two pixels of 4 bytes each, with no padding.
        EXPECT_EQ(image.rowPitch, 8u);
        // The samples are converted into a buffer of the image's own, never borrowed from the
        // file.
        EXPECT_TRUE(image.ownsPixels);
        EXPECT_EQ(Pixels(image), c.pixels);
    }
}

// ReadPpm is called directly with loadPixels FALSE and still fills pixels. A 1x3 file checks that
// the first stored row lands at the top and that the pitch is one pixel wide.
TEST(PpmReader, RowsInFileOrderAndPixelsEvenWithoutLoadPixels) {
    const Bytes file = Concat("P6 1 3 255 ", {1, 1, 1, 2, 2, 2, 3, 3, 3});
    ImageFile image;
    image.loadPixels = FALSE;
    ASSERT_EQ(ReadPpm(image, file.data(), UINT(file.size())), S_OK);
    ASSERT_NE(image.pixels, nullptr);
    EXPECT_EQ(image.rowPitch, 4u);
    EXPECT_EQ(Pixels(image), (std::vector<DWORD>{0xFF010101, 0xFF020202, 0xFF030303}));
}

// ReadPpm's own answers: E_OUTOFMEMORY for a size that parses but exceeds the pixel limit, E_FAIL
// for everything else.
TEST(PpmReader, RefusedFiles) {
    const struct {
        const char* name;
        Bytes file;
        HRESULT expected;
    } cases[] = {
        {"empty", {}, E_FAIL},
        {"magic only", Text("P"), E_FAIL},
        {"bitmap P1", Text("P1 2 1 0 1"), E_FAIL},
        {"greymap P2", Text("P2 2 1 255 0 9"), E_FAIL},
        {"bitmap P4", Concat("P4 2 1\n", {0x40}), E_FAIL},
        {"greymap P5", Concat("P5 2 1 255\n", {0, 9}), E_FAIL},
        {"not a pixmap", Text("Q3 2 1 255 0 0 0 0 0 0"), E_FAIL},
        {"width 0", Text("P3 0 1 255"), E_FAIL},
        {"height 0", Text("P3 1 0 255 0 0 0"), E_FAIL},
        {"maximum 0", Text("P3 1 1 0 0 0 0"), E_FAIL},
        {"negative size", Text("P3 -1 1 255 0 0 0"), E_FAIL},
        {"letter inside a token", Text("P3 1x 1 255 0 0 0"), E_FAIL},
        {"comment inside a token", Text("P3 1#\n 1 255 0 0 0"), E_FAIL},
        {"letter inside a sample", Text("P3 1 1 255 0 0 a"), E_FAIL},
        {"width beyond 32 bits", Text("P3 4294967296 1 255 0 0 0"), E_FAIL},
        {"maximum beyond 32 bits", Text("P3 1 1 99999999999999999999999 0 0 0"), E_FAIL},
        {"width of 32 bits beyond the pixel limit", Text("P3 4294967295 1 255 0 0 0"),
         E_OUTOFMEMORY},
        {"binary with two-byte samples", Concat("P6 1 1 256 ", {0, 0, 0, 0, 0, 0}), E_FAIL},
        {"header cut short", Text("P6 2 1"), E_FAIL},
        {"comment to the end", Text("P3 2 1 255 # no line feed"), E_FAIL},
        {"binary without pixels", Text("P6 1 1 255"), E_FAIL},
        {"binary one byte short", Concat("P6 2 1 255 ", {1, 2, 3, 4, 5}), E_FAIL},
        {"ASCII one sample short", Text("P3 2 1 255 1 2 3 4 5"), E_FAIL},
    };
    // Each case is read twice. ReadPpm must give the code listed, and Load must turn every one of
    // them, E_OUTOFMEMORY included, into TXERR_INVALIDDATA.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ImageFile image;
        EXPECT_EQ(ReadPpm(image, c.file.data(), UINT(c.file.size())), c.expected);
        ImageFile loaded;
        EXPECT_EQ(loaded.Load(c.file.data(), UINT(c.file.size()), nullptr, TRUE),
                  TXERR_INVALIDDATA);
    }
}

} // namespace
