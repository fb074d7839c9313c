// The TGA reader on files built in the test: formats, orientations, raw and
// run-length data, colour maps, and the headers and data it refuses.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "imagefile/image_file.h"
#include "imagefile/image_formats.h"
#include "tga_builder.h"
#include "tx/texture.h"

// The project's internals, used unqualified.
using namespace txlib;
using namespace txwin32;

using tgatest::Bytes;
using tgatest::Tga;

namespace {

HRESULT ReadTga(ImageFile& image, const Bytes& file, BOOL loadPixels = TRUE) {
    image.loadPixels = loadPixels;
    return ReadTga(image, file.data(), UINT(file.size()));
}

std::vector<DWORD> Pixels32(const ImageFile& image) {
    std::vector<DWORD> out;
    for (UINT y = 0; y < image.height; ++y)
        for (UINT x = 0; x < image.width; ++x) {
            DWORD v;
            std::memcpy(&v, image.pixels + size_t(y) * image.rowPitch + 4 * x, 4);
            out.push_back(v);
        }
    return out;
}

Bytes AsBytes(const std::vector<DWORD>& pixels) {
    Bytes out;
    for (DWORD p : pixels)
        dibtest::PutU32(out, p);
    return out;
}

// A 3x2 A8R8G8B8 picture in memory order (top row first, left to right).
// Equal neighbours make runs, some of which cross a row in every stored
// order.
const std::vector<DWORD> kPicture = {0xFF0000AA, 0xFF0000AA, 0x80BB0000,
                                     0x80BB0000, 0x00CC00CC, 0x00CC00CC};
constexpr uint16_t kWidth = 3, kHeight = 2;

// The picture in the order a file with `descriptor` stores it.
std::vector<DWORD> StoredOrder(uint8_t descriptor) {
    const bool topDown = descriptor & 0x20, rightToLeft = descriptor & 0x10;
    std::vector<DWORD> stored;
    for (int r = 0; r < kHeight; ++r)
        for (int c = 0; c < kWidth; ++c) {
            const int y = topDown ? r : kHeight - 1 - r;
            const int x = rightToLeft ? kWidth - 1 - c : c;
            stored.push_back(kPicture[size_t(y) * kWidth + x]);
        }
    return stored;
}

// Runs of equal pixels and literals between them, regardless of rows.
Bytes RunLengthPackets(const std::vector<DWORD>& stored) {
    Bytes out;
    for (size_t i = 0; i < stored.size();) {
        size_t n = 1;
        while (i + n < stored.size() && stored[i + n] == stored[i])
            ++n;
        if (n > 1) {
            tgatest::PutRun(out, unsigned(n), AsBytes({stored[i]}));
        } else {
            tgatest::PutLiterals(out, 1, AsBytes({stored[i]}));
        }
        i += n;
    }
    return out;
}

TEST(TgaReader, EveryOrientationRawAndRunLengthGivesThePicture) {
    for (uint8_t descriptor : {0x00, 0x10, 0x20, 0x30}) {
        const std::vector<DWORD> stored = StoredOrder(descriptor);
        Bytes oneLiteral;
        tgatest::PutLiterals(oneLiteral, 6, AsBytes(stored));
        struct Coding {
            const char* name;
            uint8_t imageType;
            Bytes pixels;
        };
        for (const Coding& coding :
             {Coding{"raw", 2, AsBytes(stored)}, Coding{"runs", 10, RunLengthPackets(stored)},
              Coding{"one literal", 10, oneLiteral}}) {
            SCOPED_TRACE(std::string(coding.name) + ", descriptor " + std::to_string(descriptor));
            Tga tga;
            tga.imageType = coding.imageType;
            tga.width = kWidth;
            tga.height = kHeight;
            tga.descriptor = descriptor | 0x08; // eight alpha bits: not used
            tga.pixels = coding.pixels;
            const Bytes file = tga.Build();
            ImageFile image;
            ASSERT_EQ(ReadTga(image, file), S_OK);
            EXPECT_EQ(image.format, D3DFMT_A8R8G8B8);
            EXPECT_EQ(image.rowPitch, 12u);
            EXPECT_EQ(Pixels32(image), kPicture);
            // Only a raw file stored top-down, left to right is used in place.
            const bool direct = coding.imageType == 2 && descriptor == 0x20;
            EXPECT_EQ(image.ownsPixels, direct ? FALSE : TRUE);
            if (direct) {
                EXPECT_EQ(image.pixels, file.data() + 18);
            }
        }
    }
}

TEST(TgaReader, FormatsOfEachKindAndDepth) {
    struct Case {
        uint8_t imageType;
        uint8_t depth;
        D3DFORMAT format;
        UINT bytes;
    };
    const Case cases[] = {
        {1, 8, D3DFMT_P8, 1},      {2, 15, D3DFMT_X1R5G5B5, 2}, {2, 16, D3DFMT_A1R5G5B5, 2},
        {2, 24, D3DFMT_R8G8B8, 3}, {2, 32, D3DFMT_A8R8G8B8, 4}, {3, 8, D3DFMT_L8, 1},
        {9, 8, D3DFMT_P8, 1},      {11, 8, D3DFMT_L8, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.imageType) * 100 + c.depth);
        Tga tga;
        tga.imageType = c.imageType;
        tga.pixelDepth = c.depth;
        tga.width = 5;
        tga.height = 3;
        if ((c.imageType & 3) == 1) {
            tga.colorMapType = 1;
            tga.colorMapEntrySize = 24;
        }
        const bool runLength = c.imageType & 8;
        for (int row = 0; row < 3; ++row) {
            if (runLength)
                tgatest::PutRun(tga.pixels, 5, Bytes(c.bytes, uint8_t(0x11 * (row + 1))));
            else
                tga.pixels.insert(tga.pixels.end(), 5 * c.bytes, uint8_t(0x11 * (row + 1)));
        }
        const Bytes file = tga.Build();
        ImageFile image;
        ImageInfo info;
        ASSERT_EQ(image.Load(file.data(), UINT(file.size()), &info, TRUE), S_OK);
        EXPECT_EQ(info.ImageFileFormat, TX_IFF_TGA);
        EXPECT_EQ(info.Format, c.format);
        EXPECT_EQ(image.format, c.format);
        EXPECT_EQ(image.width, 5u);
        EXPECT_EQ(image.height, 3u);
        EXPECT_EQ(image.depth, 1u);
        EXPECT_EQ(image.rowPitch, 5 * c.bytes);
        for (UINT y = 0; y < 3; ++y)
            EXPECT_EQ(image.pixels[y * image.rowPitch + 5 * c.bytes - 1], 0x11 * (y + 1));
    }
}

