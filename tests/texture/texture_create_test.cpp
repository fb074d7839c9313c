// Texture creation from image files: size, levels, format, colour keys and
// palettes, how the levels are made, the pools, cube and volume textures, and
// that no failure leaves anything alive.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "imagefile/dib_builder.h"
#include "texture/texture_create.h"
#include "texture_test_device.h"

// The project's internals, used unqualified.
using namespace txlib;
using namespace txwin32;

namespace {

using texturetest::HalveByBox;
using texturetest::NoisePixels;
using texturetest::ReadPixels32;
using texturetest::ReadVolume32;
using texturetest::WritePixels32;

// The image filter the reference textures load level 0 with wherever a test leaves the filter at
// TX_DEFAULT, so the comparisons expect the creation calls to stretch and dither with the triangle
// filter by default.
const DWORD kTriangleDither = TX_FILTER_TRIANGLE | TX_FILTER_DITHER;

// Pixels as the loads take them: rows top-down, tightly packed.
struct Picture {
    // Pixel counts and byte size of one pixel; a zero anywhere gives an empty picture and a zero
    // pitch.
    UINT width = 0;
    UINT height = 0;
    UINT bytesPerPixel = 0;
    std::vector<BYTE> bytes;
    // Rows carry no padding, so a 100-pixel row of 3-byte pixels is 300 bytes; this is the pitch
    // handed to TxLoadSurfaceFromMemory for the same bytes.
    UINT Pitch() const { return width * bytesPerPixel; }
    // The whole picture, used as the source rectangle when a reference texture is loaded from
    // these bytes.
    RECT Rect() const { return RECT{0, 0, LONG(width), LONG(height)}; }
};

// 24-bit noise: B, G, R bytes as D3DFMT_R8G8B8 lays them out.
Picture Noise24(UINT width, UINT height, DWORD seed) {
    // Bytes start empty and grow by three per noise pixel below.
    Picture p{width, height, 3, {}};
    // One noise DWORD per pixel; its low three bytes become B, G, R in that order and the top byte
    // is dropped, so 0x11223344 gives 0x44, 0x33, 0x22.
    for (DWORD pixel : NoisePixels(size_t(width) * height, seed))
        p.bytes.insert(p.bytes.end(), {BYTE(pixel), BYTE(pixel >> 8), BYTE(pixel >> 16)});
    return p;
}

// A bitmap file holding the picture bottom-up with padded rows; a colour
// table (0x00RRGGBB entries) for 8-bit pictures.
dibtest::Bytes BitmapFile(const Picture& p, const std::vector<uint32_t>& table = {}) {
    // The picture's fields fill a dibtest::Dib; 1, 2 or 3 bytes per pixel become a bit count of 8,
    // 16 or 24.
    dibtest::Dib dib;
    dib.width = int32_t(p.width);
    dib.height = int32_t(p.height);
    dib.bitCount = uint16_t(p.bytesPerPixel * 8);
    dib.table = table;
    // Rows are rounded up to a multiple of four bytes: a 5-pixel 24-bit row of 15 bytes takes 16,
    // while 100 pixels at 3 bytes (300) need no padding.
    const UINT stride = (p.Pitch() + 3) & ~3u;
    // Counts y from height - 1 down to 0, so the file holds the bottom row first; the test comes
    // before the decrement, so the unsigned counter never wraps into the loop.
    for (UINT y = p.height; y-- > 0;) {
        const auto row = p.bytes.begin() + size_t(y) * p.Pitch();
        dib.pixels.insert(dib.pixels.end(), row, row + p.Pitch());
        // Zero bytes fill each row out to the padded stride.
        dib.pixels.resize(dib.pixels.size() + stride - p.Pitch(), 0);
    }
    // The built bitmap is wrapped with a file header, which is what the file and in-memory loads
    // take as a bitmap file.
    return dibtest::WithFileHeader(dib.Build());
}

// Reads one byte per pixel, copying only Width bytes of each row so that any pitch padding is
// skipped; it locks the surface itself, so it suits only lockable surfaces such as the P8 level of
// a managed texture.
std::vector<BYTE> ReadPixels8(IDirect3DSurface8* surface) {
    D3DSURFACE_DESC desc;
    EXPECT_EQ(surface->GetDesc(&desc), D3D_OK);
    D3DLOCKED_RECT locked;
    std::vector<BYTE> pixels;
    EXPECT_EQ(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    for (UINT y = 0; y < desc.Height; ++y) {
        const BYTE* row = static_cast<const BYTE*>(locked.pBits) + size_t(y) * locked.Pitch;
        pixels.insert(pixels.end(), row, row + desc.Width);
    }
    // Unlocks before returning so that later locks and the release at the end of the test find the
    // surface free.
    surface->UnlockRect();
    return pixels;
}

// Makes `image` describe borrowed A8R8G8B8 pixels.
void Describe(ImageFile* image, const std::vector<DWORD>& pixels, UINT width, UINT height,
              UINT depth = 1) {
    // The image only points at `pixels`, so the vector must outlive every use of the image and
    // must not be resized meanwhile.
    image->format = D3DFMT_A8R8G8B8;
    image->pixels = reinterpret_cast<const BYTE*>(pixels.data());
    image->width = width;
    image->height = height;
    image->depth = depth;
    // The box covers the whole image, so the whole of it is the source region.
    image->box = D3DBOX{0, 0, width, height, 0, depth};
    // Four bytes per A8R8G8B8 pixel, no padding: a 4-wide image has a 16-byte row pitch.
    image->rowPitch = width * 4;
    // Only deep images get a slice pitch; for 4x4x4 it is 64, the same 16 and 64 that the volume
    // test passes to TxLoadVolumeFromMemory.
    image->slicePitch = depth > 1 ? width * height * 4 : 0;
}

// Adds to the profile-device fixture a creation call that takes a ResourceRequest, a read-back
// that works for any pool, and a level-by-level comparison of two textures.
class CreateTextureTest : public texturetest::ProfileDeviceTest {
protected:
    // Unpacks the request into TxCreateTextureFromFileInMemoryEx, expects the given HRESULT, and
    // hands whatever was created to Keep; failing cases get nullptr back.
    IDirect3DTexture8* Create(IDirect3DDevice8* device, const dibtest::Bytes& file,
                              const ResourceRequest& r, HRESULT expected = S_OK,
                              ImageInfo* info = nullptr) {
        IDirect3DTexture8* texture = nullptr;
        EXPECT_EQ(TxCreateTextureFromFileInMemoryEx(device, file.data(), UINT(file.size()), r.width,
                                                    r.height, r.mipLevels, r.usage, r.format,
                                                    r.pool, r.filter, r.mipFilter, r.colorKey, info,
                                                    r.palette, &texture),
                  expected);
        // A failed creation yields nullptr here, which the failure tests compare against.
        return Keep(texture);
    }

    // Reads a level of any pool through a system-memory copy.
    std::vector<DWORD> ReadAnyPool(IDirect3DDevice8* device, IDirect3DTexture8* texture,
                                   UINT level) {
        // The level's size and format make a matching image surface, so the copy needs no
        // conversion.
        D3DSURFACE_DESC desc;
        EXPECT_EQ(texture->GetLevelDesc(level, &desc), D3D_OK);
        IDirect3DSurface8* copy = ImageSurface(device, desc.Width, desc.Height, desc.Format);
        // CopyRects with no rectangles copies the whole level, which lets default-pool levels be
        // read without locking them.
        EXPECT_EQ(device->CopyRects(Level(texture, level), nullptr, 0, copy, nullptr), D3D_OK);
        return ReadPixels32(copy);
    }

    // Both textures are read by locking, so both must be lockable; the count is asserted first so
    // that the loop never asks the reference for a level it lacks.
    void ExpectSameLevels(IDirect3DTexture8* made, IDirect3DTexture8* byHand) {
        ASSERT_EQ(made->GetLevelCount(), byHand->GetLevelCount());
        for (UINT i = 0; i < made->GetLevelCount(); ++i)
            EXPECT_EQ(ReadPixels32(Level(made, i)), ReadPixels32(Level(byHand, i)))
                << "level " << i;
    }
};

// Shows that TxCreateTextureFromFile picks size, levels, format, pool and usage itself, and that
// its levels equal a by-hand triangle load followed by box filtering.
TEST_F(CreateTextureTest, BitmapFileWithEveryDefault) {
    struct Case {
        const char* profile;
        UINT width, height, levels;
    };
    // 100x60 becomes 128x64 with eight levels (128 down to 1) where only powers of two are
    // allowed, and stays 100x60 with seven levels (100, 50, 25, 12, 6, 3, 1) otherwise.
    const Case cases[] = {
        {"pow2-only", 128, 64, 8}, // stretched to powers of two
        {"default", 100, 60, 7},   // kept as it is
    };
    const Picture picture = Noise24(100, 60, 1);
    // The file goes to disk because TxCreateTextureFromFile takes a path.
    txtest::TempDir dir;
    const std::string path = dir.File("picture.bmp");
    ASSERT_TRUE(txtest::WriteFileBytes(path, BitmapFile(picture)));

    for (const Case& c : cases) {
        SCOPED_TRACE(c.profile);
        IDirect3DDevice8* device = Device(c.profile);
        IDirect3DTexture8* texture = nullptr;
        // Keep follows the assert, so a failed creation leaves nothing to release.
        ASSERT_EQ(TxCreateTextureFromFile(device, path.c_str(), &texture), S_OK);
        Keep(texture);
        ASSERT_EQ(texture->GetLevelCount(), c.levels);
        D3DSURFACE_DESC desc;
        ASSERT_EQ(texture->GetLevelDesc(0, &desc), D3D_OK);
        EXPECT_EQ(desc.Width, c.width);
        EXPECT_EQ(desc.Height, c.height);
        // A 24-bit file arrives as X8R8G8B8, with managed pool and no usage flags, when nothing is
        // requested.
        EXPECT_EQ(desc.Format, D3DFMT_X8R8G8B8);
        EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
        EXPECT_EQ(desc.Usage, 0u);

        // The same steps by hand: the picture stretched with the triangle
        // filter and dithering, the levels below box-filtered from it.
        IDirect3DTexture8* byHand = Texture(device, c.width, c.height, 0, D3DFMT_X8R8G8B8);
        // The whole 100x60 picture is the source, stretched to the level's size when that differs.
        const RECT rect = picture.Rect();
        ASSERT_EQ(TxLoadSurfaceFromMemory(Level(byHand, 0), nullptr, nullptr, picture.bytes.data(),
                                          D3DFMT_R8G8B8, picture.Pitch(), nullptr, &rect,
                                          kTriangleDither, 0),
                  S_OK);
        // Source level 0 and the box filter build every lower level from the top one.
        ASSERT_EQ(TxFilterTexture(byHand, nullptr, 0, TX_FILTER_BOX), S_OK);
        ExpectSameLevels(texture, byHand);
    }

    // Where nothing is resampled the file's colours arrive unchanged.
    IDirect3DTexture8* plain = nullptr;
    // The default profile keeps 100x60, so level 0 is not resampled.
    ASSERT_EQ(TxCreateTextureFromFile(Device(), path.c_str(), &plain), S_OK);
    Keep(plain);
    const std::vector<DWORD> top = ReadPixels32(Level(plain, 0));
    for (size_t i = 0; i < top.size(); ++i) {
        const BYTE* bgr = &picture.bytes[3 * i];
        // Only the low 24 bits are compared, because the X8 byte of X8R8G8B8 carries no colour.
        ASSERT_EQ(top[i] & 0xFFFFFFu, DWORD(bgr[2]) << 16 | DWORD(bgr[1]) << 8 | bgr[0])
            << "pixel " << i;
    }
}

// A file of a hundred bytes whose run lengths would decode to hundreds of
// millions of pixels is refused by its reader: nothing is decoded, resampled
// or created.
TEST_F(CreateTextureTest, RunLengthBombsAreRefused) {
    struct Case {
        const char* name;
        int32_t width, height;
        uint16_t bitCount;
        uint32_t compression;
    };
    // Compression 2 is RLE4 and 1 is RLE8; the stated dimensions are vast against a body of two
    // bytes.
    for (const Case& c : {Case{"Rle4", 5177471, 64, 4, 2}, Case{"Rle8", 32768, 32767, 8, 1}}) {
        SCOPED_TRACE(c.name);
        dibtest::Dib dib;
        dib.width = c.width;
        dib.height = c.height;
        dib.bitCount = c.bitCount;
        dib.compression = c.compression;
        dib.table = {0x000000, 0xFFFFFF};
        dib.colorsUsed = 2;
        // The escape pair ends the bitmap at once, so the file is tiny whatever its header claims.
        dib.pixels = {0, 1}; // end of bitmap
        ImageInfo info = {};
        // A non-null texture here would mean the reader had accepted the header; the info is
        // passed too, so the refusal is checked with it being filled in.
        EXPECT_EQ(Create(Device(), dibtest::WithFileHeader(dib.Build()), ResourceRequest{},
                         TXERR_INVALIDDATA, &info),
                  nullptr);
    }
}

TEST_F(CreateTextureTest, ColorKeyOnAPaletteMakesItsEntryTransparent) {
    std::vector<uint32_t> table(256);
    // Gives each of the 256 entries its own colour, masked to 0x00RRGGBB: entry 0 is 0x204060 and
    // entry 5 is 0x204060 + 5 * 0x010305 = 0x254F79.
    for (uint32_t i = 0; i < 256; ++i)
        table[i] = (i * 0x010305u + 0x204060u) & 0xFFFFFFu;
    Picture picture{8, 4, 1, {}};
    // Indices run 0 to 8 repeatedly, so entry 5 appears at pixels 5, 14 and 23 and every other
    // entry stays opaque.
    for (UINT i = 0; i < 32; ++i)
        picture.bytes.push_back(BYTE(i % 9));
    // The same 8-bit file with its colour table serves every case.
    const dibtest::Bytes file = BitmapFile(picture, table);
    IDirect3DDevice8* device = Device();

    struct Case {
        const char* name;
        D3DCOLOR colorKey;
        D3DFORMAT format;
        bool keyed; // whether entry 5 turns transparent black
    };
    // Only an opaque key matches a bitmap palette entry; the match makes the loader choose
    // A8R8G8B8, while no match keeps X8R8G8B8.
    const Case cases[] = {
        {"OpaqueKey", 0xFF000000u | table[5], D3DFMT_A8R8G8B8, true},
        // Palette entries of bitmaps are opaque: a key without alpha
        // matches none of them.
        {"KeyWithoutAlpha", table[5], D3DFMT_X8R8G8B8, false},
        {"NoKey", 0, D3DFMT_X8R8G8B8, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResourceRequest request;
        request.colorKey = c.colorKey;
        IDirect3DTexture8* texture = Create(device, file, request);
        ASSERT_NE(texture, nullptr);
        D3DSURFACE_DESC desc;
        ASSERT_EQ(texture->GetLevelDesc(0, &desc), D3D_OK);
        EXPECT_EQ(desc.Format, c.format);
        // With alpha the whole pixel is compared and unkeyed pixels must be fully opaque; without
        // alpha the X byte is masked off and ignored.
        const DWORD opaque = c.format == D3DFMT_A8R8G8B8 ? 0xFF000000u : 0;
        const DWORD mask = c.format == D3DFMT_A8R8G8B8 ? 0xFFFFFFFFu : 0xFFFFFFu;
        const std::vector<DWORD> pixels = ReadPixels32(Level(texture, 0));
        for (size_t i = 0; i < pixels.size(); ++i) {
            const BYTE index = picture.bytes[i];
            // A keyed pixel becomes 0, transparent black, not the key colour with its alpha
            // cleared.
            const DWORD expected = c.keyed && index == 5 ? 0 : (opaque | table[index]);
            EXPECT_EQ(pixels[i] & mask, expected) << "pixel " << i;
        }
    }

    // With a palette buffer the texture keeps the indices, and the buffer
    // receives the palette with the keyed entry cleared.
    PALETTEENTRY palette[256];
    ResourceRequest request;
    request.colorKey = 0xFF000000u | table[5];
    // A palette buffer asks for the indices to be kept.
    request.palette = palette;
    IDirect3DTexture8* indexed = Create(device, file, request);
    ASSERT_NE(indexed, nullptr);
    D3DSURFACE_DESC desc;
    ASSERT_EQ(indexed->GetLevelDesc(0, &desc), D3D_OK);
    // With a palette buffer the level stays P8 and holds the file's indices unchanged.
    EXPECT_EQ(desc.Format, D3DFMT_P8);
    EXPECT_EQ(ReadPixels8(Level(indexed, 0)), picture.bytes);
    for (int i = 0; i < 256; ++i) {
        // Table entries are 0x00RRGGBB, so red is the third byte; peFlags is 0xFF for opaque
        // entries and the keyed entry is all zero.
        const PALETTEENTRY expected =
            i == 5 ? PALETTEENTRY{0, 0, 0, 0}
                   : PALETTEENTRY{BYTE(table[i] >> 16), BYTE(table[i] >> 8), BYTE(table[i]), 0xFF};
        // The whole entry is compared, so peFlags counts as well as the colour.
        EXPECT_EQ(std::memcmp(&palette[i], &expected, sizeof expected), 0) << "entry " << i;
    }
}

TEST_F(CreateTextureTest, ColorKeyOnAnOpaqueFormatChoosesTheNearestFormatWithAlpha) {
    IDirect3DDevice8* device = Device();
    // 24-bit: the colour of pixel 3 is keyed, wherever it occurs.
    Picture color = Noise24(4, 2, 5);
    // Copies pixel 3 (bytes 9 to 11) over pixel 6 (bytes 18 to 20), so the key colour appears
    // twice, once in each row of the 4x2 picture.
    std::copy(color.bytes.begin() + 9, color.bytes.begin() + 12, color.bytes.begin() + 18);
    // Bytes are stored B, G, R, so byte 11 is red and goes into bits 16 to 23.
    const DWORD keyColor =
        DWORD(color.bytes[11]) << 16 | DWORD(color.bytes[10]) << 8 | color.bytes[9];
    ResourceRequest request;
    // An alpha of 0xFF makes the key match the file's opaque pixels.
    request.colorKey = 0xFF000000u | keyColor;
    IDirect3DTexture8* texture = Create(device, BitmapFile(color), request);
    ASSERT_NE(texture, nullptr);
    D3DSURFACE_DESC desc;
    ASSERT_EQ(texture->GetLevelDesc(0, &desc), D3D_OK);
    EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8);
    const std::vector<DWORD> pixels = ReadPixels32(Level(texture, 0));
    for (size_t i = 0; i < pixels.size(); ++i) {
        const BYTE* bgr = &color.bytes[3 * i];
        const DWORD rgb = DWORD(bgr[2]) << 16 | DWORD(bgr[1]) << 8 | bgr[0];
        // Every pixel whose colour equals the key is checked, so a noise pixel that happens to
        // match is covered too.
        EXPECT_EQ(pixels[i], rgb == keyColor ? 0u : 0xFF000000u | rgb) << "pixel " << i;
    }
    EXPECT_EQ(pixels[3], 0u);
    EXPECT_EQ(pixels[6], 0u);

    // 16-bit X1R5G5B5: pure red is keyed, the rest keeps its alpha bit.
    Picture x555{4, 1, 2, {0x00, 0x7C, 0x1F, 0x00, 0x00, 0x7C, 0xE0, 0x03}};
    // Opaque pure red; after the 5-bit reduction it matches only the 0x7C00 pixels.
    request.colorKey = 0xFFFF0000u;
    IDirect3DTexture8* small = Create(device, BitmapFile(x555), request);
    ASSERT_NE(small, nullptr);
    ASSERT_EQ(small->GetLevelDesc(0, &desc), D3D_OK);
    // The nearest format with alpha for 5-5-5 is A1R5G5B5, not A8R8G8B8.
    EXPECT_EQ(desc.Format, D3DFMT_A1R5G5B5);
    D3DLOCKED_RECT locked;
    // The managed level is locked directly; the picture is one row, so its first four words are
    // all its pixels.
    ASSERT_EQ(small->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    const auto* words = static_cast<const WORD*>(locked.pBits);
    const std::vector<WORD> got(words, words + 4);
    small->UnlockRect(0);
    // Red pixels become 0, the others keep their colour and gain alpha bit 0x8000.
    EXPECT_EQ(got, (std::vector<WORD>{0x0000, 0x801F, 0x0000, 0x83E0}));
}

TEST_F(CreateTextureTest, LevelsBeyondTheFileFollowTheFilters) {
    struct Case {
        const char* name;
        DWORD filter, mipFilter;
        // When set, levels 1 and 2 are also loaded from the file's pixels by
        // TxLoadSurfaceFromMemory; when clear, only level 0 is, and TxFilterTexture makes the
        // rest.
        bool fromFile;        // each level resampled from the file image
        DWORD expectedFilter; // the filter those levels are made with
        DWORD imageFilter;    // what level 0 is loaded with
    };
    // A triangle mip filter resamples each level from the file with dithering added; a linear one
    // falls back to the image filter; point, box and a filter-less level 0 go through the cascade.
    const Case cases[] = {
        {"DefaultBoxCascade", TX_DEFAULT, TX_DEFAULT, false, TX_FILTER_BOX, kTriangleDither},
        {"TriangleMipFilterResamplesTheFile", TX_DEFAULT, TX_FILTER_TRIANGLE, true, kTriangleDither,
         kTriangleDither},
        {"LinearMipFilterUsesTheImageFilter", TX_FILTER_POINT, TX_FILTER_LINEAR, true,
         TX_FILTER_POINT, TX_FILTER_POINT},
        {"NoImageFilterLeavesLevelsToTheMipFilter", TX_FILTER_NONE, TX_FILTER_TRIANGLE, false,
         TX_FILTER_TRIANGLE, TX_FILTER_NONE},
        {"PointMipFilterCascades", TX_DEFAULT, TX_FILTER_POINT, false, TX_FILTER_POINT,
         kTriangleDither},
    };
    const Picture picture = Noise24(20, 12, 7);
    const dibtest::Bytes file = BitmapFile(picture);
    const RECT rect = picture.Rect();
    IDirect3DDevice8* device = Device();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResourceRequest request;
        // Three levels of 20x12 are 20x12, 10x6 and 5x3.
        request.mipLevels = 3;
        request.filter = c.filter;
        request.mipFilter = c.mipFilter;
        IDirect3DTexture8* texture = Create(device, file, request);
        ASSERT_NE(texture, nullptr);
        ASSERT_EQ(texture->GetLevelCount(), 3u);

        IDirect3DTexture8* byHand = Texture(device, 20, 12, 3, D3DFMT_X8R8G8B8);
        // One pass loads level 0 alone; three passes load every level from the file.
        for (UINT i = 0; i < (c.fromFile ? 3u : 1u); ++i)
            ASSERT_EQ(TxLoadSurfaceFromMemory(Level(byHand, i), nullptr, nullptr,
                                              picture.bytes.data(), D3DFMT_R8G8B8, picture.Pitch(),
                                              nullptr, &rect,
                                              i == 0 ? c.imageFilter : c.expectedFilter, 0),
                      S_OK);
        if (!c.fromFile) {
            // Source level 0, so levels 1 and 2 come from level 0 rather than from the file.
            ASSERT_EQ(TxFilterTexture(byHand, nullptr, 0, c.expectedFilter), S_OK);
        }
        ExpectSameLevels(texture, byHand);
    }
}

TEST_F(CreateTextureTest, DefaultPoolIsStagedAndDynamicTexturesAreFilledDirectly) {
    IDirect3DDevice8* device = Device();
    const dibtest::Bytes file = BitmapFile(Noise24(16, 8, 9));
    // The managed texture, which can be locked, is the reference for both default-pool textures.
    IDirect3DTexture8* managed = Create(device, file, ResourceRequest{});
    ASSERT_NE(managed, nullptr);

    struct Case {
        const char* name;
        DWORD usage;
    };
    // A plain default-pool texture is filled through a staging copy, a dynamic one directly; both
    // must give the same pixels as the managed one.
    for (const Case& c : {Case{"Default", 0}, Case{"Dynamic", D3DUSAGE_DYNAMIC}}) {
        SCOPED_TRACE(c.name);
        ResourceRequest request;
        request.pool = D3DPOOL_DEFAULT;
        request.usage = c.usage;
        IDirect3DTexture8* texture = Create(device, file, request);
        ASSERT_NE(texture, nullptr);
        // Default and managed pools must get the same number of levels for the per-level
        // comparison to cover all of them.
        ASSERT_EQ(texture->GetLevelCount(), managed->GetLevelCount());
        D3DSURFACE_DESC desc;
        ASSERT_EQ(texture->GetLevelDesc(0, &desc), D3D_OK);
        EXPECT_EQ(desc.Pool, D3DPOOL_DEFAULT);
        EXPECT_EQ(desc.Usage, c.usage);
        // The default-pool levels are read through ReadAnyPool because they are not locked here.
        for (UINT i = 0; i < texture->GetLevelCount(); ++i)
            EXPECT_EQ(ReadAnyPool(device, texture, i), ReadPixels32(Level(managed, i)))
                << "level " << i;
    }
}

TEST_F(CreateTextureTest, CallerChoicesAndTheFileDescription) {
    IDirect3DDevice8* device = Device();
    const dibtest::Bytes file = BitmapFile(Noise24(100, 60, 11));
    struct Case {
        const char* name;
        ResourceRequest request;
        UINT width, height, levels;
        D3DFORMAT format;
    };
    // Five cases built first, then adjusted: the brace assignments reset each request, so its
    // fields are set afterwards.
    std::vector<Case> cases(5);
    cases[0] = {"CallerFormat", {}, 100, 60, 7, D3DFMT_R5G6B5};
    cases[0].request.format = D3DFMT_R5G6B5;
    // 50x30 gets six levels: 50, 25, 12, 6, 3, 1.
    cases[1] = {"CallerSize", {}, 50, 30, 6, D3DFMT_X8R8G8B8};
    cases[1].request.width = 50;
    cases[1].request.height = 30;
    cases[2] = {"OneLevel", {}, 100, 60, 1, D3DFMT_X8R8G8B8};
    cases[2].request.mipLevels = 1;
    // Scratch pool keeps the file's R8G8B8, while the other pools get X8R8G8B8.
    cases[3] = {"ScratchKeeps24Bits", {}, 100, 60, 7, D3DFMT_R8G8B8};
    cases[3].request.pool = D3DPOOL_SCRATCH;
    cases[4] = {"SystemMemory", {}, 100, 60, 7, D3DFMT_X8R8G8B8};
    cases[4].request.pool = D3DPOOL_SYSTEMMEM;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImageInfo info = {};
        IDirect3DTexture8* texture = Create(device, file, c.request, S_OK, &info);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->GetLevelCount(), c.levels);
        D3DSURFACE_DESC desc;
        ASSERT_EQ(texture->GetLevelDesc(0, &desc), D3D_OK);
        EXPECT_EQ(desc.Width, c.width);
        EXPECT_EQ(desc.Height, c.height);
        EXPECT_EQ(desc.Format, c.format);
        // Each case must get the pool it asked for, including the request's own default.
        EXPECT_EQ(desc.Pool, c.request.pool);
        // The info describes the file, not the texture, so it stays 100x60, one level, R8G8B8 and
        // a bitmap whatever the caller chose.
        EXPECT_EQ(info.Width, 100u);
        EXPECT_EQ(info.Height, 60u);
        EXPECT_EQ(info.Depth, 1u);
        EXPECT_EQ(info.MipLevels, 1u);
        EXPECT_EQ(info.Format, D3DFMT_R8G8B8);
        EXPECT_EQ(info.ResourceType, D3DRTYPE_TEXTURE);
        EXPECT_EQ(info.ImageFileFormat, TX_IFF_BMP);
    }
}

