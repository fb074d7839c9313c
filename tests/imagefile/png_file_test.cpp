// The PNG reader on files made in the test with libpng: the format of each
// colour type and depth with its bytes, the palette, gamma, and the files
// and sizes it refuses.
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "imagefile/image_file.h"
#include "imagefile/image_formats.h"
#include "platform/pixel_layout.h"
#include "support/image_encoders.h"
#include "tx/texture.h"

// The project's internals, used unqualified.
using namespace txlib;
using namespace txwin32;

using txtest::Bytes;
using txtest::PngSpec;

namespace {

// Sets loadPixels on the image and then calls the reader on the buffer's pointer and size; with
// FALSE the tests expect the same description (format, rowPitch) and neither pixels nor a palette
// allocated.
HRESULT ReadPng(ImageFile& image, const Bytes& file, BOOL loadPixels = TRUE) {
    image.loadPixels = loadPixels;
    return ReadPng(image, file.data(), UINT(file.size()));
}

// Copies rowPitch times height bytes, padding included; the format cases have one row, so their
// expected bytes are that row exactly, which the rowPitch check below confirms.
Bytes PixelBytes(const ImageFile& image) {
    return Bytes(image.pixels, image.pixels + size_t(image.rowPitch) * image.height);
}

// Samples hold one value per channel per pixel at the file's depth, row after row: Spec(2, 16, 1,
// {0x0102, 0x0304, 0x0506}) is one RGB pixel of 16-bit samples. The height is not set here; tests
// that need more rows set spec.height themselves.
PngSpec Spec(int colorType, int bitDepth, uint32_t width, std::vector<uint16_t> samples) {
    PngSpec spec;
    spec.colorType = colorType;
    spec.bitDepth = bitDepth;
    spec.width = width;
    spec.samples = std::move(samples);
    return spec;
}

// Grey files use the gray value and RGB files the red, green and blue values. As the cases show, a
// pixel equal to the key gets alpha 0 and any other pixel gets full alpha: grey 12 and 200 with
// key 200 give {12, 255, 200, 0}.
PngSpec WithKey(PngSpec spec, uint16_t gray, uint16_t red = 0, uint16_t green = 0,
                uint16_t blue = 0) {
    spec.colorKey = true;
    spec.key.gray = gray;
    spec.key.red = red;
    spec.key.green = green;
    spec.key.blue = blue;
    return spec;
}

// Entry i is (i, 2i, 3i), so index and colour are told apart; uint8_t keeps the components modulo
// 256, so entry 200 of a 256-entry palette is (200, 144, 88).
PngSpec WithPalette(PngSpec spec, int entries) {
    for (int i = 0; i < entries; ++i)
        spec.palette.push_back(png_color{uint8_t(i), uint8_t(2 * i), uint8_t(3 * i)});
    return spec;
}

// Each case names the format the image holds and the one ImageInfo reports; for 16-bit samples the
// reported format is the 8-bit standard one. Bytes are little-endian and colour comes as B, G, R
// with X as 0xFF.
TEST(PngReader, FormatAndBytesOfEachColorTypeAndDepth) {
    struct Case {
        const char* name;
        PngSpec spec;
        D3DFORMAT format;
        D3DFORMAT reported; // in ImageInfo
        Bytes bytes;
    };
    // Grey below 8 bits is scaled to the full range: 2-bit v becomes 85v (3 gives 255) and 4-bit v
    // becomes 17v (7 gives 0x77). Palette indices are kept unscaled. 16-bit 0x1234 is stored as
    // 0x34, 0x12.
    const Case cases[] = {
        {"grey, 1 bit", Spec(0, 1, 2, {0, 1}), D3DFMT_L8, D3DFMT_L8, {0, 255}},
        {"grey, 2 bits", Spec(0, 2, 4, {0, 1, 2, 3}), D3DFMT_L8, D3DFMT_L8, {0, 85, 170, 255}},
        {"grey, 4 bits", Spec(0, 4, 2, {7, 15}), D3DFMT_L8, D3DFMT_L8, {0x77, 0xFF}},
        {"grey, 8 bits", Spec(0, 8, 2, {12, 200}), D3DFMT_L8, D3DFMT_L8, {12, 200}},
        {"grey with a key",
         WithKey(Spec(0, 8, 2, {12, 200}), 200),
         D3DFMT_A8L8,
         D3DFMT_A8L8,
         {12, 255, 200, 0}},
        {"grey of 4 bits with a key",
         WithKey(Spec(0, 4, 2, {15, 3}), 15),
         D3DFMT_A8L8,
         D3DFMT_A8L8,
         {255, 0, 0x33, 255}},
        {"grey, 16 bits",
         Spec(0, 16, 2, {0x1234, 0xABCD}),
         TXFMT_L16,
         D3DFMT_L8,
         {0x34, 0x12, 0xCD, 0xAB}},
        {"grey of 16 bits with a key",
         WithKey(Spec(0, 16, 2, {0x1234, 0xABCD}), 0xABCD),
         TXFMT_A16L16,
         D3DFMT_A8L8,
         {0x34, 0x12, 0xFF, 0xFF, 0xCD, 0xAB, 0, 0}},
        {"RGB",
         Spec(2, 8, 2, {1, 2, 3, 4, 5, 6}),
         D3DFMT_X8R8G8B8,
         D3DFMT_X8R8G8B8,
         {3, 2, 1, 0xFF, 6, 5, 4, 0xFF}},
        {"RGB with a key",
         WithKey(Spec(2, 8, 2, {1, 2, 3, 4, 5, 6}), 0, 4, 5, 6),
         D3DFMT_A8R8G8B8,
         D3DFMT_A8R8G8B8,
         {3, 2, 1, 0xFF, 6, 5, 4, 0}},
        {"RGB, 16 bits",
         Spec(2, 16, 1, {0x0102, 0x0304, 0x0506}),
         TXFMT_R16G16B16,
         D3DFMT_R8G8B8,
         {6, 5, 4, 3, 2, 1}},
        {"RGB of 16 bits with a key",
         WithKey(Spec(2, 16, 1, {0x0102, 0x0304, 0x0506}), 0, 1, 1, 1),
         TXFMT_A16R16G16B16,
         D3DFMT_A8R8G8B8,
         {6, 5, 4, 3, 2, 1, 0xFF, 0xFF}},
        {"palette, 1 bit",
         WithPalette(Spec(3, 1, 3, {1, 0, 1}), 2),
         D3DFMT_P8,
         D3DFMT_P8,
         {1, 0, 1}},
        {"palette, 4 bits",
         WithPalette(Spec(3, 4, 3, {14, 0, 9}), 15),
         D3DFMT_P8,
         D3DFMT_P8,
         {14, 0, 9}},
        {"palette, 8 bits",
         WithPalette(Spec(3, 8, 2, {0, 200}), 256),
         D3DFMT_P8,
         D3DFMT_P8,
         {0, 200}},
        {"grey and alpha",
         Spec(4, 8, 2, {10, 20, 30, 40}),
         D3DFMT_A8L8,
         D3DFMT_A8L8,
         {10, 20, 30, 40}},
        {"grey and alpha, 16 bits",
         Spec(4, 16, 1, {0x0102, 0x0304}),
         TXFMT_A16L16,
         D3DFMT_A8L8,
         {2, 1, 4, 3}},
        {"RGBA", Spec(6, 8, 1, {1, 2, 3, 4}), D3DFMT_A8R8G8B8, D3DFMT_A8R8G8B8, {3, 2, 1, 4}},
        {"RGBA, 16 bits",
         Spec(6, 16, 1, {0x0102, 0x0304, 0x0506, 0x0708}),
         TXFMT_A16R16G16B16,
         D3DFMT_A8R8G8B8,
         {6, 5, 4, 3, 2, 1, 8, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes file = txtest::EncodePng(c.spec);
        ASSERT_FALSE(file.empty());
        ImageFile image;
        ImageInfo info;
        ASSERT_EQ(image.Load(file.data(), UINT(file.size()), &info, TRUE), S_OK);
        EXPECT_EQ(info.ImageFileFormat, TX_IFF_PNG);
        EXPECT_EQ(info.Format, c.reported);
        EXPECT_EQ(image.format, c.format);
        EXPECT_EQ(image.width, c.spec.width);
        EXPECT_EQ(image.height, 1u);
        EXPECT_EQ(image.depth, 1u);
        // With one row and no padding the pitch equals the expected byte count, e.g. 2 pixels of
        // A16L16 give 8.
        EXPECT_EQ(image.rowPitch, c.bytes.size());
        EXPECT_TRUE(image.ownsPixels);
        EXPECT_EQ(PixelBytes(image), c.bytes);
        // Only P8 images carry a palette, and a description read without pixels carries none.
        EXPECT_EQ(image.palette != nullptr, c.format == D3DFMT_P8);

        // Without pixels: the same description, nothing allocated.
        ImageFile described;
        ASSERT_EQ(ReadPng(described, file, FALSE), S_OK);
        EXPECT_EQ(described.format, c.format);
        EXPECT_EQ(described.rowPitch, image.rowPitch);
        EXPECT_EQ(described.pixels, nullptr);
        EXPECT_EQ(described.palette, nullptr);
    }
}

// The file has three palette entries and two tRNS alphas. Entry 2 keeps alpha 255 because the tRNS
// chunk is shorter than the palette, and every entry past the file's palette reads as opaque
// white. The alpha sits in peFlags.
TEST(PngReader, PaletteEntriesTakeTheTransparencyAndTheRestIsOpaqueWhite) {
    PngSpec spec = WithPalette(Spec(3, 4, 2, {0, 2}), 3);
    spec.paletteAlpha = {0, 128};
    const Bytes file = txtest::EncodePng(spec);
    ImageFile image;
    ASSERT_EQ(ReadPng(image, file), S_OK);
    ASSERT_NE(image.palette, nullptr);
    EXPECT_TRUE(image.ownsPalette);
    // expected[3] stands for all of entries 3 to 255. The memcmp checks entries 0 to 3 and the
    // loop checks entries 4 to 255 against expected[3].
    const PALETTEENTRY expected[4] = {
        {0, 0, 0, 0}, {1, 2, 3, 128}, {2, 4, 6, 255}, {255, 255, 255, 255}};
    EXPECT_EQ(std::memcmp(image.palette, expected, sizeof(expected)), 0);
    for (int i = 4; i < 256; ++i)
        EXPECT_EQ(std::memcmp(&image.palette[i], &expected[3], sizeof(PALETTEENTRY)), 0) << i;
}

// With a gAMA chunk and no sRGB chunk the samples are corrected for a screen
// gamma of 2.2 (by libpng, which leaves products within 5% of 1 alone), and
// a palette's colours by the reader's own table, which always applies.
TEST(PngReader, GammaOfSamplesAndPalettes) {
    struct Case {
        const char* name;
        double gamma;
        bool srgb;       // an sRGB chunk beside the gAMA chunk, which it overrides
        BYTE palette128; // what palette colour 128 becomes
        BYTE sample128;  // what the 8-bit sample 128 becomes
        WORD sample8000; // what the 16-bit sample 0x8000 becomes
    };
    // With gamma 1.0 the exponent is 1/2.2, about 0.45455: 255 (128/255)^0.45455 is about 186.4,
    // giving 186, and 65535 (0x8000/65535)^0.45455 is about 47823.6, giving 47824. Gamma 0.45
    // gives a product of 0.99, within 5%, so the samples stay at 128. The palette table still
    // applies exponent 1/0.99: 255 (128/255)^1.0101 is about 127.1, giving 127.
    const Case cases[] = {
        {"no gAMA", 0, false, 128, 128, 0x8000},
        {"gamma 1.0", 1.0, false, 186, 186, 47824},
        {"gamma 1.0 with sRGB", 1.0, true, 128, 128, 0x8000},
        {"gamma 0.45455", 0.45455, false, 128, 128, 0x8000},
        {"gamma 0.45, within 5% of the screen", 0.45, false, 127, 128, 0x8000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Writes the case's gamma into the spec and, for the sRGB cases, places an sRGB chunk
        // right after the header, so the reader meets it before the image data.
        auto load = [&](PngSpec spec, ImageFile& image) {
            spec.gamma = c.gamma;
            Bytes file = txtest::EncodePng(spec);
            ASSERT_FALSE(file.empty());
            if (c.srgb) file = txtest::WithChunksAfterHeader(file, txtest::PngChunk("sRGB", {0}));
            ASSERT_EQ(ReadPng(image, file), S_OK);
        };
        // Components 0 and 255 are fixed points of any power curve, so only the 128 of entry 1 can
        // move.
        PngSpec paletteSpec = Spec(3, 8, 1, {1});
        paletteSpec.palette = {{0, 0, 255}, {128, 255, 0}};
        ImageFile palette;
        load(paletteSpec, palette);
        ASSERT_NE(palette.palette, nullptr);
        const PALETTEENTRY expected[2] = {{0, 0, 255, 255}, {c.palette128, 255, 0, 255}};
        EXPECT_EQ(std::memcmp(palette.palette, expected, sizeof(expected)), 0);

        ImageFile rgb;
        // Stored as B, G, R, X: blue 255 and green 0 stay put whatever the gamma, and red 128
        // takes the case's corrected value.
        load(Spec(2, 8, 1, {128, 0, 255}), rgb);
        EXPECT_EQ(PixelBytes(rgb), (Bytes{255, 0, c.sample128, 0xFF}));
        ImageFile grey16;
        load(Spec(0, 16, 1, {0x8000}), grey16);
        EXPECT_EQ(PixelBytes(grey16), (Bytes{BYTE(c.sample8000), BYTE(c.sample8000 >> 8)}));
    }
}

// 13 x 11 is not a multiple of 8 either way, so the Adam7 passes cover partial blocks at the
// edges. The whole buffers are compared byte for byte.
TEST(PngReader, InterlacedFilesGiveTheSamePixels) {
    PngSpec spec = Spec(6, 8, 13, {});
    spec.height = 11;
    for (uint16_t i = 0; i < 13 * 11 * 4; ++i)
        spec.samples.push_back(uint16_t(i * 7 % 256));
    ImageFile plain;
    ASSERT_EQ(ReadPng(plain, txtest::EncodePng(spec)), S_OK);
    spec.interlaced = true;
    ImageFile interlaced;
    ASSERT_EQ(ReadPng(interlaced, txtest::EncodePng(spec)), S_OK);
    EXPECT_EQ(PixelBytes(interlaced), PixelBytes(plain));
}

// Data that end inside the image data, damaged data and data of another
// kind fail; the chunks after the image data are never read.
TEST(PngReader, DataThatEndEarlyOrAreDamaged) {
    // Stored (uncompressed) image data of a constant sample make the IDAT chunk long, so most cut
    // points fall inside it. 8 is the signature alone, 20 falls inside the 25-byte IHDR chunk, 33
    // ends right after it, and the last cut stops 5 bytes short of the IEND chunk.
    PngSpec spec = Spec(2, 8, 16, {});
    spec.height = 16;
    spec.compression = 0; // stored: the image data are large
    spec.samples.assign(16 * 16 * 3, 0x42);
    const Bytes file = txtest::EncodePng(spec);
    constexpr size_t kEnd = 12; // the IEND chunk
    for (size_t keep :
         {size_t(8), size_t(20), size_t(33), size_t(60), file.size() / 2, file.size() - kEnd - 5}) {
        SCOPED_TRACE(keep);
        ImageFile image;
        EXPECT_EQ(ReadPng(image, Bytes(file.begin(), file.begin() + keep)), E_FAIL);
    }
    ImageFile withoutEnd;
    // Only the IEND chunk is missing: the reader stops after the image data, so the file loads.
    EXPECT_EQ(ReadPng(withoutEnd, Bytes(file.begin(), file.end() - kEnd)), S_OK);

    Bytes damaged = file;
    damaged[file.size() / 2] ^= 0x01; // inside the image data: its CRC fails
    ImageFile image;
    EXPECT_EQ(ReadPng(image, damaged), E_FAIL);

    // The eighth signature byte is 0x0B rather than the standard 0x0A. Size 0 with a null pointer,
    // 7 (shorter than the 8-byte signature) and 12 must all fail, and so must a valid file cut to
    // those sizes.
    const Bytes notPng = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, 0x0B, 0, 0, 0, 0};
    for (size_t size : {size_t(0), size_t(7), notPng.size()}) {
        ImageFile other;
        EXPECT_EQ(ReadPng(other, size ? notPng.data() : nullptr, UINT(size)), E_FAIL);
        EXPECT_EQ(ReadPng(other, file.data(), UINT(size)), E_FAIL);
    }
}

class PngLimits : public ::testing::Test {
protected:
    // Restores the default limit, because the second test lowers it and a later test would
    // otherwise inherit it.
    void TearDown() override { TxSetMaxImagePixels(TX_DEFAULT_MAX_IMAGE_PIXELS); }
};

// A header may claim any size: what is beyond the pixel limit is refused
// before libpng allocates rows, with or without pixels.
TEST_F(PngLimits, SizesBeyondThePixelLimitAreRefused) {
    const Bytes small = txtest::EncodePng(Spec(6, 16, 1, {1, 2, 3, 4}));
    const struct {
        uint32_t width, height;
        HRESULT expected;
    } cases[] = {
        {0x7FFFFFFF, 1, E_FAIL},             // wider than libpng is let read
        {1u << 20, 1u << 20, E_OUTOFMEMORY}, // 2^40 pixels
        {1u << 27, 2, E_OUTOFMEMORY},        // 2^28 pixels of 8 bytes: beyond 1 GiB
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        for (BOOL loadPixels : {TRUE, FALSE}) {
            ImageFile image;
            EXPECT_EQ(ReadPng(image, txtest::WithHeaderSize(small, c.width, c.height), loadPixels),
                      c.expected);
            EXPECT_EQ(image.pixels, nullptr);
        }
    }

    PngSpec spec = Spec(0, 8, 40, {});
    spec.height = 40;
    const Bytes file = txtest::EncodePng(spec);
    // 40 x 40 is 1600 pixels: a limit of 1599 refuses the file and a limit of 1600 accepts it, so
    // a picture exactly at the limit is allowed.
    ASSERT_EQ(TxSetMaxImagePixels(1599), S_OK);
    ImageFile refused;
    EXPECT_EQ(ReadPng(refused, file), E_OUTOFMEMORY);
    ASSERT_EQ(TxSetMaxImagePixels(1600), S_OK);
    ImageFile accepted;
    EXPECT_EQ(ReadPng(accepted, file), S_OK);
}

// Deflated zeros: a few kilobytes that inflate to `size` bytes.
Bytes DeflatedZeros(size_t size) {
    // Feeds one 1 MiB buffer of zeros once per started MiB of `size`, so 64 MiB takes 64 feeds.
    // The inner loop drains output until deflate leaves room in the buffer, which it does once it
    // has taken all the input of that feed.
    z_stream z = {};
    EXPECT_EQ(deflateInit(&z, Z_BEST_COMPRESSION), Z_OK);
    std::vector<Bytef> zeros(1 << 20, 0);
    Bytes out;
    Bytef buffer[1 << 16];
    for (size_t fed = 0; fed < size; fed += zeros.size()) {
        z.next_in = zeros.data();
        z.avail_in = uInt(zeros.size());
        // The last feed finishes the stream: for 64 MiB that is the one at fed = 63 MiB. A size
        // that is not a multiple of 1 MiB is rounded up to the next whole MiB.
        const int flush = fed + zeros.size() >= size ? Z_FINISH : Z_NO_FLUSH;
        do {
            z.next_out = buffer;
            z.avail_out = sizeof(buffer);
            deflate(&z, flush);
            out.insert(out.end(), buffer, buffer + sizeof(buffer) - z.avail_out);
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    return out;
}

// A hundred thousand text chunks and one that inflates to 64 MiB: the
// reader reads none of them, and the picture loads.
TEST_F(PngLimits, ChunksTheReaderDoesNotUseDoNotStopThePicture) {
    Bytes chunks;
    // A keyword, its zero terminator and a one-byte value.
    const Bytes text = {'k', 0, 'v'};
    for (int i = 0; i < 100000; ++i) {
        const Bytes chunk = txtest::PngChunk("tEXt", text);
        chunks.insert(chunks.end(), chunk.begin(), chunk.end());
    }
    Bytes bomb = {'k', 0, 0}; // keyword, its end, deflate
    const Bytes packed = DeflatedZeros(size_t(64) << 20);
    bomb.insert(bomb.end(), packed.begin(), packed.end());
    const Bytes chunk = txtest::PngChunk("zTXt", bomb);
    chunks.insert(chunks.end(), chunk.begin(), chunk.end());

    // The chunks go right after the header, so they lie before the image data and the reader must
    // step over all of them to reach it. The picture is a single 8-bit grey pixel of 77.
    const Bytes file =
        txtest::WithChunksAfterHeader(txtest::EncodePng(Spec(0, 8, 1, {77})), chunks);
    ImageFile image;
    ASSERT_EQ(ReadPng(image, file), S_OK);
    EXPECT_EQ(PixelBytes(image), Bytes{77});
}

} // namespace
