// The texture operations on DXT surfaces: loading into and out of them,
// regions that cover blocks in part, mipmap filtering, saving a rectangle,
// and textures created in a DXT format from a bitmap file.
#include <gtest/gtest.h>

#include <vector>

#include "imagefile/dib_builder.h"
#include "surface_test_device.h"
#include "tx/texture.h"
#include "texture_test_device.h"

// The project's internals, used unqualified.
using namespace txlib;
using namespace txwin32;

namespace {

// Colours whose channels are 0 or 255: the DXT endpoints hold them exactly
// and 8-bit formats store them without rounding, so two of them in a block
// come back unchanged.
constexpr DWORD kRed = 0xFFFF0000u;
constexpr DWORD kCyan = 0xFF00FFFFu;
constexpr DWORD kYellow = 0xFFFFFF00u;
constexpr DWORD kBlue = 0xFF0000FFu;

DWORD Pattern(UINT x, UINT y) {
    return ((x + 2 * y) % 3 == 0) ? kRed : kCyan;
}
DWORD Other(DWORD c) {
    return c == kRed ? kCyan : kRed;
}

class DxtTextureTest : public surfacetest::DeviceTest {
protected:
    // Loads w x h pixels from memory into the rectangle (or the whole
    // surface).
    HRESULT Load(IDirect3DSurface8* surface, const RECT* rect, const std::vector<DWORD>& pixels,
                 UINT w, UINT h) {
        const RECT source = {0, 0, LONG(w), LONG(h)};
        return TxLoadSurfaceFromMemory(surface, nullptr, rect, pixels.data(), D3DFMT_A8R8G8B8,
                                       w * 4, nullptr, &source, TX_FILTER_NONE, 0);
    }

    // The surface decoded into A8R8G8B8 by the library.
    std::vector<DWORD> Decoded(IDirect3DSurface8* surface) {
        D3DSURFACE_DESC desc;
        EXPECT_EQ(surface->GetDesc(&desc), D3D_OK);
        IDirect3DSurface8* plain = ImageSurface(desc.Width, desc.Height, D3DFMT_A8R8G8B8);
        EXPECT_EQ(TxLoadSurfaceFromSurface(plain, nullptr, nullptr, surface, nullptr, nullptr,
                                           TX_FILTER_NONE, 0),
                  S_OK);
        return Read32(plain);
    }