TEST_F(CreateTextureTest, EveryFailureReleasesEverythingAndReturnsNothing) {
    IDirect3DDevice8* device = Device();
    const dibtest::Bytes file = BitmapFile(Noise24(8, 8, 13));
    txtest::TempDir dir;
    const std::string empty = dir.File("empty.bmp");
    ASSERT_TRUE(txtest::WriteFileBytes(empty, {}));
    const std::string missing = dir.File("missing.bmp");
    const dibtest::Bytes garbage(64, 0x5A);

    // Both parameters pass straight to TxCreateTextureFromFile, so a null name reaches it
    // unchanged.
    auto fromFile = [&](const char* name, IDirect3DTexture8** texture) {
        return TxCreateTextureFromFile(device, name, texture);
    };
    // The returned call keeps `data` by reference, so the buffer must outlive the case table;
    // `garbage` and `file` both do, while the request is copied.
    auto withRequest = [&](const dibtest::Bytes& data, ResourceRequest r) {
        return [&data, r, device](IDirect3DTexture8** texture) {
            return TxCreateTextureFromFileInMemoryEx(
                device, data.data(), UINT(data.size()), r.width, r.height, r.mipLevels, r.usage,
                r.format, r.pool, r.filter, r.mipFilter, r.colorKey, nullptr, r.palette, texture);
        };
    };
    // Builds a default request and applies one change to it, so each case states only what
    // differs.
    auto request = [](auto change) {
        ResourceRequest r;
        change(r);
        return r;
    };
    struct Case {
        const char* name;
        std::function<HRESULT(IDirect3DTexture8**)> create;
        HRESULT expected;
    };
    // Argument errors give D3DERR_INVALIDCALL, unreadable bytes TXERR_INVALIDDATA, and a render
    // target in V8U8 D3DERR_NOTAVAILABLE.
    const Case cases[] = {
        {"MissingFile", [&](auto t) { return fromFile(missing.c_str(), t); }, TXERR_INVALIDDATA},
        {"EmptyFile", [&](auto t) { return fromFile(empty.c_str(), t); }, TXERR_INVALIDDATA},
        {"NoFileName", [&](auto t) { return fromFile(nullptr, t); }, D3DERR_INVALIDCALL},
        {"NoDevice", [&](auto t) { return TxCreateTextureFromFile(nullptr, missing.c_str(), t); },
         D3DERR_INVALIDCALL},
        {"NoData",
         [&](auto t) {
             return TxCreateTextureFromFileInMemoryEx(
                 device, nullptr, 10, TX_DEFAULT, TX_DEFAULT, TX_DEFAULT, 0, D3DFMT_UNKNOWN,
                 D3DPOOL_MANAGED, TX_DEFAULT, TX_DEFAULT, 0, nullptr, nullptr, t);
         },
         D3DERR_INVALIDCALL},
        {"ZeroSize",
         [&](auto t) {
             return TxCreateTextureFromFileInMemoryEx(
                 device, file.data(), 0, TX_DEFAULT, TX_DEFAULT, TX_DEFAULT, 0, D3DFMT_UNKNOWN,
                 D3DPOOL_MANAGED, TX_DEFAULT, TX_DEFAULT, 0, nullptr, nullptr, t);
         },
         D3DERR_INVALIDCALL},
        {"NotAnImage", withRequest(garbage, {}), TXERR_INVALIDDATA},
        {"BadUsage", withRequest(file, request([](auto& r) { r.usage = D3DUSAGE_POINTS; })),
         D3DERR_INVALIDCALL},
        {"BadPool", withRequest(file, request([](auto& r) { r.pool = static_cast<D3DPOOL>(4); })),
         D3DERR_INVALIDCALL},
        {"NoFormat", withRequest(file, request([](auto& r) {
                                     r.usage = D3DUSAGE_RENDERTARGET;
                                     r.pool = D3DPOOL_DEFAULT;
                                     r.format = D3DFMT_V8U8;
                                 })),
         D3DERR_NOTAVAILABLE},
        // The device refuses what the requirements let through.
        {"DynamicManaged", withRequest(file, request([](auto& r) { r.usage = D3DUSAGE_DYNAMIC; })),
         D3DERR_INVALIDCALL},
        // Failures after the texture (and its staging twin) exist.
        {"BadFilterStaged", withRequest(file, request([](auto& r) {
                                            r.pool = D3DPOOL_DEFAULT;
                                            // The reserved bit can be rejected only after the
                                            // default-pool texture and its staging copy exist, so
                                            // those must be released on the way out.
                                            r.filter = TX_FILTER_TRIANGLE | 0x00100000u;
                                        })),
         D3DERR_INVALIDCALL},
        {"BadMipFilter",
         withRequest(file, request([](auto& r) { r.mipFilter = TX_FILTER_BOX | 0x00100000u; })),
         D3DERR_INVALIDCALL},
    };
    for (const Case& c : cases) {
        // A non-null sentinel proves that each failure writes nullptr rather than leaving the
        // output untouched.
        IDirect3DTexture8* texture = reinterpret_cast<IDirect3DTexture8*>(1);
        const HRESULT hr = c.create(&texture);
        EXPECT_EQ(hr, c.expected) << c.name;
        EXPECT_EQ(texture, nullptr) << c.name;
        // Releases the texture only if a case succeeds against expectation, so one wrong case does
        // not leave an object alive for the others.
        if (SUCCEEDED(hr) && texture) texture->Release();
    }

    // A cube texture needs six faces.
    IDirect3DBaseTexture8* cube = nullptr;
    ResourceRequest cubeRequest;
    // A cube is asked of a flat bitmap, which has no faces.
    cubeRequest.resourceType = D3DRTYPE_CUBETEXTURE;
    EXPECT_EQ(CreateResourceFromMemory(device, file.data(), UINT(file.size()), cubeRequest, nullptr,
                                       &cube),
              E_FAIL);
    EXPECT_EQ(cube, nullptr);
    // The fixture checks that no runtime object is left alive.
}