TEST(TgaReader, HeadersThatAreRefused) {
    struct Case {
        const char* name;
        void (*change)(Tga&);
    };
    const Case cases[] = {
        {"colour-map type 2", [](Tga& t) { t.colorMapType = 2; }},
        {"image type 0 (no image)", [](Tga& t) { t.imageType = 0; }},
        {"image type 8 (no image, run-length)", [](Tga& t) { t.imageType = 8; }},
        {"image type bit 2", [](Tga& t) { t.imageType = 6; }},
        {"image type 32", [](Tga& t) { t.imageType = 34; }},
        {"width 0", [](Tga& t) { t.width = 0; }},
        {"height 0", [](Tga& t) { t.height = 0; }},
        {"true colour of 8 bits", [](Tga& t) { t.pixelDepth = 8; }},
        {"true colour of 31 bits", [](Tga& t) { t.pixelDepth = 31; }},
        {"grey of 16 bits",
         [](Tga& t) {
             t.imageType = 3;
             t.pixelDepth = 16;
         }},
        {"colour-mapped without a colour map",
         [](Tga& t) {
             t.imageType = 1;
             t.pixelDepth = 8;
         }},
        {"colour-mapped of 16 bits",
         [](Tga& t) {
             t.imageType = 1;
             t.colorMapType = 1;
             t.colorMapEntrySize = 24;
             t.pixelDepth = 16;
         }},
        {"colour-map entries of 8 bits",
         [](Tga& t) {
             t.colorMapType = 1;
             t.colorMapEntrySize = 8;
         }},
        {"colour map beyond the data",
         [](Tga& t) {
             t.colorMapLength = 200;
             t.colorMapEntrySize = 24;
         }},
        {"image ID beyond the data", [](Tga& t) { t.id.assign(250, 'x'), t.pixels.resize(2); }},
        {"raw pixels cut short", [](Tga& t) { t.pixels.pop_back(); }},
        {"bottom-up raw pixels cut short",
         [](Tga& t) {
             t.descriptor = 0;
             t.pixels.pop_back();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tga tga;
        tga.width = 2;
        tga.height = 2;
        tga.pixels = Bytes(16, 0x40);
        c.change(tga);
        Bytes file = tga.Build();
        if (!tga.id.empty()) file.resize(100); // inside the ID
        ImageFile image;
        EXPECT_EQ(ReadTga(image, file), E_FAIL);
    }
    const Bytes header = Tga().Build();
    for (size_t size : {size_t(0), size_t(17)}) {
        ImageFile image;
        EXPECT_EQ(ReadTga(image, header.data(), UINT(size)), E_FAIL) << size;
    }
}

// A packet that runs past a row's end goes on in the next stored row, in the
// same direction; one that runs past the last pixel, and data that end
// inside a packet, are refused.
TEST(TgaReader, RunLengthPacketsAcrossRowsAndPastTheEnd) {
    const Bytes grey = {0x10, 0x20, 0x30, 0x40};
    Tga tga;
    tga.imageType = 11; // grey, run-length
    tga.pixelDepth = 8;
    tga.width = 4;
    tga.height = 3;
    tga.descriptor = 0x10;                     // bottom-up, right to left
    tgatest::PutRun(tga.pixels, 6, {0x10});    // stored row 0 and half of row 1
    tgatest::PutLiterals(tga.pixels, 4, grey); // the rest of row 1 and half of row 2
    tgatest::PutRun(tga.pixels, 2, {0x50});
    ImageFile image;
    ASSERT_EQ(ReadTga(image, tga.Build()), S_OK);
    const Bytes expected = {0x50, 0x50, 0x40, 0x30,  // stored row 2, right to left
                            0x20, 0x10, 0x10, 0x10,  // stored row 1
                            0x10, 0x10, 0x10, 0x10}; // stored row 0
    EXPECT_EQ(Bytes(image.pixels, image.pixels + 12), expected);

    struct Case {
        const char* name;
        Bytes packets;
    };
    // After 11 of the 12 pixels: a run of 2, two literals.
    const Case refused[] = {
        {"run past the last pixel", {0x8A, 9, 0x81, 1}},
        {"literals past the last pixel", {0x8A, 9, 0x01, 1, 2}},
        {"no packet", {}},
        {"run without its value", {0x85}},
        {"literals cut short", {0x03, 1, 2}},
        {"too few packets", {0x84, 7}},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        Tga cut = tga;
        cut.pixels = c.packets;
        ImageFile partial;
        EXPECT_EQ(ReadTga(partial, cut.Build()), E_FAIL);
    }
}

TEST(TgaReader, ColorMapEntriesOfEverySize) {
    struct Case {
        uint8_t entrySize;
        Bytes stored; // two entries
        PALETTEENTRY first, second;
    };
    const Case cases[] = {
        {15, {0xFF, 0x7F, 0x00, 0x80}, {255, 255, 255, 255}, {0, 0, 0, 255}},
        {16, {0xFF, 0x7F, 0x00, 0x80}, {255, 255, 255, 0}, {0, 0, 0, 255}},
        {16, {0x1F, 0x00, 0xE0, 0x83}, {0, 0, 255, 0}, {0, 255, 0, 255}},
        {24, {0x01, 0x02, 0x03, 0x04, 0x05, 0x06}, {3, 2, 1, 255}, {6, 5, 4, 255}},
        {32, {1, 2, 3, 4, 5, 6, 7, 8}, {3, 2, 1, 4}, {7, 6, 5, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.entrySize));
        Tga tga;
        tga.imageType = 1;
        tga.colorMapType = 1;
        tga.colorMapEntrySize = c.entrySize;
        tga.colorMapFirst = 16;
        tga.colorMapLength = 2;
        tga.colorMap = c.stored;
        tga.pixelDepth = 8;
        tga.pixels = {16};
        ImageFile image;
        ASSERT_EQ(ReadTga(image, tga.Build()), S_OK);
        ASSERT_NE(image.palette, nullptr);
        EXPECT_TRUE(image.ownsPalette);
        auto same = [](const PALETTEENTRY& a, const PALETTEENTRY& b) {
            return std::memcmp(&a, &b, sizeof(a)) == 0;
        };
        EXPECT_TRUE(same(image.palette[16], c.first));
        EXPECT_TRUE(same(image.palette[17], c.second));
        for (int i : {0, 15, 18, 255})
            EXPECT_TRUE(same(image.palette[i], PALETTEENTRY{255, 255, 255, 255})) << i;
    }
}

TEST(TgaReader, ColorMapsThatDoNotFitThePalette) {
    Tga tga;
    tga.imageType = 1;
    tga.colorMapType = 1;
    tga.colorMapEntrySize = 24;
    tga.colorMapFirst = 250;
    tga.colorMapLength = 7; // entries 250 to 256
    tga.colorMap = Bytes(21, 9);
    tga.pixelDepth = 8;
    tga.pixels = {0};
    ImageFile image;
    EXPECT_EQ(ReadTga(image, tga.Build()), E_FAIL);
    // Without pixels no palette is built, and the description stands.
    ImageFile described;
    EXPECT_EQ(ReadTga(described, tga.Build(), FALSE), S_OK);
    EXPECT_EQ(described.format, D3DFMT_P8);
    EXPECT_EQ(described.palette, nullptr);
}

// The image ID and a colour map that the image does not use are skipped by
// their sizes; without pixels only the description is filled.
TEST(TgaReader, SkipsTheIdAndAnUnusedColorMap) {
    Tga tga;
    tga.id = Bytes(7, '#');
    tga.colorMapLength = 3;
    tga.colorMapEntrySize = 15; // two bytes each, though the type says no map
    tga.colorMap = Bytes(6, 0xEE);
    tga.pixelDepth = 24;
    tga.width = 2;
    tga.pixels = {1, 2, 3, 4, 5, 6};
    const Bytes file = tga.Build(); // the image borrows its pixels
    ImageFile image;
    ASSERT_EQ(ReadTga(image, file), S_OK);
    EXPECT_EQ(Bytes(image.pixels, image.pixels + 6), tga.pixels);
    EXPECT_EQ(image.palette, nullptr);

    ImageFile described;
    ASSERT_EQ(ReadTga(described, file, FALSE), S_OK);
    EXPECT_EQ(described.format, D3DFMT_R8G8B8);
    EXPECT_EQ(described.width, 2u);
    EXPECT_EQ(described.rowPitch, 6u);
    EXPECT_EQ(described.pixels, nullptr);
}

// A few bytes of run-length data may claim 65535 x 65535 pixels: refused by
// the pixel limit before anything is allocated, whether or not pixels are
// asked for.
TEST(TgaReader, SizesBeyondThePixelLimitAreRefused) {
    Tga tga;
    tga.imageType = 10;
    tga.width = 65535;
    tga.height = 65535;
    for (int i = 0; i < 4; ++i)
        tgatest::PutRun(tga.pixels, 128, {1, 2, 3, 4});
    for (BOOL loadPixels : {TRUE, FALSE}) {
        ImageFile image;
        EXPECT_EQ(ReadTga(image, tga.Build(), loadPixels), E_OUTOFMEMORY);
        EXPECT_EQ(image.pixels, nullptr);
    }
}

} // namespace
