// The image cores (imagefile/image_convert.h, image_resample.h) convert,
// resample and make mipmap levels of decoded images without a device; the
// texture operations do the same over locked levels. Both give the same
// bytes, so that a script that converts images (the Python module) and a
// program that creates and filters textures get one result.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "imagefile/dds_format.h"
#include "imagefile/image_convert.h"
#include "imagefile/image_resample.h"
#include "imagefile/tight_layout.h"
#include "platform/block_layout.h"
#include "texture_test_device.h"
#include "tx/texture.h"

// The project's internals, used unqualified.
using namespace txlib;
using namespace txwin32;

namespace {

using texturetest::NoisePixels;

using Bytes = std::vector<BYTE>;

// A palette whose entries differ in every channel, alpha included.
const PALETTEENTRY* TestPalette() {
    static const std::vector<PALETTEENTRY> palette = [] {
        std::vector<PALETTEENTRY> entries(256);
        for (int i = 0; i < 256; ++i)
            entries[i] = PALETTEENTRY{BYTE(i), BYTE(255 - i), BYTE(i * 7), BYTE(i * 3 + 1)};
        return entries;
    }();
    return palette.data();
}

// An A8R8G8B8 image of noise, width x height x depth, that owns its pixels
// and borrows the test palette.
std::unique_ptr<ImageFile> NoiseImage(UINT width, UINT height, UINT depth, DWORD seed,
                                      D3DRESOURCETYPE type = D3DRTYPE_TEXTURE) {
    auto image = std::make_unique<ImageFile>();
    const std::vector<DWORD> noise = NoisePixels(size_t(width) * height * depth, seed);
    BYTE* pixels;
    EXPECT_EQ(image->AllocatePixels(noise.size() * 4, &pixels), S_OK);
    std::memcpy(pixels, noise.data(), noise.size() * 4);
    image->format = D3DFMT_A8R8G8B8;
    image->width = width;
    image->height = height;
    image->depth = depth;
    image->box = D3DBOX{0, 0, width, height, 0, depth};
    image->rowPitch = width * 4;
    image->slicePitch = width * height * 4;
    image->palette = TestPalette();
    image->resourceType = type;
    return image;
}

// The pixels of an image, tightly laid out.
Bytes ImageBytes(const ImageFile& image) {
    const TightLayout layout = TightLayoutOf(image.format, image.width, image.height);
    Bytes bytes;
    for (UINT z = 0; z < image.depth; ++z)
        for (UINT64 row = 0; row < layout.rows; ++row) {
            const BYTE* at = image.pixels + size_t(z) * image.slicePitch + row * image.rowPitch;
            bytes.insert(bytes.end(), at, at + layout.rowPitch);
        }
    return bytes;
}

// The same for a surface or a volume, through a read-only lock.
Bytes SurfaceBytes(IDirect3DSurface8* surface) {
    D3DSURFACE_DESC desc;
    EXPECT_EQ(surface->GetDesc(&desc), D3D_OK);
    const TightLayout layout = TightLayoutOf(desc.Format, desc.Width, desc.Height);
    D3DLOCKED_RECT locked;
    Bytes bytes;
    if (surface->LockRect(&locked, nullptr, D3DLOCK_READONLY) != D3D_OK) {
        ADD_FAILURE() << "surface cannot be read";
        return bytes;
    }
    for (UINT64 row = 0; row < layout.rows; ++row) {
        const BYTE* at = static_cast<const BYTE*>(locked.pBits) + row * UINT(locked.Pitch);
        bytes.insert(bytes.end(), at, at + layout.rowPitch);
    }
    surface->UnlockRect();
    return bytes;
}

Bytes VolumeBytes(IDirect3DVolume8* volume) {
    D3DVOLUME_DESC desc;
    EXPECT_EQ(volume->GetDesc(&desc), D3D_OK);
    const TightLayout layout = TightLayoutOf(desc.Format, desc.Width, desc.Height);
    D3DLOCKED_BOX locked;
    Bytes bytes;
    EXPECT_EQ(volume->LockBox(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    for (UINT z = 0; z < desc.Depth; ++z)
        for (UINT64 row = 0; row < layout.rows; ++row) {
            const BYTE* at = static_cast<const BYTE*>(locked.pBits) +
                             size_t(z) * UINT(locked.SlicePitch) + row * UINT(locked.RowPitch);
            bytes.insert(bytes.end(), at, at + layout.rowPitch);
        }
    volume->UnlockBox();
    return bytes;
}

// Puts an image's pixels, of the surface's format, into the surface as they are.
void WriteSurface(IDirect3DSurface8* surface, const ImageFile& image) {
    const Bytes bytes = ImageBytes(image);
    const TightLayout layout = TightLayoutOf(image.format, image.width, image.height);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(surface->LockRect(&locked, nullptr, 0), D3D_OK);
    for (UINT64 row = 0; row < layout.rows; ++row)
        std::memcpy(static_cast<BYTE*>(locked.pBits) + row * UINT(locked.Pitch),
                    bytes.data() + row * layout.rowPitch, size_t(layout.rowPitch));
    surface->UnlockRect();
}

void WriteVolume(IDirect3DVolume8* volume, const ImageFile& image) {
    const Bytes bytes = ImageBytes(image);
    const TightLayout layout = TightLayoutOf(image.format, image.width, image.height);
    D3DLOCKED_BOX locked;
    ASSERT_EQ(volume->LockBox(&locked, nullptr, 0), D3D_OK);
    size_t next = 0;
    for (UINT z = 0; z < image.depth; ++z)
        for (UINT64 row = 0; row < layout.rows; ++row, next += size_t(layout.rowPitch))
            std::memcpy(static_cast<BYTE*>(locked.pBits) + size_t(z) * UINT(locked.SlicePitch) +
                            row * UINT(locked.RowPitch),
                        bytes.data() + next, size_t(layout.rowPitch));
    volume->UnlockBox();
}

std::string FormatText(D3DFORMAT format) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(format));
    return text;
}

class ImageCoresTest : public texturetest::ProfileDeviceTest {
protected:
    void SetUp() override {
        ProfileDeviceTest::SetUp();
        device_ = Device();
        ASSERT_NE(device_, nullptr);
    }