// Six faces of `size` with one or two levels each, built by hand as a
// cube file would give them.
struct CubeImage {
    // Noise for every face and level, indexed face * levels + level; root is face 0 at level 0.
    std::vector<std::vector<DWORD>> pixels; // face * levels + level
    ImageFile root;
};

// `faces` may differ from six so that malformed cube files can be built.
void BuildCube(CubeImage* cube, UINT size, UINT levels, UINT faces = 6) {
    // Every pixel vector exists before any image points at it; adding vectors later could move
    // earlier data that images already borrow.
    cube->pixels.clear();
    for (UINT face = 0; face < faces; ++face)
        for (UINT level = 0; level < levels; ++level) {
            // Each level halves the side: 8 gives 8 and 4.
            const UINT extent = size >> level;
            // Seeds 50 + face * 4 + level differ for up to four levels, so no two faces or levels
            // share noise.
            cube->pixels.push_back(NoisePixels(size_t(extent) * extent, 50 + face * 4 + level));
        }
    // Faces are chained by nextFace starting from root, and each face's levels by nextLevel from
    // that face's node.
    ImageFile* faceImage = &cube->root;
    for (UINT face = 0; face < faces; ++face) {
        if (face > 0) {
            faceImage->nextFace = std::make_unique<ImageFile>();
            faceImage = faceImage->nextFace.get();
        }
        // Only the node heading each face is marked as a cube face; its level nodes are not.
        faceImage->resourceType = D3DRTYPE_CUBETEXTURE;
        ImageFile* levelImage = faceImage;
        for (UINT level = 0; level < levels; ++level) {
            if (level > 0) {
                levelImage->nextLevel = std::make_unique<ImageFile>();
                levelImage = levelImage->nextLevel.get();
            }
            // Level images borrow the vectors filled above, so the CubeImage must outlive the
            // resource made from it.
            Describe(levelImage, cube->pixels[face * levels + level], size >> level, size >> level);
        }
    }
}

