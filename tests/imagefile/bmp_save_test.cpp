// The bitmap writer: exact bytes of both framings, the colour tables of the
// 8-bit formats, and failed writes reported as failures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dib_builder.h"
#include "imagefile/image_file.h"
#include "imagefile/image_formats.h"
#include "support/test_support.h"

// The project's internals, used unqualified.
using namespace txlib;
using namespace txwin32;

using dibtest::Bytes;

namespace {

// Reads a little-endian 32-bit field; the bytes 60, 0, 0, 0 give 60. The tests read the file size
// at offset 2 and the pixel offset at offset 10.
uint32_t U32At(const Bytes& b, size_t offset) {
    return uint32_t(b[offset]) | uint32_t(b[offset + 1]) << 8 | uint32_t(b[offset + 2]) << 16 |
           uint32_t(b[offset + 3]) << 24;
}

// Writes the image with WriteDib into a fresh file and returns its bytes.
HRESULT SaveToBytes(ImageFile& image, BOOL withFileHeader, Bytes* bytes) {
    txtest::TempDir dir;
    const std::string path = dir.File("image.bmp");
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        ADD_FAILURE() << "cannot create " << path;
        // E_NOTIMPL is a code that none of these tests expect from the writer. ADD_FAILURE has
        // already marked the test failed.
        return E_NOTIMPL;
    }
    FileWriter out(file);
    const HRESULT hr = WriteDib(image, out, withFileHeader);
    // The handle is closed before the file is read back, so the read sees the finished file.
    CloseHandle(file);
    *bytes = txtest::ReadFileBytes(path);
    return hr;
}

// The image borrows the caller's pixels, and the box covers the whole width by height. The
// rowPitch may be larger than the bytes one row of pixels takes.
void Describe(ImageFile& image, D3DFORMAT format, UINT width, UINT height, UINT rowPitch,
              const BYTE* pixels) {
    image.format = format;
    image.width = width;
    image.height = height;
    image.depth = 1;
    image.rowPitch = rowPitch;
    image.pixels = pixels;
    image.box = D3DBOX{0, 0, width, height, 0, 1};
}

TEST(BmpSave, OnePixelR8G8B8IsTheSixtyByteFile) {
    const BYTE pixel[3] = {0x11, 0x22, 0x33};
    ImageFile image;
    Describe(image, D3DFMT_R8G8B8, 1, 1, 3, pixel);
    Bytes bytes;
    ASSERT_EQ(SaveToBytes(image, TRUE, &bytes), S_OK);
    // 60 bytes is the 14-byte file header, the 40-byte info header, one row of 3 pixel bytes
    // padded to 4, and 2 trailing zero bytes. The pixels start at 54, which is 14 plus 40. The
    // resolution 0x0B12 is 2834 pixels per metre.
    const Bytes expected = {
        'B',  'M',  60,   0, 0,    0,    0, 0, 0, 0, 54, 0, 0, 0, // file header
        40,   0,    0,    0, 1,    0,    0, 0, 1, 0, 0,  0, 1, 0, 24, 0,
        0,    0,    0,    0, 0,    0,    0, 0,                           // info
        0x12, 0x0B, 0,    0, 0x12, 0x0B, 0, 0, 0, 0, 0,  0, 0, 0, 0,  0, // 2834 dpm
        0x11, 0x22, 0x33, 0,                                             // the row
        0,    0};                                                        // padding
    EXPECT_EQ(bytes, expected);

    // The DIB framing is the same without the first 14 bytes.
    Bytes dib;
    ASSERT_EQ(SaveToBytes(image, FALSE, &dib), S_OK);
    // Without the file header, the DIB framing starts at the 40-byte info header.
    EXPECT_EQ(dib, Bytes(expected.begin() + 14, expected.end()));
}

// Rows are written bottom row first from the image's box, padded to 4 bytes.
TEST(BmpSave, WritesTheBoxBottomUp) {
    // A 4x3 R8G8B8 buffer with a pitch of 16; the box is (1, 1)-(3, 3).
    BYTE buffer[48];
    for (int i = 0; i < 48; ++i)
        buffer[i] = BYTE(i);
    ImageFile image;
    Describe(image, D3DFMT_R8G8B8, 2, 2, 16, buffer);
    // The box starts at column 1, which is byte 3 at 3 bytes per pixel. Row 1 then starts at byte
    // 16 + 3 = 19 and row 2 at 32 + 3 = 35. Row 2 is written first, 6 bytes padded to 8, so the
    // size is 54 + 16 + 2 = 72.
    image.box = D3DBOX{1, 1, 3, 3, 0, 1};
    Bytes bytes;
    ASSERT_EQ(SaveToBytes(image, TRUE, &bytes), S_OK);
    ASSERT_EQ(bytes.size(), 54u + 2 * 8 + 2);
    EXPECT_EQ(U32At(bytes, 2), 72u);
    const Bytes rows(bytes.begin() + 54, bytes.begin() + 70);
    const Bytes expected = {35, 36, 37, 38, 39, 40, 0, 0, 19, 20, 21, 22, 23, 24, 0, 0};
    EXPECT_EQ(rows, expected);
}

