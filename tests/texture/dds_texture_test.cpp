// Textures and DDS files: textures, cube textures and volume textures
// created from DDS files with every level the file holds, surfaces saved as
// DDS, and whole textures saved with TxSaveTextureToFile and loaded back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "codec/dxt_blocks.h"
#include "imagefile/dds_builder.h"
#include "imagefile/image_file.h"
#include "imagefile/tight_layout.h"
#include "texture/texture_create.h"
#include "texture/texture_save.h"
#include "texture_test_device.h"

// The project's internals, used unqualified.
using namespace txlib;
using namespace txwin32;

namespace {

using ddstest::Bytes;
using texturetest::NoisePixels;

constexpr DWORD kDefault = TX_DEFAULT;
// The resource type the file describes.
const D3DRESOURCETYPE kFileType = static_cast<D3DRESOURCETYPE>(TX_DEFAULT);

Bytes Noise(size_t count, DWORD seed) {
    const std::vector<DWORD> words = NoisePixels((count + 3) / 4, seed);
    Bytes bytes(count);
    std::memcpy(bytes.data(), words.data(), count);
    return bytes;
}

// The stored bytes of a lockable surface, tightly packed: rows of pixels,
// or rows of blocks for DXT.
Bytes SurfaceBytes(IDirect3DSurface8* surface) {
    D3DSURFACE_DESC desc;
    EXPECT_EQ(surface->GetDesc(&desc), D3D_OK);
    const TightLayout tight = TightLayoutOf(desc.Format, desc.Width, desc.Height);
    D3DLOCKED_RECT locked;
    Bytes bytes;
    if (surface->LockRect(&locked, nullptr, D3DLOCK_READONLY) != D3D_OK) {
        ADD_FAILURE() << "surface cannot be read";
        return bytes;
    }
    for (UINT64 row = 0; row < tight.rows; ++row) {
        const BYTE* from = static_cast<const BYTE*>(locked.pBits) + row * locked.Pitch;
        bytes.insert(bytes.end(), from, from + tight.rowPitch);
    }
    surface->UnlockRect();
    return bytes;
}

void FillSurface(IDirect3DSurface8* surface, const Bytes& bytes) {
    D3DSURFACE_DESC desc;
    ASSERT_EQ(surface->GetDesc(&desc), D3D_OK);
    const TightLayout tight = TightLayoutOf(desc.Format, desc.Width, desc.Height);
    ASSERT_EQ(bytes.size(), tight.SlicePitch());
    D3DLOCKED_RECT locked;
    ASSERT_EQ(surface->LockRect(&locked, nullptr, 0), D3D_OK);
    for (UINT64 row = 0; row < tight.rows; ++row)
        std::memcpy(static_cast<BYTE*>(locked.pBits) + row * locked.Pitch,
                    bytes.data() + row * tight.rowPitch, size_t(tight.rowPitch));
    surface->UnlockRect();
}

Bytes VolumeBytes(IDirect3DVolume8* volume) {
    D3DVOLUME_DESC desc;
    EXPECT_EQ(volume->GetDesc(&desc), D3D_OK);
    const TightLayout tight = TightLayoutOf(desc.Format, desc.Width, desc.Height);
    D3DLOCKED_BOX locked;
    Bytes bytes;
    EXPECT_EQ(volume->LockBox(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    for (UINT z = 0; z < desc.Depth; ++z)
        for (UINT64 row = 0; row < tight.rows; ++row) {
            const BYTE* from = static_cast<const BYTE*>(locked.pBits) +
                               size_t(z) * locked.SlicePitch + row * locked.RowPitch;
            bytes.insert(bytes.end(), from, from + tight.rowPitch);
        }
    volume->UnlockBox();
    return bytes;
}

void FillVolume(IDirect3DVolume8* volume, const Bytes& bytes) {
    D3DVOLUME_DESC desc;
    ASSERT_EQ(volume->GetDesc(&desc), D3D_OK);
    const TightLayout tight = TightLayoutOf(desc.Format, desc.Width, desc.Height);
    ASSERT_EQ(bytes.size(), tight.SlicePitch() * desc.Depth);
    D3DLOCKED_BOX locked;
    ASSERT_EQ(volume->LockBox(&locked, nullptr, 0), D3D_OK);
    size_t next = 0;
    for (UINT z = 0; z < desc.Depth; ++z)
        for (UINT64 row = 0; row < tight.rows; ++row, next += size_t(tight.rowPitch))
            std::memcpy(static_cast<BYTE*>(locked.pBits) + size_t(z) * locked.SlicePitch +
                            row * locked.RowPitch,
                        bytes.data() + next, size_t(tight.rowPitch));
    volume->UnlockBox();
}

// The bytes of one image of a loaded list, tightly packed.
Bytes ImageBytes(const ImageFile& image) {
    return Bytes(image.pixels, image.pixels + size_t(image.slicePitch) * image.depth);
}

// A DDS file of `faces` faces (six: a cube) with `levels` levels each,
// halving from width x height x depth (a depth above 0: a volume), of noise.
// `stored` receives each image's bytes, face by face, level by level.
Bytes DdsFile(const ddstest::PixelFormat& pixelFormat, D3DFORMAT format, UINT faces, UINT levels,
              UINT width, UINT height, UINT depth, std::vector<Bytes>* stored) {
    ddstest::Dds dds;
    dds.width = width;
    dds.height = height;
    dds.pixelFormat = pixelFormat;
    dds.SetLevels(levels);
    if (depth > 0) dds.SetDepth(depth);
    if (faces == 6) dds.caps2 = 0xFE00;
    for (UINT f = 0; f < faces; ++f)
        for (UINT i = 0; i < levels; ++i) {
            const TightLayout tight =
                TightLayoutOf(format, std::max(width >> i, 1u), std::max(height >> i, 1u));
            const UINT slices = std::max(std::max(depth, 1u) >> i, 1u);
            stored->push_back(Noise(size_t(tight.SlicePitch()) * slices, 100 * f + i + 1));
            dds.pixels.insert(dds.pixels.end(), stored->back().begin(), stored->back().end());
        }
    return dds.Build();
}

const ddstest::PixelFormat kA8R8G8B8 =
    ddstest::WithMasks(0x41, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000);

class DdsTextureTest : public texturetest::ProfileDeviceTest {
protected:
    void SetUp() override {
        ProfileDeviceTest::SetUp();
        device_ = Device();
        ASSERT_NE(device_, nullptr);
    }

    IDirect3DBaseTexture8* Create(const Bytes& file, D3DRESOURCETYPE type,
                                  D3DPOOL pool = D3DPOOL_MANAGED, ImageInfo* info = nullptr) {
        IDirect3DBaseTexture8* created = nullptr;
        ResourceRequest request;
        request.pool = pool;
        request.resourceType = type;
        EXPECT_EQ(CreateResourceFromMemory(device_, file.data(), UINT(file.size()), request, info,
                                           &created),
                  S_OK);
        return Keep(created);
    }

    // Saves the texture as `format` and reads the file back; empty when the
    // save fails with the expected code.
    Bytes SaveTexture(IDirect3DBaseTexture8* texture, TxImageFileFormat format,
                      HRESULT expected = S_OK) {
        const std::string path = dir_.File("texture.out");
        EXPECT_EQ(TxSaveTextureToFile(path.c_str(), format, texture, nullptr), expected);
        Bytes bytes = txtest::ReadFileBytes(path);
        std::remove(path.c_str());
        return bytes;
    }

    IDirect3DDevice8* device_ = nullptr;
    txtest::TempDir dir_;
};

// The blocks of a DXT file reach the texture as they are, the levels of 2 x 2
// and 1 x 1 pixels too (which end inside their blocks).
TEST_F(DdsTextureTest, DxtLevelsReachTheTextureUnchanged) {
    for (D3DFORMAT format : {D3DFMT_DXT1, D3DFMT_DXT5}) {
        SCOPED_TRACE(format);
        std::vector<Bytes> stored;
        const Bytes file =
            DdsFile(ddstest::WithFourCC(DWORD(format)), format, 1, 5, 16, 16, 0, &stored);
        IDirect3DTexture8* texture = nullptr;
        ImageInfo info;
        ASSERT_EQ(TxCreateTextureFromFileInMemoryEx(device_, file.data(), UINT(file.size()),
                                                    kDefault, kDefault, kDefault, 0, D3DFMT_UNKNOWN,
                                                    D3DPOOL_MANAGED, kDefault, kDefault, 0, &info,
                                                    nullptr, &texture),
                  S_OK);
        Keep(texture);
        EXPECT_EQ(info.ImageFileFormat, TX_IFF_DDS);
        EXPECT_EQ(info.MipLevels, 5u);
        D3DSURFACE_DESC desc;
        ASSERT_EQ(texture->GetLevelDesc(0, &desc), D3D_OK);
        EXPECT_EQ(desc.Format, format);
        ASSERT_EQ(texture->GetLevelCount(), 5u);
        for (UINT level = 0; level < 5; ++level)
            EXPECT_EQ(SurfaceBytes(Level(texture, level)), stored[level]) << "level " << level;
    }
}

// So do the pairs of the video formats, of any bytes, with the levels of odd
// width whose last pair holds one pixel.
TEST_F(DdsTextureTest, VideoLevelsReachTheTextureUnchanged) {
    for (D3DFORMAT format : {D3DFMT_YUY2, D3DFMT_UYVY}) {
        SCOPED_TRACE(format);
        std::vector<Bytes> stored;
        const Bytes file =
            DdsFile(ddstest::WithFourCC(DWORD(format)), format, 1, 3, 6, 5, 0, &stored);
        for (DWORD filter : {kDefault, DWORD(TX_FILTER_NONE)}) {
            IDirect3DTexture8* texture = nullptr;
            ASSERT_EQ(TxCreateTextureFromFileInMemoryEx(
                          device_, file.data(), UINT(file.size()), kDefault, kDefault, kDefault, 0,
                          D3DFMT_UNKNOWN, D3DPOOL_MANAGED, filter, kDefault, 0, nullptr, nullptr,
                          &texture),
                      S_OK);
            Keep(texture);
            D3DSURFACE_DESC desc;
            ASSERT_EQ(texture->GetLevelDesc(0, &desc), D3D_OK);
            EXPECT_EQ(desc.Format, format);
            ASSERT_EQ(texture->GetLevelCount(), 3u);
            for (UINT level = 0; level < 3; ++level)
                EXPECT_EQ(SurfaceBytes(Level(texture, level)), stored[level]) << "level " << level;
        }
    }
}

// A cube file makes a cube texture of its six faces; its levels below the
// file's are box-filtered from the file's last. As a plain texture it gives
// its first face.
TEST_F(DdsTextureTest, CubeFilesMakeCubeTextures) {
    std::vector<Bytes> stored;
    const Bytes file = DdsFile(kA8R8G8B8, D3DFMT_A8R8G8B8, 6, 2, 8, 8, 0, &stored);
    ImageInfo info;
    IDirect3DBaseTexture8* created = Create(file, kFileType, D3DPOOL_MANAGED, &info);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(info.ResourceType, D3DRTYPE_CUBETEXTURE);
    ASSERT_EQ(created->GetType(), D3DRTYPE_CUBETEXTURE);
    auto* cube = static_cast<IDirect3DCubeTexture8*>(created);
    ASSERT_EQ(cube->GetLevelCount(), 4u);
    for (UINT face = 0; face < 6; ++face) {
        SCOPED_TRACE(face);
        EXPECT_EQ(SurfaceBytes(Face(cube, face, 0)), stored[2 * face]);
        const Bytes second = stored[2 * face + 1];
        EXPECT_EQ(SurfaceBytes(Face(cube, face, 1)), second);
        std::vector<DWORD> pixels(16);
        std::memcpy(pixels.data(), second.data(), 64);
        EXPECT_EQ(texturetest::ReadPixels32(Face(cube, face, 2)),
                  texturetest::HalveByBox(pixels, 4, 4));
    }

    IDirect3DTexture8* plain = nullptr;
    ASSERT_EQ(TxCreateTextureFromFileInMemoryEx(device_, file.data(), UINT(file.size()), kDefault,
                                                kDefault, 1, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED,
                                                kDefault, kDefault, 0, nullptr, nullptr, &plain),
              S_OK);
    Keep(plain);
    EXPECT_EQ(SurfaceBytes(Level(plain, 0)), stored[0]);
}

// A volume file makes a volume texture with its slices and levels.
TEST_F(DdsTextureTest, VolumeFilesMakeVolumeTextures) {
    for (D3DPOOL pool : {D3DPOOL_MANAGED, D3DPOOL_SYSTEMMEM}) {
        SCOPED_TRACE(pool);
        std::vector<Bytes> stored;
        const Bytes file = DdsFile(kA8R8G8B8, D3DFMT_A8R8G8B8, 1, 3, 4, 4, 4, &stored);
        IDirect3DBaseTexture8* created = Create(file, kFileType, pool);
        ASSERT_NE(created, nullptr);
        ASSERT_EQ(created->GetType(), D3DRTYPE_VOLUMETEXTURE);
        auto* volume = static_cast<IDirect3DVolumeTexture8*>(created);
        ASSERT_EQ(volume->GetLevelCount(), 3u);
        for (UINT level = 0; level < 3; ++level)
            EXPECT_EQ(VolumeBytes(VolumeLevel(volume, level)), stored[level]) << level;
    }
}

// A DXT rectangle is saved from its block corner, as the surface's blocks;
// the file loads back to them.
TEST_F(DdsTextureTest, SurfaceRectanglesSaveAsDds) {
    IDirect3DSurface8* dxt = nullptr;
    ASSERT_EQ(device_->CreateImageSurface(12, 12, D3DFMT_DXT1, &dxt), D3D_OK);
    Keep(dxt);
    const Bytes blocks = Noise(3 * 3 * 8, 7);
    FillSurface(dxt, blocks);
    const std::string path = dir_.File("rect.dds");
    const RECT rect = {5, 6, 9, 9};
    ASSERT_EQ(TxSaveSurfaceToFile(path.c_str(), TX_IFF_DDS, dxt, nullptr, &rect), S_OK);
    const Bytes saved = txtest::ReadFileBytes(path);
    ImageFile image;
    ASSERT_EQ(image.Load(saved.data(), UINT(saved.size()), nullptr, TRUE), S_OK);
    EXPECT_EQ(image.format, D3DFMT_DXT1);
    EXPECT_EQ(image.width, 5u); // from column 4 to 9
    EXPECT_EQ(image.height, 5u);
    Bytes expected;
    for (size_t row : {1, 2})
        expected.insert(expected.end(), blocks.begin() + row * 24 + 8,
                        blocks.begin() + row * 24 + 24);
    EXPECT_EQ(ImageBytes(image), expected);

    // A surface of a format the file stores as it is: the same bytes.
    IDirect3DSurface8* plain = ImageSurface(device_, 5, 3, D3DFMT_A1R5G5B5);
    const Bytes pixels = Noise(5 * 3 * 2, 8);
    FillSurface(plain, pixels);
    ASSERT_EQ(TxSaveSurfaceToFile(path.c_str(), TX_IFF_DDS, plain, nullptr, nullptr), S_OK);
    const Bytes again = txtest::ReadFileBytes(path);
    ImageFile reloaded;
    ASSERT_EQ(reloaded.Load(again.data(), UINT(again.size()), nullptr, TRUE), S_OK);
    EXPECT_EQ(reloaded.format, D3DFMT_A1R5G5B5);
    EXPECT_EQ(ImageBytes(reloaded), pixels);
}

// A palette surface saved without a palette keeps its format and indices in
// a DDS file, with the opaque white palette that a missing one reads as;
// with a palette, that one goes along.
TEST_F(DdsTextureTest, PaletteSurfacesKeepTheirIndices) {
    std::vector<PALETTEENTRY> palette(256);
    for (int i = 0; i < 256; ++i)
        palette[i] = {BYTE(i), BYTE(255 - i), BYTE(i * 3), BYTE(i | 1)};
    const std::string path = dir_.File("palette.dds");
    for (D3DFORMAT format : {D3DFMT_P8, D3DFMT_A8P8}) {
        for (const PALETTEENTRY* given : {static_cast<const PALETTEENTRY*>(nullptr),
                                          static_cast<const PALETTEENTRY*>(palette.data())}) {
            SCOPED_TRACE(testing::Message() << format << (given ? " with" : " without"));
            IDirect3DSurface8* surface = ImageSurface(device_, 5, 3, format);
            const Bytes pixels = Noise(5 * 3 * (format == D3DFMT_P8 ? 1 : 2), 9);
            FillSurface(surface, pixels);
            ASSERT_EQ(TxSaveSurfaceToFile(path.c_str(), TX_IFF_DDS, surface, given, nullptr), S_OK);
            const Bytes saved = txtest::ReadFileBytes(path);
            ImageFile image;
            ASSERT_EQ(image.Load(saved.data(), UINT(saved.size()), nullptr, TRUE), S_OK);
            EXPECT_EQ(image.format, format);
            EXPECT_EQ(ImageBytes(image), pixels);
            ASSERT_NE(image.palette, nullptr);
            for (int i = 0; i < 256; ++i) {
                const PALETTEENTRY want = given ? given[i] : PALETTEENTRY{255, 255, 255, 255};
                EXPECT_EQ(std::memcmp(&image.palette[i], &want, sizeof want), 0) << i;
            }
        }
    }
}

// Whole textures as DDS: every level (of every face, with every slice)
// loads back as it was, and a texture made from the file holds the same.
TEST_F(DdsTextureTest, TexturesSaveWithEveryLevelFaceAndSlice) {
    // Textures of two formats, one in the default pool (read through copies).
    struct Plain {
        D3DFORMAT format;
        D3DPOOL pool;
    };
    for (const Plain& p :
         {Plain{D3DFMT_A8R8G8B8, D3DPOOL_MANAGED}, Plain{D3DFMT_DXT5, D3DPOOL_MANAGED},
          Plain{D3DFMT_X1R5G5B5, D3DPOOL_DEFAULT}}) {
        SCOPED_TRACE(p.format);
        IDirect3DTexture8* texture = Texture(device_, 16, 8, 5, p.format, p.pool);
        IDirect3DTexture8* staging = p.pool == D3DPOOL_DEFAULT
                                         ? Texture(device_, 16, 8, 5, p.format, D3DPOOL_SYSTEMMEM)
                                         : texture;
        std::vector<Bytes> levels;
        for (UINT level = 0; level < 5; ++level) {
            D3DSURFACE_DESC desc;
            ASSERT_EQ(texture->GetLevelDesc(level, &desc), D3D_OK);
            levels.push_back(Noise(
                size_t(TightLayoutOf(p.format, desc.Width, desc.Height).SlicePitch()), level + 20));
            FillSurface(Level(staging, level), levels.back());
        }
        if (staging != texture) {
            ASSERT_EQ(device_->UpdateTexture(staging, texture), D3D_OK);
        }

        const Bytes file = SaveTexture(texture, TX_IFF_DDS);
        ImageFile image;
        ASSERT_EQ(image.Load(file.data(), UINT(file.size()), nullptr, TRUE), S_OK);
        EXPECT_EQ(image.format, p.format);
        UINT count = 0;
        for (const ImageFile* level = &image; level; level = level->nextLevel.get(), ++count)
            EXPECT_EQ(ImageBytes(*level), levels[count]) << "level " << count;
        EXPECT_EQ(count, 5u);
    }

    // A cube texture: six faces of three levels, back as a cube texture.
    IDirect3DCubeTexture8* cube = nullptr;
    ASSERT_EQ(device_->CreateCubeTexture(4, 3, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &cube), D3D_OK);
    Keep(cube);
    std::vector<Bytes> faces;
    for (UINT face = 0; face < 6; ++face)
        for (UINT level = 0; level < 3; ++level) {
            const UINT size = 4 >> level;
            faces.push_back(Noise(size_t(size) * size * 4, 30 + 3 * face + level));
            FillSurface(Face(cube, face, level), faces.back());
        }
    const Bytes cubeFile = SaveTexture(cube, TX_IFF_DDS);
    IDirect3DBaseTexture8* cubeBack = Create(cubeFile, kFileType);
    ASSERT_NE(cubeBack, nullptr);
    ASSERT_EQ(cubeBack->GetType(), D3DRTYPE_CUBETEXTURE);
    ASSERT_EQ(cubeBack->GetLevelCount(), 3u);
    for (UINT face = 0; face < 6; ++face) {
        for (UINT level = 0; level < 3; ++level) {
            auto* back = static_cast<IDirect3DCubeTexture8*>(cubeBack);
            EXPECT_EQ(SurfaceBytes(Face(back, face, level)), faces[3 * face + level])
                << face << ", " << level;
        }
    }

    // Volume textures, of four slices and of one (which stays a volume).
    for (UINT depth : {4u, 1u}) {
        SCOPED_TRACE(depth);
        IDirect3DVolumeTexture8* volume = nullptr;
        ASSERT_EQ(device_->CreateVolumeTexture(4, 2, depth, 2, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                               &volume),
                  D3D_OK);
        Keep(volume);
        std::vector<Bytes> slices;
        for (UINT level = 0; level < 2; ++level) {
            D3DVOLUME_DESC desc;
            ASSERT_EQ(volume->GetLevelDesc(level, &desc), D3D_OK);
            slices.push_back(Noise(size_t(desc.Width) * desc.Height * desc.Depth * 4, 50 + level));
            FillVolume(VolumeLevel(volume, level), slices.back());
        }
        const Bytes volumeFile = SaveTexture(volume, TX_IFF_DDS);
        IDirect3DBaseTexture8* volumeBack = Create(volumeFile, kFileType);
        ASSERT_NE(volumeBack, nullptr);
        ASSERT_EQ(volumeBack->GetType(), D3DRTYPE_VOLUMETEXTURE);
        for (UINT level = 0; level < 2; ++level)
            EXPECT_EQ(
                VolumeBytes(VolumeLevel(static_cast<IDirect3DVolumeTexture8*>(volumeBack), level)),
                slices[level])
                << "level " << level;
    }
}

// As a bitmap a texture gives level 0 (of a cube its first face, of a volume
// its front slice): the file a surface of those pixels gives.
TEST_F(DdsTextureTest, TexturesSaveAsBitmapsWithLevelZero) {
    const std::vector<DWORD> pixels = NoisePixels(8 * 4, 61);
    IDirect3DSurface8* alone = ImageSurface(device_, 8, 4, D3DFMT_A8R8G8B8);
    texturetest::WritePixels32(alone, pixels);
    const std::string path = dir_.File("alone.bmp");
    ASSERT_EQ(TxSaveSurfaceToFile(path.c_str(), TX_IFF_BMP, alone, nullptr, nullptr), S_OK);
    const Bytes expected = txtest::ReadFileBytes(path);

    IDirect3DTexture8* texture = Texture(device_, 8, 4, 4, D3DFMT_A8R8G8B8);
    texturetest::WritePixels32(Level(texture, 0), pixels);
    EXPECT_EQ(SaveTexture(texture, TX_IFF_BMP), expected);

    IDirect3DCubeTexture8* cube = nullptr;
    ASSERT_EQ(device_->CreateCubeTexture(8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &cube), D3D_OK);
    Keep(cube);
    std::vector<DWORD> square = NoisePixels(64, 62);
    texturetest::WritePixels32(Face(cube, 0, 0), square);
    texturetest::WritePixels32(Face(cube, 1, 0), NoisePixels(64, 63));
    IDirect3DSurface8* squareAlone = ImageSurface(device_, 8, 8, D3DFMT_A8R8G8B8);
    texturetest::WritePixels32(squareAlone, square);
    ASSERT_EQ(TxSaveSurfaceToFile(path.c_str(), TX_IFF_DIB, squareAlone, nullptr, nullptr), S_OK);
    EXPECT_EQ(SaveTexture(cube, TX_IFF_DIB), txtest::ReadFileBytes(path));

    IDirect3DVolumeTexture8* volume = nullptr;
    ASSERT_EQ(
        device_->CreateVolumeTexture(8, 4, 3, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &volume),
        D3D_OK);
    Keep(volume);
    std::vector<DWORD> slices = pixels;
    const std::vector<DWORD> more = NoisePixels(8 * 4 * 2, 64);
    slices.insert(slices.end(), more.begin(), more.end());
    texturetest::WriteVolume32(VolumeLevel(volume, 0), slices);
    EXPECT_EQ(SaveTexture(volume, TX_IFF_BMP), expected);
}

TEST_F(DdsTextureTest, RefusedTextureSavesCreateNoFile) {
    IDirect3DTexture8* texture = Texture(device_, 4, 4, 1, D3DFMT_A8R8G8B8);
    IDirect3DVolumeTexture8* volume = nullptr;
    ASSERT_EQ(
        device_->CreateVolumeTexture(4, 4, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &volume),
        D3D_OK);
    Keep(volume);
    const std::string path = dir_.File("refused.dds");
    struct Case {
        const char* name;
        const char* file;
        TxImageFileFormat format;
        IDirect3DBaseTexture8* texture;
        HRESULT expected;
    };
    const Case cases[] = {
        {"Png", path.c_str(), TX_IFF_PNG, texture, TXERR_INVALIDDATA},
        {"UnknownCode", path.c_str(), static_cast<TxImageFileFormat>(7), texture,
         D3DERR_INVALIDCALL},
        {"NoName", nullptr, TX_IFF_DDS, texture, D3DERR_INVALIDCALL},
        {"NoTexture", path.c_str(), TX_IFF_DDS, nullptr, D3DERR_INVALIDCALL},
        // A default-pool volume cannot be read.
        {"DefaultPoolVolume", path.c_str(), TX_IFF_DDS, volume, D3DERR_INVALIDCALL},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TxSaveTextureToFile(c.file, c.format, c.texture, nullptr), c.expected) << c.name;
        EXPECT_TRUE(txtest::FilesIn(dir_.path()).empty()) << c.name;
    }
    // The body takes UTF-16 names too.
    const std::u16string wide(path.begin(), path.end());
    ASSERT_EQ(SaveTextureToFileCommon(wide.c_str(), TX_IFF_DDS, texture, nullptr, TRUE), S_OK);
    EXPECT_EQ(txtest::FilesIn(dir_.path()), std::vector<std::string>{"refused.dds"});
}

} // namespace

namespace {

// Block formats that no device creates make textures in the format they read
// as (BC4 L8, BC5 G16R16, BC7 A8R8G8B8, BC6H the nearest device format), and
// TxSaveTextureToFileInFormat writes BC4 and BC5 from any texture, which load
// back close to it; a read-only format is refused in words that name it.
TEST_F(DdsTextureTest, BlockFormatsBeyondDxtReadAndWrite) {
    struct Case {
        D3DFORMAT stored;
        D3DFORMAT texture;
    };
    for (const Case& c :
         {Case{TXFMT_BC4, D3DFMT_L8}, Case{TXFMT_BC5, D3DFMT_G16R16},
          Case{TXFMT_BC7, D3DFMT_A8R8G8B8}, Case{TXFMT_BC6H_UF16, D3DFMT_A8R8G8B8}}) {
        SCOPED_TRACE(c.stored);
        ddstest::Dds dds;
        dds.width = dds.height = 8;
        if (c.stored == TXFMT_BC7 || c.stored == TXFMT_BC6H_UF16) {
            dds.pixelFormat = ddstest::WithFourCC(ddstest::FourCC('D', 'X', '1', '0'));
            dds.extended = true;
            dds.extension.dxgiFormat = c.stored == TXFMT_BC7 ? 98 : 95;
        } else {
            dds.pixelFormat = ddstest::WithFourCC(DWORD(c.stored));
        }
        dds.pixels = Noise(4 * (c.stored == TXFMT_BC4 ? 8 : 16), 3);
        const Bytes file = dds.Build();
        IDirect3DTexture8* texture = nullptr;
        ImageInfo info;
        ASSERT_EQ(TxCreateTextureFromFileInMemoryEx(device_, file.data(), UINT(file.size()),
                                                    kDefault, kDefault, 1, 0, D3DFMT_UNKNOWN,
                                                    D3DPOOL_MANAGED, kDefault, kDefault, 0, &info,
                                                    nullptr, &texture),
                  S_OK);
        Keep(texture);
        D3DSURFACE_DESC desc;
        ASSERT_EQ(texture->GetLevelDesc(0, &desc), D3D_OK);
        EXPECT_EQ(desc.Format, c.texture);
        EXPECT_EQ(info.Format, TxMapToStandardFormat(c.stored));
    }

    // BC4 and BC5 written from an A8R8G8B8 texture of smooth colour, and
    // read back: the file's FourCC, and red (and green) within half a step
    // of the block's eight levels (red spans 51 in a block: 3.6) and what
    // the original encoder adds.
    IDirect3DTexture8* source = nullptr;
    ASSERT_EQ(device_->CreateTexture(16, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &source),
              D3D_OK);
    Keep(source);
    Bytes pixels(16 * 16 * 4);
    for (size_t i = 0; i < 256; ++i) {
        pixels[4 * i + 0] = BYTE(255 - i); // blue
        pixels[4 * i + 1] = BYTE(i / 2);   // green
        pixels[4 * i + 2] = BYTE(i);       // red
        pixels[4 * i + 3] = 255;
    }
    FillSurface(Level(source, 0), pixels);
    for (D3DFORMAT stored : {TXFMT_BC4, TXFMT_BC5}) {
        SCOPED_TRACE(stored);
        const std::string path = dir_.File("channels.dds");
        ASSERT_EQ(TxSaveTextureToFileInFormat(path.c_str(), TX_IFF_DDS, source, nullptr, stored),
                  S_OK);
        const Bytes saved = txtest::ReadFileBytes(path);
        ASSERT_EQ(saved.size(), 128u + 16 * (stored == TXFMT_BC4 ? 8 : 16));
        EXPECT_EQ(ddstest::U32At(saved, 84), DWORD(stored)); // the FourCC: ATI1, ATI2
        ImageFile image;
        ASSERT_EQ(image.Load(saved.data(), UINT(saved.size()), nullptr, TRUE), S_OK);
        ASSERT_EQ(image.format, stored);
        for (UINT block = 0; block < 16; ++block) {
            ColorF out[16];
            const DxtFormatRow* row = FindDxtFormat(stored);
            row->decodeBlock(out, image.pixels + block * row->blockBytes);
            for (UINT p = 0; p < 16; ++p) {
                const size_t i = ((block / 4) * 4 + p / 4) * 16 + (block % 4) * 4 + p % 4;
                EXPECT_NEAR(out[p].r * 255.0f, float(pixels[4 * i + 2]), 6.0f) << i;
                if (stored == TXFMT_BC5) {
                    EXPECT_NEAR(out[p].g * 255.0f, float(pixels[4 * i + 1]), 6.0f) << i;
                }
            }
        }
        std::remove(path.c_str());
    }
    const std::string path = dir_.File("refused.dds");
    EXPECT_EQ(TxSaveTextureToFileInFormat(path.c_str(), TX_IFF_DDS, source, nullptr, TXFMT_BC7),
              E_NOTIMPL);
    EXPECT_STREQ(TxGetLastErrorString(), "BC7 is read, not written");
    EXPECT_EQ(TxSaveTextureToFileInFormat(path.c_str(), TX_IFF_BMP, source, nullptr, TXFMT_BC4),
              D3DERR_INVALIDCALL);
    EXPECT_TRUE(txtest::ReadFileBytes(path).empty());
}

} // namespace