// Each face's levels come from its own file images; the levels below the
// file's come from the file's smallest level of that face, by the box cascade
// or resampled straight from that image. A default-pool cube is filled the
// same way in system memory and copied over.
TEST_F(CreateTextureTest, CubeTextureFromSixFaces) {
    struct Case {
        const char* name;
        DWORD mipFilter;
        D3DPOOL pool;
        // In the cascade the lower levels are box halves of level 1; otherwise each is resampled
        // from level 1's image with the triangle filter.
        bool cascade; // levels 2 and 3 halved from level 1, else resampled from it
    };
    const Case cases[] = {
        {"BoxCascade", TX_DEFAULT, D3DPOOL_MANAGED, true},
        {"TriangleFromTheSmallestImage", TX_FILTER_TRIANGLE, D3DPOOL_MANAGED, false},
        {"StagedInTheDefaultPool", TX_DEFAULT, D3DPOOL_DEFAULT, true},
    };
    IDirect3DDevice8* device = Device();
    CubeImage file;
    // 8x8 faces with two file levels; the texture gets four levels (8, 4, 2, 1), two of them made
    // by the loader.
    BuildCube(&file, 8, 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResourceRequest request;
        request.mipFilter = c.mipFilter;
        request.pool = c.pool;
        IDirect3DBaseTexture8* created = nullptr;
        ASSERT_EQ(CreateResourceFromImage(device, file.root, request, &created), S_OK);
        Keep(created);
        ASSERT_EQ(created->GetType(), D3DRTYPE_CUBETEXTURE);
        auto* cube = static_cast<IDirect3DCubeTexture8*>(created);
        ASSERT_EQ(cube->GetLevelCount(), 4u);
        D3DSURFACE_DESC desc;
        ASSERT_EQ(cube->GetLevelDesc(0, &desc), D3D_OK);
        EXPECT_EQ(desc.Pool, c.pool);
        // Non-default pools are read by locking; default-pool faces are first copied into a
        // same-size A8R8G8B8 image surface.
        auto read = [&](UINT face, UINT level) {
            IDirect3DSurface8* surface = Face(cube, face, level);
            if (c.pool != D3DPOOL_DEFAULT) return ReadPixels32(surface);
            const UINT extent = 8 >> level;
            IDirect3DSurface8* copy = ImageSurface(device, extent, extent, D3DFMT_A8R8G8B8);
            EXPECT_EQ(device->CopyRects(surface, nullptr, 0, copy, nullptr), D3D_OK);
            return ReadPixels32(copy);
        };
        for (UINT face = 0; face < 6; ++face) {
            SCOPED_TRACE(face);
            // Level 1 of this face in the file, 4x4, is the source of levels 2 and 3.
            const std::vector<DWORD>& second = file.pixels[face * 2 + 1];
            EXPECT_EQ(read(face, 0), file.pixels[face * 2]);
            EXPECT_EQ(read(face, 1), second);
            std::vector<DWORD> expected[2];
            if (c.cascade) {
                // 4x4 halves to 2x2, then to 1x1.
                expected[0] = HalveByBox(second, 4, 4);
                expected[1] = HalveByBox(expected[0], 2, 2);
            } else {
                // The image filter, with the mirroring every cube face gets.
                IDirect3DTexture8* byHand = Texture(device, 4, 4, 3, D3DFMT_A8R8G8B8);
                const RECT rect = {0, 0, 4, 4};
                for (UINT i = 0; i < 2; ++i) {
                    // Pitch 16 is four A8R8G8B8 pixels; the source is the whole 4x4 image each
                    // time.
                    ASSERT_EQ(TxLoadSurfaceFromMemory(Level(byHand, i + 1), nullptr, nullptr,
                                                      second.data(), D3DFMT_A8R8G8B8, 16, nullptr,
                                                      &rect, kTriangleDither | TX_FILTER_MIRROR, 0),
                              S_OK);
                    expected[i] = ReadPixels32(Level(byHand, i + 1));
                }
                // Shows that triangle resampling differs from box halving here, so the case can
                // tell them apart.
                EXPECT_NE(expected[0], HalveByBox(second, 4, 4));
            }
            EXPECT_EQ(read(face, 2), expected[0]);
            EXPECT_EQ(read(face, 3), expected[1]);
        }
    }
}