TEST(BmpSave, EightBitFormatsCarryTheirColorTables) {
    // These are evenly spaced levels from 0 to 255, rounded: eight steps for 3 bits and four for 2
    // bits.
    static const BYTE levels3[8] = {0, 36, 73, 109, 146, 182, 219, 255};
    static const BYTE levels2[4] = {0, 85, 170, 255};
    PALETTEENTRY palette[256];
    for (int i = 0; i < 256; ++i)
        palette[i] = PALETTEENTRY{BYTE(i), BYTE(255 - i), BYTE(i ^ 0x55), BYTE(i)};
    struct Case {
        D3DFORMAT format;
        const PALETTEENTRY* palette;
    };
    // A P8 image without a palette is expected to get an all-white colour table.
    for (const Case& c : {Case{D3DFMT_L8, nullptr}, Case{D3DFMT_R3G3B2, nullptr},
                          Case{D3DFMT_P8, palette}, Case{D3DFMT_P8, nullptr}}) {
        SCOPED_TRACE(c.format);
        const BYTE pixels[3] = {7, 8, 9};
        ImageFile image;
        Describe(image, c.format, 3, 1, 3, pixels);
        image.palette = c.palette;
        Bytes bytes;
        ASSERT_EQ(SaveToBytes(image, TRUE, &bytes), S_OK);
        // The pixel offset is 1078, which is 54 plus 256 four-byte table entries. The 3-byte row
        // is padded to 4 and followed by 2 trailing bytes, giving 1084. Byte 28 is the low byte of
        // the bit count.
        ASSERT_EQ(bytes.size(), 1078u + 4 + 2);
        EXPECT_EQ(U32At(bytes, 2), 1084u);
        EXPECT_EQ(U32At(bytes, 10), 1078u);
        EXPECT_EQ(bytes[28], 8);
        for (int i = 0; i < 256; ++i) {
            const BYTE* quad = bytes.data() + 54 + 4 * i;
            BYTE r = 255, g = 255, b = 255;
            if (c.format == D3DFMT_L8) {
                r = g = b = BYTE(i);
            } else if (c.format == D3DFMT_R3G3B2) {
                // An R3G3B2 index holds red in its top 3 bits, green in the next 3 and blue in the
                // low 2. For example, 231 gives levels3[7] = 255, levels3[1] = 36 and levels2[3] =
                // 255.
                r = levels3[i >> 5], g = levels3[(i >> 2) & 7], b = levels2[i & 3];
            } else if (c.palette) {
                r = palette[i].peRed, g = palette[i].peGreen, b = palette[i].peBlue;
            }
            // Each table entry is stored as blue, green, red, then a zero byte.
            ASSERT_EQ((std::vector<int>{quad[0], quad[1], quad[2], quad[3]}),
                      (std::vector<int>{b, g, r, 0}))
                << "entry " << i;
        }
        EXPECT_EQ(Bytes(bytes.begin() + 1078, bytes.end()), (Bytes{7, 8, 9, 0, 0, 0}));
    }
}

TEST(BmpSave, OtherFormatsAreRefusedBeforeAnyWrite) {
    const BYTE pixels[4] = {};
    // The file is still created, so an empty result shows the format was refused before any byte
    // was written.
    for (D3DFORMAT format : {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, D3DFMT_DXT1}) {
        ImageFile image;
        Describe(image, format, 1, 1, 4, pixels);
        Bytes bytes;
        EXPECT_EQ(SaveToBytes(image, TRUE, &bytes), E_FAIL);
        EXPECT_TRUE(bytes.empty());
    }
}

// A device that takes no data: every write fails, and the writer says so.
TEST(BmpSave, FailedWritesAreReported) {
    HANDLE full = CreateFileA("/dev/full", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    // Where the device cannot be opened, the test is skipped rather than failed.
    if (full == INVALID_HANDLE_VALUE) GTEST_SKIP() << "/dev/full is not available";
    const BYTE pixel[3] = {1, 2, 3};
    ImageFile image;
    Describe(image, D3DFMT_R8G8B8, 1, 1, 3, pixel);
    FileWriter out(full);
    EXPECT_EQ(WriteDib(image, out, TRUE), E_FAIL);
    CloseHandle(full);
}

} // namespace