    static std::vector<DWORD> Image(UINT w, UINT h, DWORD (*color)(UINT, UINT)) {
        std::vector<DWORD> pixels;
        for (UINT y = 0; y < h; ++y)
            for (UINT x = 0; x < w; ++x)
                pixels.push_back(color(x, y));
        return pixels;
    }
};

TEST_F(DxtTextureTest, SurfacesLoadIntoAndOutOfEveryDxtFormat) {
    for (D3DFORMAT format : {D3DFMT_DXT1, D3DFMT_DXT2, D3DFMT_DXT3, D3DFMT_DXT4, D3DFMT_DXT5}) {
        SCOPED_TRACE(format);
        IDirect3DSurface8* surface = Level(Texture(16, 12, 1, 0, format, D3DPOOL_MANAGED));
        ASSERT_EQ(Load(surface, nullptr, Image(16, 12, Pattern), 16, 12), S_OK);
        EXPECT_EQ(Decoded(surface), Image(16, 12, Pattern));
    }
}

// The lock widens the rectangle to whole blocks; the blocks' other pixels
// keep their colours.
TEST_F(DxtTextureTest, RectanglesInsideBlocksKeepTheRestOfTheBlocks) {
    const RECT rects[] = {{5, 5, 7, 7}, {0, 1, 16, 3}, {3, 2, 13, 11}, {15, 11, 16, 12}};
    for (D3DPOOL pool : {D3DPOOL_MANAGED, D3DPOOL_DEFAULT}) {
        for (const RECT& r : rects) {
            SCOPED_TRACE(testing::Message() << "pool " << pool << ", rect " << r.left << ","
                                            << r.top << "-" << r.right << "," << r.bottom);
            IDirect3DSurface8* surface = Level(Texture(16, 12, 1, 0, D3DFMT_DXT1, pool));
            ASSERT_EQ(Load(surface, nullptr, Image(16, 12, Pattern), 16, 12), S_OK);
            const UINT w = r.right - r.left, h = r.bottom - r.top;
            std::vector<DWORD> inverse;
            for (UINT y = 0; y < h; ++y)
                for (UINT x = 0; x < w; ++x)
                    inverse.push_back(Other(Pattern(x + r.left, y + r.top)));
            ASSERT_EQ(Load(surface, &r, inverse, w, h), S_OK);
            const std::vector<DWORD> pixels = Decoded(surface);
            for (UINT y = 0; y < 12; ++y) {
                for (UINT x = 0; x < 16; ++x) {
                    const bool inside = LONG(x) >= r.left && LONG(x) < r.right &&
                                        LONG(y) >= r.top && LONG(y) < r.bottom;
                    const DWORD expected = inside ? Other(Pattern(x, y)) : Pattern(x, y);
                    ASSERT_EQ(pixels[y * 16 + x], expected) << x << ", " << y;
                }
            }
        }
    }
}

// A rectangle saved as a bitmap starts at the corner of its first block and
// ends at the rectangle's own right and bottom edges.
TEST_F(DxtTextureTest, SavedRectanglesStartAtTheirBlockCorner) {
    IDirect3DSurface8* surface = Level(Texture(16, 16, 1, 0, D3DFMT_DXT5, D3DPOOL_MANAGED));
    ASSERT_EQ(Load(surface, nullptr, Image(16, 16, Pattern), 16, 16), S_OK);
    txtest::TempDir dir;
    const std::string path = dir.File("rect.bmp");
    const RECT rect = {5, 6, 7, 11};
    ASSERT_EQ(TxSaveSurfaceToFile(path.c_str(), TX_IFF_BMP, surface, nullptr, &rect), S_OK);

    const std::vector<unsigned char> file = txtest::ReadFileBytes(path);
    ASSERT_GE(file.size(), 54u);
    auto u32 = [&](size_t at) {
        return uint32_t(file[at] | (file[at + 1] << 8) | (file[at + 2] << 16) |
                        (file[at + 3] << 24));
    };
    const uint32_t width = u32(18), height = u32(22), offset = u32(10);
    EXPECT_EQ(width, 3u);  // columns 4 to 6
    EXPECT_EQ(height, 7u); // rows 4 to 10
    ASSERT_EQ(file[28], 24);
    const size_t stride = (width * 3 + 3) & ~3u;
    ASSERT_GE(file.size(), offset + stride * height);
    for (UINT y = 0; y < height; ++y) {
        for (UINT x = 0; x < width; ++x) {
            const unsigned char* p = file.data() + offset + (height - 1 - y) * stride + 3 * x;
            const DWORD expected = Pattern(x + 4, y + 4);
            EXPECT_EQ(DWORD(0xFF000000u | (p[2] << 16) | (p[1] << 8) | p[0]), expected)
                << x << ", " << y;
        }
    }
}

// Mipmaps of a DXT texture: each level is made from the one above and
// compressed; levels narrower than a block repeat their pixels in it.
TEST_F(DxtTextureTest, FilteringFillsEveryLevelOfADxtTexture) {
    IDirect3DTexture8* texture = Texture(8, 8, 4, 0, D3DFMT_DXT1, D3DPOOL_MANAGED);
    ASSERT_EQ(Load(Level(texture, 0), nullptr,
                   Image(8, 8, [](UINT x, UINT) { return x < 4 ? kYellow : kBlue; }), 8, 8),
              S_OK);
    ASSERT_EQ(TxFilterTexture(texture, nullptr, 0, TX_FILTER_BOX), S_OK);

    const std::vector<DWORD> level1 = Decoded(Level(texture, 1));
    for (UINT i = 0; i < 16; ++i)
        EXPECT_EQ(level1[i], i % 4 < 2 ? kYellow : kBlue) << i;
    const std::vector<DWORD> level2 = Decoded(Level(texture, 2));
    EXPECT_EQ(level2, (std::vector<DWORD>{kYellow, kBlue, kYellow, kBlue}));
    // The 1 x 1 level: the mean of yellow and blue, within one step of
    // R5G6B5.
    const DWORD mean = Decoded(Level(texture, 3))[0];
    for (int shift : {0, 8, 16})
        EXPECT_NEAR(int((mean >> shift) & 0xFF), 128, 9) << shift;

    // The block of the 2 x 2 level holds its four pixels, repeated.
    IDirect3DSurface8* small = Level(texture, 2);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(small->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    const BYTE* block = static_cast<const BYTE*>(locked.pBits);
    const UINT indices = block[4] | (block[5] << 8) | (block[6] << 16) | (block[7] << 24);
    small->UnlockRect();
    for (UINT i = 0; i < 16; ++i)
        EXPECT_EQ((indices >> (2 * i)) & 3, (indices >> (2 * (i % 2))) & 3) << i;
}

// A bitmap file made into a DXT texture: level 0 holds the file's pixels,
// and every level of a size that is not a multiple of 4 is written whole.
TEST_F(DxtTextureTest, BitmapFilesBecomeDxtTextures) {
    dibtest::Dib dib;
    dib.width = 12;
    dib.height = 12;
    for (int row = 11; row >= 0; --row) { // bottom-up
        for (int x = 0; x < 12; ++x) {
            const DWORD c = Pattern(UINT(x), UINT(row));
            dib.pixels.push_back(BYTE(c));
            dib.pixels.push_back(BYTE(c >> 8));
            dib.pixels.push_back(BYTE(c >> 16));
        }
    }
    const dibtest::Bytes file = dibtest::WithFileHeader(dib.Build());
    for (D3DFORMAT format : {D3DFMT_DXT1, D3DFMT_DXT3, D3DFMT_DXT5}) {
        SCOPED_TRACE(format);
        IDirect3DTexture8* texture = nullptr;
        ASSERT_EQ(TxCreateTextureFromFileInMemoryEx(device_, file.data(), UINT(file.size()),
                                                    TX_DEFAULT, TX_DEFAULT, TX_DEFAULT, 0, format,
                                                    D3DPOOL_MANAGED, TX_DEFAULT, TX_DEFAULT, 0,
                                                    nullptr, nullptr, &texture),
                  S_OK);
        Keep(texture);
        D3DSURFACE_DESC desc;
        ASSERT_EQ(texture->GetLevelDesc(0, &desc), D3D_OK);
        EXPECT_EQ(desc.Format, format);
        EXPECT_EQ(texture->GetLevelCount(), 4u); // 12, 6, 3, 1
        EXPECT_EQ(Decoded(Level(texture, 0)), Image(12, 12, Pattern));
        // Levels 1 (6 x 6) and 2 (3 x 3) end in a partial block row and
        // column: every pixel is a mix of red and cyan (red + green about
        // 255), none the black of an unwritten block.
        for (UINT level : {1u, 2u}) {
            for (DWORD pixel : Decoded(Level(texture, level))) {
                const int r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF;
                EXPECT_NEAR(r + g, 255, 80) << "level " << level << std::hex << " pixel " << pixel;
            }
        }
    }
}

// Volumes: each slice's block rows, and a box that cuts through blocks in x,
// y and z.
TEST_F(DxtTextureTest, VolumesLoadIntoAndOutOfDxtSlices) {
    IDirect3DVolumeTexture8* texture = nullptr;
    ASSERT_EQ(device_->CreateVolumeTexture(8, 8, 3, 1, 0, D3DFMT_DXT3, D3DPOOL_SYSTEMMEM, &texture),
              D3D_OK);
    Keep(texture);
    IDirect3DVolume8* volume = nullptr;
    ASSERT_EQ(texture->GetVolumeLevel(0, &volume), D3D_OK);
    Keep(volume);
    auto color = [](UINT x, UINT y, UINT z) { return Pattern(x + z, y); };
    std::vector<DWORD> pixels;
    for (UINT z = 0; z < 3; ++z)
        for (UINT y = 0; y < 8; ++y)
            for (UINT x = 0; x < 8; ++x)
                pixels.push_back(color(x, y, z));
    const D3DBOX whole = {0, 0, 8, 8, 0, 3};
    ASSERT_EQ(TxLoadVolumeFromMemory(volume, nullptr, nullptr, pixels.data(), D3DFMT_A8R8G8B8,
                                     8 * 4, 8 * 8 * 4, nullptr, &whole, TX_FILTER_NONE, 0),
              S_OK);
    const D3DBOX part = {3, 1, 6, 7, 1, 3};
    std::vector<DWORD> inverse;
    for (UINT z = part.Front; z < part.Back; ++z)
        for (UINT y = part.Top; y < part.Bottom; ++y)
            for (UINT x = part.Left; x < part.Right; ++x)
                inverse.push_back(Other(color(x, y, z)));
    const D3DBOX source = {0, 0, 3, 6, 0, 2};
    ASSERT_EQ(TxLoadVolumeFromMemory(volume, nullptr, &part, inverse.data(), D3DFMT_A8R8G8B8, 3 * 4,
                                     3 * 6 * 4, nullptr, &source, TX_FILTER_NONE, 0),
              S_OK);

    IDirect3DVolumeTexture8* plainTexture = nullptr;
    ASSERT_EQ(device_->CreateVolumeTexture(8, 8, 3, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM,
                                           &plainTexture),
              D3D_OK);
    Keep(plainTexture);
    IDirect3DVolume8* plain = nullptr;
    ASSERT_EQ(plainTexture->GetVolumeLevel(0, &plain), D3D_OK);
    Keep(plain);
    ASSERT_EQ(TxLoadVolumeFromVolume(plain, nullptr, nullptr, volume, nullptr, nullptr,
                                     TX_FILTER_NONE, 0),
              S_OK);
    const std::vector<DWORD> decoded = texturetest::ReadVolume32(plain);
    for (UINT z = 0; z < 3; ++z) {
        for (UINT y = 0; y < 8; ++y) {
            for (UINT x = 0; x < 8; ++x) {
                const bool inside = x >= part.Left && x < part.Right && y >= part.Top &&
                                    y < part.Bottom && z >= part.Front && z < part.Back;
                ASSERT_EQ(decoded[(z * 8 + y) * 8 + x],
                          inside ? Other(color(x, y, z)) : color(x, y, z))
                    << x << ", " << y << ", " << z;
            }
        }
    }
}

} // namespace