TEST_F(CreateTextureTest, CubeFacesAreStretchedWithMirroring) {
    // The pow2-only device stretches 6x6 faces to 8x8.
    IDirect3DDevice8* device = Device("pow2-only");
    CubeImage file;
    BuildCube(&file, 6, 1);
    ResourceRequest request;
    request.mipLevels = 1;
    IDirect3DBaseTexture8* created = nullptr;
    ASSERT_EQ(CreateResourceFromImage(device, file.root, request, &created), S_OK);
    Keep(created);
    auto* cube = static_cast<IDirect3DCubeTexture8*>(created);
    D3DSURFACE_DESC desc;
    ASSERT_EQ(cube->GetLevelDesc(0, &desc), D3D_OK);
    ASSERT_EQ(desc.Width, 8u);
    const RECT rect = {0, 0, 6, 6};
    // One 8x8 reference level, loaded again for each face.
    IDirect3DTexture8* byHand = Texture(device, 8, 8, 1, D3DFMT_A8R8G8B8);
    for (UINT face = 0; face < 6; ++face) {
        // Pitch 24 is six A8R8G8B8 pixels.
        ASSERT_EQ(TxLoadSurfaceFromMemory(Level(byHand, 0), nullptr, nullptr,
                                          file.pixels[face].data(), D3DFMT_A8R8G8B8, 24, nullptr,
                                          &rect, kTriangleDither | TX_FILTER_MIRROR, 0),
                  S_OK);
        EXPECT_EQ(ReadPixels32(Face(cube, face, 0)), ReadPixels32(Level(byHand, 0)))
            << "face " << face;
    }
}

