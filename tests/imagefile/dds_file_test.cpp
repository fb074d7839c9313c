// The DDS reader: levels, faces and slices borrowed from the file, the
// pixel-format matching, the variants of current tools, and headers whose
// sizes do not fit the data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "dds_builder.h"
#include "imagefile/dds_file.h"
#include "imagefile/image_file.h"
#include "tx/texture.h"

// The project's internals, used unqualified.
using namespace txlib;
using namespace txwin32;

using ddstest::Bytes;
using ddstest::Dds;
using ddstest::FourCC;
using ddstest::WithFourCC;
using ddstest::WithMasks;

namespace {

// The depth flag bit, the same one that `SetDepth` sets; clearing it leaves the depth field in the
// header but tells the reader to ignore it.
constexpr uint32_t kDepth = 0x800000;
// The cube flag (0x200) together with all six face bits above it, 0x400 through 0x8000: a complete
// cube.
constexpr uint32_t kAllFaces = 0xFE00;
// Where the pixels start when there is no extended header: the 4-byte magic plus the 124-byte
// description, the size that `Build` pads to.
constexpr size_t kHeader = 128;

// Loads straight from the built bytes. The vector's size is narrowed to `UINT`, and `loadPixels`
// is `TRUE` unless a test asks for the description alone.
HRESULT Load(ImageFile& image, const Bytes& bytes, ImageInfo* info = nullptr,
             BOOL loadPixels = TRUE) {
    return image.Load(bytes.data(), UINT(bytes.size()), info, loadPixels);
}

// The levels along nextLevel, the root first.
std::vector<const ImageFile*> Levels(const ImageFile& face) {
    // Follows `nextLevel` only, so on a cube it yields the levels of the one face it is given.
    std::vector<const ImageFile*> levels;
    for (const ImageFile* level = &face; level; level = level->nextLevel.get())
        levels.push_back(level);
    return levels;
}

// The face roots along `nextFace`, the root first; each face's smaller levels hang off its own
// `nextLevel`.
std::vector<const ImageFile*> Faces(const ImageFile& root) {
    std::vector<const ImageFile*> faces;
    for (const ImageFile* face = &root; face; face = face->nextFace.get())
        faces.push_back(face);
    return faces;
}

// A 2-D file of the given FourCC. A `levels` of 0 leaves the level flag unset and the count at 0.
// The pixels count up, so a borrowed pointer can be checked against its offset in the file.
Dds Dxt(uint32_t fourCC, uint32_t width, uint32_t height, uint32_t levels, size_t pixelBytes) {
    Dds dds;
    dds.width = width;
    dds.height = height;
    dds.pixelFormat = WithFourCC(fourCC);
    if (levels) dds.SetLevels(levels);
    dds.pixels = ddstest::Counting(pixelBytes);
    return dds;
}

// Flags 0x41 are the RGB flag (0x40) plus the alpha flag (0x1); four bytes a pixel, with alpha in
// the top byte.
const ddstest::PixelFormat kA8R8G8B8 = WithMasks(0x41, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000);

// A 1 x 1 DXT1 image still takes a whole 4 x 4 block of 8 bytes, so both pitches are 8 and the
// file holds exactly one block after the header.
TEST(DdsLoad, OnePixelDxt1NeedsOneBlock) {
    const Bytes file = Dxt(FourCC('D', 'X', 'T', '1'), 1, 1, 1, 8).Build();
    ImageFile image;
    ImageInfo info;
    ASSERT_EQ(Load(image, file, &info), S_OK);
    EXPECT_EQ(image.fileFormat, TX_IFF_DDS);
    EXPECT_EQ(image.format, D3DFMT_DXT1);
    EXPECT_EQ(image.rowPitch, 8u);
    EXPECT_EQ(image.slicePitch, 8u);
    EXPECT_EQ(image.depth, 1u);
    // Borrowed from the file, never copied.
    EXPECT_EQ(image.pixels, file.data() + kHeader);
    // The pixels point into `file`, so they are valid only as long as `file` lives.
    EXPECT_FALSE(image.ownsPixels);
    EXPECT_EQ(info.ImageFileFormat, TX_IFF_DDS);
    EXPECT_EQ(info.ResourceType, D3DRTYPE_TEXTURE);
    EXPECT_EQ(info.MipLevels, 1u);

    // Cuts one byte off the only block. `Load` reports the refusal as `TXERR_INVALIDDATA`, while
    // `CheckDdsFile` gives its own `E_FAIL`.
    const Bytes cut(file.begin(), file.end() - 1);
    ImageFile none;
    EXPECT_EQ(Load(none, cut), TXERR_INVALIDDATA);
    EXPECT_EQ(CheckDdsFile(cut.data(), cut.size(), nullptr), E_FAIL);
}

// The chain's size, summed level by level from 256 down to 1 (9 levels): 65536 + 16384 + 4096 +
// 1024 + 256 + 64, then 16 for each of 4, 2 and 1, since a level under 4 pixels still takes one
// block. That makes 87408 bytes.
TEST(DdsLoad, FullDxt5ChainHasNineLevelsOfWholeBlocks) {
    size_t bytes = 0;
    for (uint32_t size = 256; size >= 1; size /= 2)
        bytes += size_t((size + 3) / 4) * ((size + 3) / 4) * 16;
    const Bytes file = Dxt(FourCC('D', 'X', 'T', '5'), 256, 256, 9, bytes).Build();
    ImageFile image;
    ImageInfo info;
    ASSERT_EQ(Load(image, file, &info), S_OK);
    EXPECT_EQ(info.MipLevels, 9u);
    const std::vector<const ImageFile*> levels = Levels(image);
    ASSERT_EQ(levels.size(), 9u);
    const BYTE* expected = file.data() + kHeader;
    for (size_t i = 0; i < levels.size(); ++i) {
        SCOPED_TRACE(i);
        // Each level halves the previous one: 256, 128, and so on down to 1 at i = 8.
        const UINT size = 256u >> i;
        EXPECT_EQ(levels[i]->width, size);
        EXPECT_EQ(levels[i]->height, size);
        // Whole blocks across a row: a 2-pixel level has (2 + 3) / 4 = 1 block, so 16 bytes.
        EXPECT_EQ(levels[i]->rowPitch, (size + 3) / 4 * 16);
        // Even the 1 x 1 level holds a whole block.
        EXPECT_GE(levels[i]->slicePitch, 16u);
        EXPECT_EQ(levels[i]->pixels, expected);
        const D3DBOX whole = {0, 0, size, size, 0, 1};
        EXPECT_EQ(std::memcmp(&levels[i]->box, &whole, sizeof whole), 0);
        // The levels lie back to back, each starting where the previous slice ends; the check
        // after the loop shows the chain ends exactly at the end of the file.
        expected += levels[i]->slicePitch;
    }
    EXPECT_EQ(expected, file.data() + file.size());
}

// A level count beyond a full chain down to 1 x 1 x 1 ends the chain there
// (a count of 4 billion makes no 4 billion records); only those levels need
// data.
TEST(DdsLoad, LevelsBeyondAFullChainEndIt) {
    // `count` is the level count written in the header; `sizes` is the chain the reader must build
    // from it.
    struct Case {
        const char* name;
        uint32_t width, height, depth, count;
        std::vector<std::vector<UINT>> sizes; // width, height, depth of each level
    };
    // Each dimension halves but stops at 1, and the chain ends once all three are 1. A 4 x 2 image
    // gives 4 x 2, 2 x 1 and 1 x 1; a 2 x 2 x 8 volume gives four levels, its depth still halving
    // after width and height reach 1.
    const Case cases[] = {
        {"Wide", 4, 2, 0, 0xFFFFFFFFu, {{4, 2, 1}, {2, 1, 1}, {1, 1, 1}}},
        {"Deep", 2, 2, 8, 1000, {{2, 2, 8}, {1, 1, 4}, {1, 1, 2}, {1, 1, 1}}},
        {"CountZeroIsOne", 4, 4, 0, 0, {{4, 4, 1}}},
        {"ShorterChainStays", 8, 8, 0, 2, {{8, 8, 1}, {4, 4, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Dds dds;
        dds.width = c.width;
        dds.height = c.height;
        dds.SetLevels(c.count);
        // A depth of 0 in a case means no depth flag, so the image is 2-D.
        if (c.depth) dds.SetDepth(c.depth);
        dds.pixelFormat = kA8R8G8B8;
        // The data for the expected levels at 4 bytes a pixel. For "Wide" that is 32 + 8 + 4 = 44
        // bytes.
        size_t bytes = 0;
        for (const auto& s : c.sizes)
            bytes += size_t(s[0]) * s[1] * s[2] * 4;
        dds.pixels = ddstest::Counting(bytes);
        const Bytes file = dds.Build();
        ImageFile image;
        ASSERT_EQ(Load(image, file), S_OK);
        const std::vector<const ImageFile*> levels = Levels(image);
        ASSERT_EQ(levels.size(), c.sizes.size());
        for (size_t i = 0; i < levels.size(); ++i) {
            EXPECT_EQ(levels[i]->width, c.sizes[i][0]);
            EXPECT_EQ(levels[i]->height, c.sizes[i][1]);
            EXPECT_EQ(levels[i]->depth, c.sizes[i][2]);
        }
        // The data of those levels, and not one byte less.
        const Bytes cut(file.begin(), file.end() - 1);
        EXPECT_EQ(CheckDdsFile(cut.data(), cut.size(), nullptr), E_FAIL);
    }
}

// The builder's default 4 x 4 size with two levels: 4 * 4 * 4 = 64 bytes, plus 2 * 2 * 4 = 16,
// makes 80 bytes a face, six faces in all.
TEST(DdsLoad, CubeMapsHoldSixFacesOrNone) {
    // 4 x 4 A8R8G8B8 with 2 levels: 64 + 16 bytes a face.
    Dds dds;
    dds.SetLevels(2);
    dds.pixelFormat = kA8R8G8B8;
    // The cube flag with all six face bits.
    dds.caps2 = kAllFaces;
    dds.pixels = ddstest::Counting(6 * 80);
    const Bytes file = dds.Build();
    ImageFile image;
    ImageInfo info;
    ASSERT_EQ(Load(image, file, &info), S_OK);
    EXPECT_EQ(info.ResourceType, D3DRTYPE_CUBETEXTURE);
    EXPECT_EQ(info.MipLevels, 2u);
    const std::vector<const ImageFile*> faces = Faces(image);
    ASSERT_EQ(faces.size(), 6u);
    for (size_t f = 0; f < 6; ++f) {
        SCOPED_TRACE(f);
        const std::vector<const ImageFile*> levels = Levels(*faces[f]);
        ASSERT_EQ(levels.size(), 2u);
        // Face by face, each face's levels from the largest down.
        EXPECT_EQ(levels[0]->pixels, file.data() + kHeader + f * 80);
        EXPECT_EQ(levels[1]->pixels, file.data() + kHeader + f * 80 + 64);
        EXPECT_EQ(levels[1]->width, 2u);
        // Only face roots are linked by `nextFace`; the levels below a face carry no link.
        EXPECT_EQ(levels[1]->nextFace, nullptr);
    }

    // Four faces: refused, whatever the data.
    Dds four = dds;
    // The cube flag with only four of the six face bits.
    four.caps2 = 0x200 | 0x400 | 0x800 | 0x1000 | 0x2000;
    const Bytes fourFile = four.Build();
    const char* reason = nullptr;
    EXPECT_EQ(CheckDdsFile(fourFile.data(), fourFile.size(), &reason), E_FAIL);
    EXPECT_STREQ(reason, "DDS cube map without all six faces");
    ImageFile refused;
    EXPECT_EQ(Load(refused, fourFile), TXERR_INVALIDDATA);

    // The cube flag without face bits: one face.
    Dds flagOnly = dds;
    // The cube flag alone, without face bits, loads as one plain texture from the first face's
    // data.
    flagOnly.caps2 = 0x200;
    ImageFile single;
    ASSERT_EQ(Load(single, flagOnly.Build()), S_OK);
    EXPECT_EQ(single.nextFace, nullptr);
    EXPECT_EQ(single.resourceType, D3DRTYPE_TEXTURE);

    // Six faces with the depth flag: a cube of volumes, which no texture
    // is, whatever the depth (the extended header's path says the same).
    for (uint32_t depth : {2u, 1u, 0u}) {
        SCOPED_TRACE(depth);
        Dds volumes = dds;
        volumes.SetDepth(depth);
        // More than enough data for every face, so the refusal comes from the shape and not from
        // short data.
        volumes.pixels = ddstest::Counting(6 * 80 * std::max(depth, 1u) * 2);
        const Bytes volumesFile = volumes.Build();
        EXPECT_EQ(CheckDdsFile(volumesFile.data(), volumesFile.size(), &reason), E_FAIL);
        EXPECT_STREQ(reason, "DDS cube of volumes");
        ImageFile cubeOfVolumes;
        EXPECT_EQ(Load(cubeOfVolumes, volumesFile), TXERR_INVALIDDATA);
        // `Load`'s last-error text is worded differently from `CheckDdsFile`'s reason for the same
        // fault.
        EXPECT_STREQ(TxGetLastErrorString(), "DDS: a volume texture cannot be a cube");
    }

    // Five faces of data for six: refused.
    Dds shortCube = dds;
    // 5 * 80 + 79 is one byte short of six whole faces.
    shortCube.pixels.resize(5 * 80 + 79);
    const Bytes shortFile = shortCube.Build();
    EXPECT_EQ(CheckDdsFile(shortFile.data(), shortFile.size(), &reason), E_FAIL);
    EXPECT_STREQ(reason, "DDS pixel data shorter than the faces");
}

// A 2 x 3 x 4 volume of 24-bit pixels: rows of 2 * 3 = 6 bytes, slices of 6 * 3 = 18, and 18 * 4 =
// 72 bytes in all.
TEST(DdsLoad, VolumesTakeTheirDepthFromTheDepthFlag) {
    Dds dds;
    dds.width = 2;
    dds.height = 3;
    dds.SetDepth(4);
    dds.pixelFormat = WithMasks(0x40, 24, 0xFF0000, 0xFF00, 0xFF, 0);
    dds.pixels = ddstest::Counting(2 * 3 * 4 * 3);
    ImageFile image;
    ASSERT_EQ(Load(image, dds.Build()), S_OK);
    EXPECT_EQ(image.resourceType, D3DRTYPE_VOLUMETEXTURE);
    EXPECT_EQ(image.format, D3DFMT_R8G8B8);
    EXPECT_EQ(image.depth, 4u);
    EXPECT_EQ(image.rowPitch, 6u);
    EXPECT_EQ(image.slicePitch, 18u);
    const D3DBOX whole = {0, 0, 2, 3, 0, 4};
    EXPECT_EQ(std::memcmp(&image.box, &whole, sizeof whole), 0);

    // A depth of 0 is one slice; a depth without the flag is no depth.
    Dds flat = dds;
    // With the flag still set, a depth of 0 is read as one slice, but the image stays a volume
    // texture.
    flat.depth = 0;
    ImageFile one;
    ASSERT_EQ(Load(one, flat.Build()), S_OK);
    EXPECT_EQ(one.depth, 1u);
    EXPECT_EQ(one.resourceType, D3DRTYPE_VOLUMETEXTURE);
    Dds unflagged = dds;
    // Without the flag the depth field of 4 is ignored. Only the first 18 bytes are needed, and
    // the extra trailing data does not stop the load.
    unflagged.flags &= ~kDepth;
    ImageFile plain;
    ASSERT_EQ(Load(plain, unflagged.Build()), S_OK);
    EXPECT_EQ(plain.depth, 1u);
    EXPECT_EQ(plain.resourceType, D3DRTYPE_TEXTURE);
}

// Flag 0x20 with an 8-bit count reads as P8. The palette comes first, 1024 bytes for 256 four-byte
// entries, and then the pixels. The two counting runs start at different values so the two regions
// can be told apart.
TEST(DdsLoad, PalettizedFormatsBorrowThePaletteBeforeThePixels) {
    Dds dds;
    dds.width = 3;
    dds.height = 2;
    dds.pixelFormat = WithMasks(0x20, 8, 0, 0, 0, 0);
    dds.palette = ddstest::Counting(1024, 7);
    dds.pixels = ddstest::Counting(6, 200);
    const Bytes file = dds.Build();
    ImageFile image;
    ASSERT_EQ(Load(image, file), S_OK);
    EXPECT_EQ(image.format, D3DFMT_P8);
    EXPECT_EQ(reinterpret_cast<const BYTE*>(image.palette), file.data() + kHeader);
    EXPECT_FALSE(image.ownsPalette);
    EXPECT_EQ(image.pixels, file.data() + kHeader + 1024);

    // Without the whole palette there is no image.
    Dds cut = dds;
    // A palette of 1000 bytes out of 1024, and no pixels at all.
    cut.palette.resize(1000);
    cut.pixels.clear();
    const Bytes cutFile = cut.Build();
    const char* reason = nullptr;
    EXPECT_EQ(CheckDdsFile(cutFile.data(), cutFile.size(), &reason), E_FAIL);
    EXPECT_STREQ(reason, "DDS palette cut short");
}

// A row is matched by its flags exactly, and then only by the fields its
// flags call for.
TEST(DdsLoad, PixelFormatsMatchByTheFieldsTheirFlagsCallFor) {
    // `expected` is the format the reader must choose, or `D3DFMT_UNKNOWN` when the record matches
    // no row.
    struct Case {
        const char* name;
        ddstest::PixelFormat pixelFormat;
        D3DFORMAT expected; // D3DFMT_UNKNOWN: refused
    };
    // Flag 0x40 is RGB, 0x1 alpha, 0x2 alpha-only, 0x20 palette, 0x20000 luminance, 0x80000 bump
    // and 0x4 FourCC, as the case names show.
    const Case cases[] = {
        // The alpha flag missing: the alpha mask is not compared.
        {"AlphaMaskWithoutFlagIsX8R8G8B8", WithMasks(0x40, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000),
         D3DFMT_X8R8G8B8},
        // The alpha flag on a format whose row lacks it matches nothing.
        {"AlphaFlagOnR8G8B8", WithMasks(0x41, 24, 0xFF0000, 0xFF00, 0xFF, 0), D3DFMT_UNKNOWN},
        // Luminance rows compare their red mask (and alpha), not the count.
        {"LuminanceBitCountIgnored", WithMasks(0x20000, 16, 0xFF, 0xFF, 0xFF, 0), D3DFMT_L8},
        {"LuminanceWithAlpha", WithMasks(0x20001, 16, 0xFF, 0, 0, 0xFF00), D3DFMT_A8L8},
        // An 8-bit luminance whose mask names the top byte of a 32-bit word
        // (as one writer stores it), and red alone: L8 (dds_reading.cpp).
        {"LuminanceMaskOutsideTheCount", WithMasks(0x20000, 8, 0xFF000000, 0, 0, 0), D3DFMT_L8},
        {"LuminanceMaskOutsideAWiderCount", WithMasks(0x20000, 24, 0xFF000000, 0, 0, 0),
         D3DFMT_UNKNOWN},
        {"AlphaOnly", WithMasks(0x2, 8, 0x12, 0x34, 0x56, 0xFF), D3DFMT_A8},
        {"RedAlone", WithMasks(0x40, 8, 0xFF, 0, 0, 0), D3DFMT_L8},
        {"RedAloneOfSixteenBits", WithMasks(0x40, 16, 0xFF, 0, 0, 0), D3DFMT_UNKNOWN},
        {"R3G3B2", WithMasks(0x40, 8, 0xE0, 0x1C, 0x3, 0), D3DFMT_R3G3B2},
        {"A2B10G10R10AsStoredByOldWriters",
         WithMasks(0x41, 32, 0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000), D3DFMT_A2B10G10R10},
        {"A2B10G10R10TheRightWayRound", WithMasks(0x41, 32, 0x3FF, 0xFFC00, 0x3FF00000, 0xC0000000),
         D3DFMT_A2B10G10R10},
        {"BumpDuDv", WithMasks(0x80000, 16, 0xFF, 0xFF00, 0, 0), D3DFMT_V8U8},
        {"LockableDepth", WithMasks(0x400, 16, 0, 0xFFFF, 0, 0), D3DFMT_D16_LOCKABLE},
        {"Yuy2", WithFourCC(FourCC('Y', 'U', 'Y', '2')), D3DFMT_YUY2},
        {"FourCCWithAlphaFlag",
         [] {
             // The FourCC flag plus the alpha flag: no row has that combination, so the FourCC is
             // never looked at.
             ddstest::PixelFormat pf = WithFourCC(FourCC('D', 'X', 'T', '5'));
             pf.flags |= 0x1;
             return pf;
         }(),
         D3DFMT_UNKNOWN},
        {"RecordOfOtherSize",
         [] {
             // A record size other than 32 is refused whatever the rest of the record says.
             ddstest::PixelFormat pf = WithFourCC(FourCC('D', 'X', 'T', '1'));
             pf.size = 24;
             return pf;
         }(),
         D3DFMT_UNKNOWN},
        {"NoFlags", WithMasks(0, 32, 0xFF0000, 0xFF00, 0xFF, 0), D3DFMT_UNKNOWN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Dds dds;
        dds.pixelFormat = c.pixelFormat;
        // 64 bytes covers a 4 x 4 image of up to 32 bits a pixel, so a refusal comes from the
        // format and not from short data.
        dds.pixels = ddstest::Counting(4 * 4 * 4);
        const Bytes file = dds.Build();
        ImageFile image;
        // A refused record must come with some reason from `CheckDdsFile`, and `Load` must fail as
        // well.
        if (c.expected == D3DFMT_UNKNOWN) {
            const char* reason = nullptr;
            EXPECT_TRUE(FAILED(CheckDdsFile(file.data(), file.size(), &reason)));
            EXPECT_NE(reason, nullptr);
            EXPECT_EQ(Load(image, file), TXERR_INVALIDDATA);
            continue;
        }
        ASSERT_EQ(Load(image, file), S_OK);
        EXPECT_EQ(image.format, c.expected);
        EXPECT_EQ(image.pixels, file.data() + kHeader);
    }
}

// Headers whose sizes the data cannot hold are refused by what they claim,
// before anything past the header is read (the sanitized build shows that
// nothing is).
TEST(DdsLoad, SizesThatTheDataCannotHoldAreRefused) {
    // `expected` is what `CheckDdsFile` returns and `reason` is the text it gives; `Load` refuses
    // every case the same way.
    struct Case {
        const char* name;
        uint32_t width, height, count;
        ddstest::PixelFormat pixelFormat;
        size_t pixelBytes;
        HRESULT expected;
        const char* reason;
    };
    // The DXT1 record shared by the block cases.
    const auto dxt1 = WithFourCC(FourCC('D', 'X', 'T', '1'));
    // 0x10000 squared is 2^32 pixels, past the default limit, hence `E_OUTOFMEMORY`.
    // "LastLevelShort" needs 32 bytes for the 8 x 8 level and 8 for each of 4 x 4, 2 x 2 and 1 x
    // 1, so 56 bytes, and gets 55. A FourCC of 110 is taken as a Direct3D format number.
    const Case cases[] = {
        {"NoWidth", 0, 4, 1, kA8R8G8B8, 64, E_FAIL, "DDS width or height 0"},
        {"NoHeight", 4, 0, 1, kA8R8G8B8, 64, E_FAIL, "DDS width or height 0"},
        {"BeyondThePixelLimit", 0x10000, 0x10000, 1, kA8R8G8B8, 64, E_OUTOFMEMORY,
         "DDS image beyond the pixel limit"},
        {"BlocksBeyondTheData", 0x10000, 0x1000, 1, dxt1, 64, E_FAIL,
         "DDS pixel data shorter than the levels"},
        {"LastLevelShort", 8, 8, 4, dxt1, 8 * 4 + 8 + 8 + 7, E_FAIL,
         "DDS pixel data shorter than the levels"},
        {"FourCCNotRead", 4, 4, 1, WithFourCC(FourCC('E', 'T', 'C', '2')), 64, E_NOTIMPL,
         "DDS FourCC of a format not read"},
        {"SignedBc4FourCC", 4, 4, 1, WithFourCC(FourCC('B', 'C', '4', 'S')), 64, E_NOTIMPL,
         "DDS FourCC of a format that the library does not read"},
        {"FormatNumberNotRead", 4, 4, 1, WithFourCC(110), 512, E_NOTIMPL,
         "DDS Direct3D format number without a DDS format"},
        {"FourCCZero", 4, 4, 1, WithFourCC(0), 64, E_NOTIMPL, "DDS FourCC of a format not read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Dds dds;
        dds.width = c.width;
        dds.height = c.height;
        // `SetLevels` always sets the level flag, even for a count of 1.
        dds.SetLevels(c.count);
        dds.pixelFormat = c.pixelFormat;
        dds.pixels = ddstest::Counting(c.pixelBytes);
        const Bytes file = dds.Build();
        const char* reason = nullptr;
        EXPECT_EQ(CheckDdsFile(file.data(), file.size(), &reason), c.expected);
        EXPECT_STREQ(reason, c.reason);
        ImageFile image;
        // Whatever `CheckDdsFile` returns, including `E_OUTOFMEMORY` and `E_NOTIMPL`, `Load`
        // reports `TXERR_INVALIDDATA`.
        EXPECT_EQ(Load(image, file), TXERR_INVALIDDATA);
    }

    // With the pixel limit raised, a row or a slice beyond 32 bits is still
    // no image: 2^32 - 1 pixels of 4 bytes in a row, 2^32 of them in a slice.
    const UINT64 limit = TxGetMaxImagePixels();
    ASSERT_EQ(TxSetMaxImagePixels(UINT64(1) << 40), S_OK);
    // 0xFFFFFFFF pixels of 4 bytes make a row of nearly 16 GiB, and 0x10000 by 0x10000 makes a
    // slice of 2^34 bytes. Both are refused by size, even though the files carry no pixel data.
    for (const auto& size : {std::pair<uint32_t, uint32_t>{0xFFFFFFFFu, 1},
                             std::pair<uint32_t, uint32_t>{0x10000, 0x10000}}) {
        Dds huge;
        huge.width = size.first;
        huge.height = size.second;
        huge.pixelFormat = kA8R8G8B8;
        const Bytes hugeFile = huge.Build();
        const char* reason = nullptr;
        EXPECT_EQ(CheckDdsFile(hugeFile.data(), hugeFile.size(), &reason), E_FAIL);
        EXPECT_STREQ(reason, "DDS level of more than 4 GiB a slice");
    }
    // Restores the saved limit so later tests see the default.
    TxSetMaxImagePixels(limit);

    // Cut inside the header: other readers' turn, then no image.
    const Bytes whole = Dxt(FourCC('D', 'X', 'T', '1'), 4, 4, 1, 8).Build();
    // No bytes, the magic alone, and one byte short of the 128-byte header.
    for (size_t size : {size_t(0), size_t(4), size_t(127)}) {
        const char* reason = nullptr;
        EXPECT_EQ(CheckDdsFile(whole.data(), size, &reason), E_FAIL) << size;
        EXPECT_NE(reason, nullptr);
    }
}

// The same pixels in the byte orders and records that current tools write.
// They load as the table's formats: borrowed where the bytes are the
// format's, converted into a buffer of the image's own where not.
TEST(DdsLoad, VariantsOfCurrentToolsMapOntoTableFormats) {
    // Four A8R8G8B8 pixels (B, G, R, A bytes) and the same pixels as
    // R, G, B, A bytes.
    const Bytes bgra = {1, 2, 3, 4, 11, 12, 13, 14, 21, 22, 23, 24, 31, 32, 33, 34};
    // The same four pixels with red and blue swapped, as the R, G, B, A order stores them.
    const Bytes rgba = {3, 2, 1, 4, 13, 12, 11, 14, 23, 22, 21, 24, 33, 32, 31, 34};
    const Bytes bgr = {1, 2, 3, 11, 12, 13, 21, 22, 23, 31, 32, 33};
    const Bytes rgb = {3, 2, 1, 13, 12, 11, 23, 22, 21, 33, 32, 31};
    // Builds a file with an extended header. `alphaMode` goes into `miscFlags2`, where 2 turns the
    // block formats into their premultiplied forms.
    auto extended = [](uint32_t dxgi, uint32_t alphaMode = 0) {
        Dds dds;
        dds.pixelFormat = WithFourCC(FourCC('D', 'X', '1', '0'));
        dds.extended = true;
        dds.extension.dxgiFormat = dxgi;
        dds.extension.miscFlags2 = alphaMode;
        return dds;
    };
    // Builds a file from a plain pixel-format record, without an extended header.
    auto masked = [](ddstest::PixelFormat pf) {
        Dds dds;
        dds.pixelFormat = pf;
        return dds;
    };
    struct Case {
        const char* name;
        Dds dds;
        Bytes stored;
        D3DFORMAT format;
        // When `expected` is empty the reader must borrow the stored bytes. Otherwise it must
        // convert them into a buffer of its own that holds exactly `expected`.
        Bytes expected; // empty: the stored bytes, borrowed
    };
    // FourCC values 23, 26 and 32 are taken as Direct3D format numbers. For R8G8, each byte v
    // becomes the 16-bit value v * 257, so 0x12 becomes 0x1212, stored low byte first: red's word,
    // then green's, for each of the four pixels, 16 bytes in all.
    const Case cases[] = {
        {"FourCCHoldingR5G6B5", masked(WithFourCC(23)), Bytes(8, 0x5A), D3DFMT_R5G6B5, {}},
        {"FourCCHoldingA4R4G4B4", masked(WithFourCC(26)), Bytes(8, 0x5A), D3DFMT_A4R4G4B4, {}},
        {"FourCCHoldingA8B8G8R8", masked(WithFourCC(32)), rgba, D3DFMT_A8R8G8B8, bgra},
        {"A8B8G8R8Masks", masked(WithMasks(0x41, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000)), rgba,
         D3DFMT_A8R8G8B8, bgra},
        {"X8B8G8R8Masks", masked(WithMasks(0x40, 32, 0xFF, 0xFF00, 0xFF0000, 0)), rgba,
         D3DFMT_X8R8G8B8, bgra},
        {"B8G8R8Masks", masked(WithMasks(0x40, 24, 0xFF, 0xFF00, 0xFF0000, 0)), rgb, D3DFMT_R8G8B8,
         bgr},
        {"B8G8R8A8", extended(87), bgra, D3DFMT_A8R8G8B8, {}},
        {"B8G8R8X8Srgb", extended(93), bgra, D3DFMT_X8R8G8B8, {}},
        {"B5G6R5", extended(85), Bytes(8, 0x33), D3DFMT_R5G6B5, {}},
        {"B5G5R5A1", extended(86), Bytes(8, 0x33), D3DFMT_A1R5G5B5, {}},
        {"R8G8B8A8", extended(28), rgba, D3DFMT_A8R8G8B8, bgra},
        {"R8G8B8A8Srgb", extended(29), rgba, D3DFMT_A8R8G8B8, bgra},
        {"A8", extended(65), Bytes(4, 0x80), D3DFMT_A8, {}},
        {"R10G10B10A2", extended(24), bgra, D3DFMT_A2B10G10R10, {}},
        // Red and green of 8 bits become the 16-bit channels of G16R16, each
        // value v as v * 257: red in the low word.
        {"R8G8",
         extended(49),
         {0x12, 0xF0, 0, 255, 7, 8, 9, 10},
         D3DFMT_G16R16,
         {0x12, 0x12, 0xF0, 0xF0, 0, 0, 255, 255, 7, 7, 8, 8, 9, 9, 10, 10}},
        {"R8G8Snorm", extended(51), Bytes(8, 0x81), D3DFMT_V8U8, {}},
        {"Bc1", extended(71), Bytes(8, 0x44), D3DFMT_DXT1, {}},
        {"Bc2", extended(74), Bytes(16, 0x44), D3DFMT_DXT3, {}},
        {"Bc2Premultiplied", extended(74, 2), Bytes(16, 0x44), D3DFMT_DXT2, {}},
        {"Bc3Srgb", extended(78), Bytes(16, 0x44), D3DFMT_DXT5, {}},
        {"Bc3Premultiplied", extended(77, 2), Bytes(16, 0x44), D3DFMT_DXT4, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Dds dds = c.dds;
        dds.width = 2;
        dds.height = 2;
        // A 2 x 2 image: the four pixels given in each case.
        dds.pixels = c.stored;
        const Bytes file = dds.Build();
        // The header's length as built: 128 bytes, or 148 when the 20-byte extended header
        // follows.
        const size_t headerBytes = file.size() - c.stored.size();
        ImageFile image;
        ASSERT_EQ(Load(image, file), S_OK);
        EXPECT_EQ(image.format, c.format);
        EXPECT_EQ(image.width, 2u);
        if (c.expected.empty()) {
            EXPECT_EQ(image.pixels, file.data() + headerBytes);
            EXPECT_FALSE(image.ownsPixels);
            continue;
        }
        // A converted image owns its buffer, which is exactly one 2 x 2 slice of the target
        // format.
        EXPECT_TRUE(image.ownsPixels);
        ASSERT_EQ(size_t(image.slicePitch), c.expected.size());
        EXPECT_EQ(Bytes(image.pixels, image.pixels + image.slicePitch), c.expected);

        // The description alone: no conversion, no buffer.
        ImageFile described;
        ImageInfo info;
        ASSERT_EQ(Load(described, file, &info, FALSE), S_OK);
        EXPECT_EQ(info.Format, c.format);
        EXPECT_EQ(described.pixels, nullptr);
    }
}

TEST(DdsLoad, ExtendedHeaderShapesAndRefusals) {
    // 6 * 4 * 4 * 4 = 384 bytes: enough for a cube of 4 x 4 faces, an array of six, or a volume of
    // up to six slices.
    auto extended = [](uint32_t dxgi) {
        Dds dds;
        dds.pixelFormat = WithFourCC(FourCC('D', 'X', '1', '0'));
        dds.extended = true;
        dds.extension.dxgiFormat = dxgi;
        dds.pixels = ddstest::Counting(6 * 4 * 4 * 4);
        return dds;
    };
    Dds cube = extended(87);
    // In the extended header, `miscFlag` 0x4 marks a cube; this path needs no face bits in
    // `caps2`.
    cube.extension.miscFlag = 0x4;
    ImageFile cubeImage;
    ASSERT_EQ(Load(cubeImage, cube.Build()), S_OK);
    EXPECT_EQ(cubeImage.resourceType, D3DRTYPE_CUBETEXTURE);
    EXPECT_EQ(Faces(cubeImage).size(), 6u);

    // An array of six textures: the first, and the count in the description.
    Dds array = extended(87);
    // Only the first element becomes an image; the count shows up only in `ArraySize`.
    array.extension.arraySize = 6;
    const Bytes arrayFile = array.Build();
    ImageFile arrayImage;
    ImageInfo arrayInfo = {};
    ASSERT_EQ(Load(arrayImage, arrayFile, &arrayInfo), S_OK);
    EXPECT_EQ(arrayInfo.ArraySize, 6u);
    EXPECT_EQ(arrayImage.resourceType, D3DRTYPE_TEXTURE);
    EXPECT_EQ(Faces(arrayImage).size(), 1u);
    // 20 bytes is the extended header's five 32-bit fields.
    EXPECT_EQ(arrayImage.pixels, arrayFile.data() + kHeader + 20);
    ImageInfo cubeInfo = {};
    // Loads into an image already used once, this time to see the cube's array size of 1.
    ASSERT_EQ(Load(cubeImage, cube.Build(), &cubeInfo), S_OK);
    EXPECT_EQ(cubeInfo.ArraySize, 1u);

    Dds volume = extended(87);
    // A dimension of 4 is 3-D, where the default 3 is 2-D. The depth comes from the description
    // although the depth flag is unset: three slices of 64 bytes, well within the 384 given.
    volume.extension.dimension = 4;
    volume.depth = 3;
    ImageFile volumeImage;
    ASSERT_EQ(Load(volumeImage, volume.Build()), S_OK);
    EXPECT_EQ(volumeImage.resourceType, D3DRTYPE_VOLUMETEXTURE);
    EXPECT_EQ(volumeImage.depth, 3u);

    struct Case {
        const char* name;
        Dds dds;
        HRESULT expected;
        const char* reason;
    };
    // Seven elements of 64 bytes need 448, more than the 384 given. The last case names the DX10
    // FourCC but carries neither the extended header nor any pixels.
    Dds emptyArray = extended(87);
    emptyArray.extension.arraySize = 0;
    Dds shortArray = extended(87);
    shortArray.extension.arraySize = 7;
    Dds buffer = extended(87);
    buffer.extension.dimension = 1;
    Dds cubeOfVolumes = volume;
    cubeOfVolumes.extension.miscFlag = 0x4;
    Dds premultiplied = extended(87);
    premultiplied.extension.miscFlags2 = 2;
    Dds noExtension = extended(87);
    noExtension.extended = false;
    noExtension.pixels.clear();
    const Case cases[] = {
        {"R32G8X24", extended(19), E_NOTIMPL,
         "DDS extended-header format that no Direct3D 8 format holds"},
        {"SignedBc5", extended(84), E_NOTIMPL,
         "DDS extended-header format that the library does not read"},
        {"EmptyArray", emptyArray, E_FAIL, "DDS texture array of no elements"},
        {"ArrayBeyondTheData", shortArray, E_FAIL, "DDS pixel data shorter than the array"},
        {"Buffer", buffer, E_NOTIMPL, "DDS resource dimension other than 1-D, 2-D or 3-D"},
        {"CubeOfVolumes", cubeOfVolumes, E_FAIL, "DDS cube of volumes"},
        {"PremultipliedB8G8R8A8", premultiplied, E_NOTIMPL,
         "DDS premultiplied alpha in a format without such a form"},
        {"ExtendedHeaderMissing", noExtension, E_FAIL, "DDS extended header cut short"},
    };
    // Only `CheckDdsFile` is exercised here; each case must give its listed code and reason.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes file = c.dds.Build();
        const char* reason = nullptr;
        EXPECT_EQ(CheckDdsFile(file.data(), file.size(), &reason), c.expected);
        EXPECT_STREQ(reason, c.reason);
    }
}

} // namespace