    IDirect3DDevice8* device_ = nullptr;
};

// Every format a DDS file holds and a device creates: the image converted
// in place against the same pixels loaded into a surface of that format,
// dithered both ways. (The block formats of files alone have no surface;
// channel_formats_test.cpp and the DDS save tests hold BC4 and BC5.)
TEST_F(ImageCoresTest, ConversionGivesTheLoadsBytesInEveryFormat) {
    for (const DdsFormatRow& row : DdsFormatTable) {
        const D3DFORMAT format = row.format;
        const txplatform::BlockLayout* block = txplatform::FindBlockLayout(format);
        if (block && !block->device) continue;
        SCOPED_TRACE(FormatText(format));
        const std::unique_ptr<ImageFile> source = NoiseImage(24, 20, 1, 3);
        IDirect3DSurface8* surface = ImageSurface(device_, 24, 20, format);
        ASSERT_NE(surface, nullptr);
        const RECT rect = {0, 0, 24, 20};
        const DWORD filter = TX_FILTER_NONE | TX_FILTER_DITHER;
        ASSERT_EQ(TxLoadSurfaceFromMemory(surface, TestPalette(), nullptr, source->pixels,
                                          source->format, source->rowPitch, TestPalette(), &rect,
                                          filter, 0),
                  S_OK);
        ImageFile& image = *source;
        ASSERT_EQ(ConvertImage(image, format, filter), S_OK);
        EXPECT_EQ(image.format, format);
        EXPECT_EQ(ImageBytes(image), SurfaceBytes(surface));
    }
}

TEST_F(ImageCoresTest, ResamplingGivesTheLoadsBytes) {
    const std::unique_ptr<ImageFile> source = NoiseImage(40, 24, 1, 5);
    for (const DWORD filter : {DWORD(TX_FILTER_POINT), DWORD(TX_FILTER_LINEAR),
                               TX_FILTER_TRIANGLE | TX_FILTER_DITHER, DWORD(TX_FILTER_BOX)}) {
        SCOPED_TRACE(FormatText(D3DFORMAT(filter)));
        IDirect3DSurface8* surface = ImageSurface(device_, 17, 29, D3DFMT_A8R8G8B8);
        const RECT rect = {0, 0, 40, 24};
        ASSERT_EQ(TxLoadSurfaceFromMemory(surface, nullptr, nullptr, source->pixels, source->format,
                                          source->rowPitch, nullptr, &rect, filter, 0),
                  S_OK);
        ImageFile resampled;
        ASSERT_EQ(ResampleImage(*source, 17, 29, 1, filter, &resampled), S_OK);
        EXPECT_EQ(ImageBytes(resampled), SurfaceBytes(surface));
    }
}

// Mipmap levels of a texture made by TxFilterTexture against the levels
// MakeLevels makes of the same top level: each format family, a size of
// powers of two and one of none, every filter and the default.
TEST_F(ImageCoresTest, LevelsAreThoseOfFilterTexture) {
    struct Size {
        UINT width, height;
    };
    for (const D3DFORMAT format : {D3DFMT_A8R8G8B8, D3DFMT_R5G6B5, D3DFMT_A4R4G4B4, D3DFMT_L8,
                                   D3DFMT_P8, D3DFMT_DXT1, D3DFMT_DXT5}) {
        for (const Size size : {Size{64, 32}, Size{40, 24}}) {
            for (const DWORD filter :
                 {TX_DEFAULT, DWORD(TX_FILTER_POINT), DWORD(TX_FILTER_BOX), DWORD(TX_FILTER_LINEAR),
                  TX_FILTER_TRIANGLE | TX_FILTER_DITHER}) {
                SCOPED_TRACE(FormatText(format) + " " + std::to_string(size.width) + "x" +
                             std::to_string(size.height) + " filter " +
                             FormatText(D3DFORMAT(filter)));
                const std::unique_ptr<ImageFile> image = NoiseImage(size.width, size.height, 1, 7);
                ASSERT_EQ(ConvertImage(*image, format, TX_FILTER_NONE | TX_FILTER_DITHER), S_OK);
                IDirect3DTexture8* texture = Texture(device_, size.width, size.height, 0, format);
                ASSERT_NE(texture, nullptr);
                WriteSurface(Level(texture, 0), *image);
                ASSERT_EQ(TxFilterTexture(texture, TestPalette(), 0, filter), S_OK);

                ASSERT_EQ(MakeLevels(*image, 0, filter), S_OK);
                UINT level = 0;
                for (const ImageFile* made = image.get(); made; made = made->nextLevel.get()) {
                    ASSERT_LT(level, texture->GetLevelCount());
                    EXPECT_EQ(ImageBytes(*made), SurfaceBytes(Level(texture, level)))
                        << "level " << level;
                    ++level;
                }
                EXPECT_EQ(level, texture->GetLevelCount());
            }
        }
    }
}

// Cube faces are filtered mirrored at their edges: the image's caller adds
// the mirror, as the texture operation does for cube textures.
TEST_F(ImageCoresTest, CubeFacesAreThoseOfFilterTexture) {
    for (const UINT size : {16u, 20u}) {
        SCOPED_TRACE(size);
        IDirect3DCubeTexture8* cube = nullptr;
        ASSERT_EQ(device_->CreateCubeTexture(size, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &cube),
                  D3D_OK);
        Keep(cube);
        std::vector<std::unique_ptr<ImageFile>> faces;
        for (UINT f = 0; f < 6; ++f) {
            faces.push_back(NoiseImage(size, size, 1, 11 + f, D3DRTYPE_CUBETEXTURE));
            WriteSurface(Face(cube, f, 0), *faces.back());
        }
        ASSERT_EQ(TxFilterTexture(cube, nullptr, 0, TX_DEFAULT), S_OK);
        for (UINT f = 0; f < 6; ++f) {
            const DWORD filter = DefaultLevelFilter(size, size, 1) | TX_FILTER_MIRROR;
            ASSERT_EQ(MakeLevels(*faces[f], 0, filter), S_OK);
            UINT level = 0;
            for (const ImageFile* made = faces[f].get(); made; made = made->nextLevel.get())
                EXPECT_EQ(ImageBytes(*made), SurfaceBytes(Face(cube, f, level++)))
                    << "face " << f << " level " << level - 1;
            EXPECT_EQ(level, cube->GetLevelCount());
        }
    }
}

TEST_F(ImageCoresTest, VolumeLevelsAreThoseOfFilterTexture) {
    for (const DWORD filter : {TX_DEFAULT, TX_FILTER_TRIANGLE | TX_FILTER_DITHER}) {
        SCOPED_TRACE(FormatText(D3DFORMAT(filter)));
        IDirect3DVolumeTexture8* volume = nullptr;
        ASSERT_EQ(
            device_->CreateVolumeTexture(16, 8, 4, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &volume),
            D3D_OK);
        Keep(volume);
        const std::unique_ptr<ImageFile> image = NoiseImage(16, 8, 4, 13, D3DRTYPE_VOLUMETEXTURE);
        WriteVolume(VolumeLevel(volume, 0), *image);
        ASSERT_EQ(TxFilterTexture(volume, nullptr, 0, filter), S_OK);
        ASSERT_EQ(MakeLevels(*image, 0, filter), S_OK);
        UINT level = 0;
        for (const ImageFile* made = image.get(); made; made = made->nextLevel.get())
            EXPECT_EQ(ImageBytes(*made), VolumeBytes(VolumeLevel(volume, level++)))
                << "level " << level - 1;
        EXPECT_EQ(level, volume->GetLevelCount());
    }
}

} // namespace