TEST_F(CreateTextureTest, CubeFilesWithoutSixEqualFacesAreRefused) {
    IDirect3DDevice8* device = Device();
    CubeImage five;
    // Five and seven faces both fail the count.
    BuildCube(&five, 4, 1, 5);
    CubeImage seven;
    BuildCube(&seven, 4, 1, 7);
    CubeImage uneven;
    BuildCube(&uneven, 4, 2);
    // Face 2 loses its second level, so the faces no longer match.
    uneven.root.nextFace->nextFace->nextLevel.reset();
    for (const ImageFile* root : {&five.root, &seven.root, &uneven.root}) {
        IDirect3DBaseTexture8* created = nullptr;
        // Each malformed cube must fail with E_FAIL and hand out nothing.
        EXPECT_EQ(CreateResourceFromImage(device, *root, ResourceRequest{}, &created), E_FAIL);
        EXPECT_EQ(created, nullptr);
    }
}

// Failures once the resource (and its system-memory twin) exist: nothing is
// handed out and the fixture finds nothing left alive.
TEST_F(CreateTextureTest, CubeAndVolumeFailuresAfterCreationReleaseEverything) {
    IDirect3DDevice8* device = Device();
    CubeImage cube;
    BuildCube(&cube, 4, 1);
    // 4x4x2 pixels for the volume image described next.
    const std::vector<DWORD> pixels = NoisePixels(4 * 4 * 2, 61);
    ImageFile volume;
    Describe(&volume, pixels, 4, 4, 2);
    volume.resourceType = D3DRTYPE_VOLUMETEXTURE;
    const DWORD reserved = 0x00100000u; // a bit no filter word may have
    struct Case {
        const char* name;
        const ImageFile* image;
        D3DPOOL pool;
        DWORD filter, mipFilter;
    };
    // Staged default-pool cases fail after the system-memory copy exists; managed ones after the
    // resource alone.
    const Case cases[] = {
        {"CubeStagedBadMipFilter", &cube.root, D3DPOOL_DEFAULT, TX_DEFAULT,
         TX_FILTER_BOX | reserved},
        {"CubeBadFilter", &cube.root, D3DPOOL_MANAGED, TX_FILTER_TRIANGLE | reserved, TX_DEFAULT},
        {"VolumeStagedBadFilter", &volume, D3DPOOL_DEFAULT, TX_FILTER_TRIANGLE | reserved,
         TX_DEFAULT},
        {"VolumeBadMipFilter", &volume, D3DPOOL_MANAGED, TX_DEFAULT, TX_FILTER_BOX | reserved},
    };
    for (const Case& c : cases) {
        ResourceRequest request;
        request.pool = c.pool;
        request.filter = c.filter;
        request.mipFilter = c.mipFilter;
        // A non-null sentinel again proves that failure writes nullptr.
        IDirect3DBaseTexture8* created = reinterpret_cast<IDirect3DBaseTexture8*>(1);
        EXPECT_EQ(CreateResourceFromImage(device, *c.image, request, &created), D3DERR_INVALIDCALL)
            << c.name;
        EXPECT_EQ(created, nullptr) << c.name;
    }
}

// Level 0 holds the image; the others are what box filtering of the volume
// makes of it, or, with a triangle mip filter, the image resampled with the
// image filter. A default-pool volume texture, which cannot be locked, is
// filled in system memory; a dynamic one is filled directly.
TEST_F(CreateTextureTest, VolumeTextureFromADeepImage) {
    struct Case {
        const char* name;
        DWORD mipFilter;
        D3DPOOL pool;
        DWORD usage;
        // When set, levels 1 and 2 come from box filtering level 0; when clear, each is resampled
        // from the whole image.
        bool cascade;
    };
    const Case cases[] = {
        {"BoxCascade", TX_DEFAULT, D3DPOOL_MANAGED, 0, true},
        {"TriangleFromTheImage", TX_FILTER_TRIANGLE, D3DPOOL_MANAGED, 0, false},
        {"Staged", TX_DEFAULT, D3DPOOL_DEFAULT, 0, true},
        {"Dynamic", TX_DEFAULT, D3DPOOL_DEFAULT, D3DUSAGE_DYNAMIC, true},
    };
    IDirect3DDevice8* device = Device();
    // 4x4x4 gives three levels: 4, 2 and 1 on each side.
    const std::vector<DWORD> pixels = NoisePixels(4 * 4 * 4, 60);
    ImageFile image;
    Describe(&image, pixels, 4, 4, 4);
    image.resourceType = D3DRTYPE_VOLUMETEXTURE;
    const D3DBOX box = {0, 0, 4, 4, 0, 4};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResourceRequest request;
        request.mipFilter = c.mipFilter;
        request.pool = c.pool;
        request.usage = c.usage;
        IDirect3DBaseTexture8* created = nullptr;
        ASSERT_EQ(CreateResourceFromImage(device, image, request, &created), S_OK);
        Keep(created);
        ASSERT_EQ(created->GetType(), D3DRTYPE_VOLUMETEXTURE);
        auto* texture = static_cast<IDirect3DVolumeTexture8*>(created);
        ASSERT_EQ(texture->GetLevelCount(), 3u);
        D3DVOLUME_DESC desc;
        ASSERT_EQ(texture->GetLevelDesc(0, &desc), D3D_OK);
        EXPECT_EQ(desc.Pool, c.pool);
        EXPECT_EQ(desc.Usage, c.usage);
        // Nothing reads a default-pool volume back; its creation shows that
        // it was not filled by locking it.
        if (c.pool == D3DPOOL_DEFAULT && !(c.usage & D3DUSAGE_DYNAMIC)) continue;

        IDirect3DVolumeTexture8* byHand = nullptr;
        ASSERT_EQ(
            device->CreateVolumeTexture(4, 4, 4, 3, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &byHand),
            D3D_OK);
        Keep(byHand);
        // The cascade loads level 0 alone, unfiltered; resampling loads all three from the full
        // image with triangle and dither.
        for (UINT level = 0; level < (c.cascade ? 1u : 3u); ++level)
            ASSERT_EQ(TxLoadVolumeFromMemory(VolumeLevel(byHand, level), nullptr, nullptr,
                                             pixels.data(), D3DFMT_A8R8G8B8, 16, 64, nullptr, &box,
                                             level == 0 ? TX_FILTER_NONE : kTriangleDither, 0),
                      S_OK);
        if (c.cascade) {
            // Box filtering from level 0 makes levels 1 and 2.
            ASSERT_EQ(TxFilterTexture(byHand, nullptr, 0, TX_FILTER_BOX), S_OK);
        }
        // Level 0 must hold the image unchanged, whatever the mip filter.
        EXPECT_EQ(ReadVolume32(VolumeLevel(texture, 0)), pixels);
        for (UINT level = 0; level < 3; ++level)
            EXPECT_EQ(ReadVolume32(VolumeLevel(texture, level)),
                      ReadVolume32(VolumeLevel(byHand, level)))
                << "level " << level;
    }
}

} // namespace
