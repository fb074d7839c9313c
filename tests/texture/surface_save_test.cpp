// Saving surfaces: what the file holds, which rectangle, which formats can be
// written, and that the surface never changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "imagefile/image_file.h"
#include "texture/surface_save.h"
#include "tx/texture.h"
#include "texture_test_device.h"

// The project's internals, used unqualified.
using namespace txlib;
using namespace txwin32;

namespace {

using texturetest::NoisePixels;
using texturetest::ReadPixels32;
using texturetest::WritePixels32;

// Every byte of a surface of any lockable format, row by row.
std::vector<BYTE> RawBytes(IDirect3DSurface8* surface) {
    // Copies desc.Size bytes from a read-only lock of the whole surface, so block and YUV formats
    // can be compared before and after a save.
    D3DSURFACE_DESC desc;
    EXPECT_EQ(surface->GetDesc(&desc), D3D_OK);
    D3DLOCKED_RECT locked;
    EXPECT_EQ(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    std::vector<BYTE> bytes(static_cast<const BYTE*>(locked.pBits),
                            static_cast<const BYTE*>(locked.pBits) + desc.Size);
    surface->UnlockRect();
    return bytes;
}

void FillRaw(IDirect3DSurface8* surface, DWORD seed) {
    D3DSURFACE_DESC desc;
    ASSERT_EQ(surface->GetDesc(&desc), D3D_OK);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(surface->LockRect(&locked, nullptr, 0), D3D_OK);
    // The DWORD count rounds up so the noise covers at least desc.Size bytes. For a Size of 10
    // that is 3 DWORDs, and only 10 bytes are copied.
    const std::vector<DWORD> noise = NoisePixels((desc.Size + 3) / 4, seed);
    // Raw bytes are written so that formats whose pixels are not 32-bit DWORDs can still be
    // filled.
    std::memcpy(locked.pBits, noise.data(), desc.Size);
    surface->UnlockRect();
}

class SaveSurfaceTest : public texturetest::ProfileDeviceTest {
protected:
    void SetUp() override {
        // The base fixture must be set up before its Device is fetched, and a null device stops
        // the test here.
        ProfileDeviceTest::SetUp();
        device_ = Device();
        ASSERT_NE(device_, nullptr);
    }

    // The bytes the BMP writer should store for `rect` of `source`: its
    // conversion to 24 bits with ordered dithering, rows top-down.
    std::vector<BYTE> Dithered24(IDirect3DSurface8* source, const RECT& rect) {
        const UINT width = UINT(rect.right - rect.left), height = UINT(rect.bottom - rect.top);
        // The reference conversion goes into an R8G8B8 surface as large as the rectangle.
        IDirect3DSurface8* converted = ImageSurface(device_, width, height, D3DFMT_R8G8B8);
        // No filtering plus dithering is the conversion the BMP writer is expected to apply.
        EXPECT_EQ(TxLoadSurfaceFromSurface(converted, nullptr, nullptr, source, nullptr, &rect,
                                           TX_FILTER_NONE | TX_FILTER_DITHER, 0),
                  S_OK);
        D3DLOCKED_RECT locked;
        std::vector<BYTE> rows;
        EXPECT_EQ(converted->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        for (UINT y = 0; y < height; ++y) {
            // Only width*3 bytes of each row are kept, dropping any pitch padding so the result
            // can be compared with the file's rows.
            const BYTE* row = static_cast<const BYTE*>(locked.pBits) + size_t(y) * locked.Pitch;
            rows.insert(rows.end(), row, row + size_t(width) * 3);
        }
        converted->UnlockRect();
        return rows;
    }

    // The 24-bit rows of a saved bitmap, top-down; empty when it is not one.
    std::vector<BYTE> ReadBitmap24(const std::string& path, UINT* width, UINT* height) {
        const std::vector<unsigned char> file = txtest::ReadFileBytes(path);
        ImageFile image;
        std::vector<BYTE> rows;
        // If the file is missing or does not load, the test is marked failed, an empty vector is
        // returned, and width and height are left unchanged.
        if (file.empty() || FAILED(image.Load(file.data(), UINT(file.size()), nullptr, TRUE))) {
            ADD_FAILURE() << path << " is no image";
            return rows;
        }
        // A saved bitmap must load back as 24-bit R8G8B8.
        EXPECT_EQ(image.format, D3DFMT_R8G8B8);
        *width = image.width;
        *height = image.height;
        for (UINT y = 0; y < image.height; ++y)
            rows.insert(rows.end(), image.pixels + size_t(y) * image.rowPitch,
                        image.pixels + size_t(y) * image.rowPitch + size_t(image.width) * 3);
        return rows;
    }

    // This is set in SetUp from the base fixture's device.
    IDirect3DDevice8* device_ = nullptr;
    // This temporary directory holds every file a test writes; dir_.File builds a path inside it.
    txtest::TempDir dir_;
};

TEST_F(SaveSurfaceTest, BitmapHoldsTheDitheredConversionOfTheRectangle) {
    IDirect3DSurface8* surface = ImageSurface(device_, 7, 5, D3DFMT_A8R8G8B8);
    const std::vector<DWORD> pixels = NoisePixels(35, 1);
    WritePixels32(surface, pixels);

    struct Case {
        const char* name;
        const RECT* rect;
        RECT region;
    };
    const RECT inner = {2, 1, 6, 4};
    // A null rectangle saves the whole 7x5 surface, so its expected region is {0,0,7,5}; the inner
    // case saves 4x3 pixels.
    const Case cases[] = {{"Whole", nullptr, {0, 0, 7, 5}}, {"Rectangle", &inner, inner}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir_.File(std::string(c.name) + ".bmp");
        ASSERT_EQ(TxSaveSurfaceToFile(path.c_str(), TX_IFF_BMP, surface, nullptr, c.rect), S_OK);
        UINT width = 0, height = 0;
        const std::vector<BYTE> stored = ReadBitmap24(path, &width, &height);
        EXPECT_EQ(width, UINT(c.region.right - c.region.left));
        EXPECT_EQ(height, UINT(c.region.bottom - c.region.top));
        EXPECT_EQ(stored, Dithered24(surface, c.region));
        // Saving must leave the source pixels unchanged.
        EXPECT_EQ(ReadPixels32(surface), pixels);
    }
}

TEST_F(SaveSurfaceTest, DefaultPoolLevelIsReadWithoutBeingWritten) {
    IDirect3DTexture8* texture = nullptr;
    ASSERT_EQ(device_->CreateTexture(6, 4, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &texture),
              D3D_OK);
    Keep(texture);
    IDirect3DSurface8* level = nullptr;
    ASSERT_EQ(texture->GetSurfaceLevel(0, &level), D3D_OK);
    Keep(level);
    IDirect3DSurface8* staging = ImageSurface(device_, 6, 4, D3DFMT_X8R8G8B8);
    WritePixels32(staging, NoisePixels(24, 2));
    // The pixels reach the default-pool level through CopyRects from a lockable staging surface.
    ASSERT_EQ(device_->CopyRects(staging, nullptr, 0, level, nullptr), D3D_OK);

    const std::string path = dir_.File("level.bmp");
    ASSERT_EQ(TxSaveSurfaceToFile(path.c_str(), TX_IFF_BMP, level, nullptr, nullptr), S_OK);
    UINT width = 0, height = 0;
    // The file must match the dithered conversion of the same pixels, which are still available in
    // staging.
    EXPECT_EQ(ReadBitmap24(path, &width, &height), Dithered24(staging, RECT{0, 0, 6, 4}));

    IDirect3DSurface8* after = ImageSurface(device_, 6, 4, D3DFMT_X8R8G8B8);
    // The level is copied out again to show that reading it for the save did not change it.
    ASSERT_EQ(device_->CopyRects(level, nullptr, 0, after, nullptr), D3D_OK);
    EXPECT_EQ(ReadPixels32(after), ReadPixels32(staging));
}

TEST_F(SaveSurfaceTest, RefusedSavesCreateNoFile) {
    IDirect3DSurface8* surface = ImageSurface(device_, 4, 4, D3DFMT_A8R8G8B8);
    FillRaw(surface, 3);
    const std::vector<BYTE> before = RawBytes(surface);
    const std::string path = dir_.File("refused.bmp");
    // Outside has a right edge of 5 on a surface 4 wide; inverted has its left edge at 3, past its
    // right edge at 1.
    const RECT outside = {2, 2, 5, 4};
    const RECT inverted = {3, 0, 1, 4};
    // Rectangles without pixels: the file would be a bitmap that no reader
    // takes. A DXT rectangle would otherwise grow to its block corner.
    const RECT empty = {0, 0, 0, 0};
    const RECT noWidth = {2, 1, 2, 4};
    const RECT noHeight = {1, 3, 4, 3};
    IDirect3DSurface8* dxt = ImageSurface(device_, 8, 8, D3DFMT_DXT1);
    // Moved to its block corner, {5,5,5,7} would become {4,4,5,7}, one pixel wide, yet it must
    // still be refused.
    const RECT dxtNoWidth = {5, 5, 5, 7};
    struct Case {
        const char* name;
        const char* file;
        TxImageFileFormat format;
        IDirect3DSurface8* surface;
        const RECT* rect;
        HRESULT expected;
    };
    // PNG, JPEG, TGA and PPM are refused as invalid data; bad arguments, including the code 7 and
    // each bad rectangle, are refused as invalid calls. The case without height goes through
    // TX_IFF_DIB, so that path checks rectangles too.
    const Case cases[] = {
        {"Png", path.c_str(), TX_IFF_PNG, surface, nullptr, TXERR_INVALIDDATA},
        {"Jpeg", path.c_str(), TX_IFF_JPG, surface, nullptr, TXERR_INVALIDDATA},
        {"Tga", path.c_str(), TX_IFF_TGA, surface, nullptr, TXERR_INVALIDDATA},
        {"Ppm", path.c_str(), TX_IFF_PPM, surface, nullptr, TXERR_INVALIDDATA},
        {"UnknownCode", path.c_str(), static_cast<TxImageFileFormat>(7), surface, nullptr,
         D3DERR_INVALIDCALL},
        {"NoName", nullptr, TX_IFF_BMP, surface, nullptr, D3DERR_INVALIDCALL},
        {"NoSurface", path.c_str(), TX_IFF_BMP, nullptr, nullptr, D3DERR_INVALIDCALL},
        {"RectangleOutside", path.c_str(), TX_IFF_BMP, surface, &outside, D3DERR_INVALIDCALL},
        {"RectangleInverted", path.c_str(), TX_IFF_BMP, surface, &inverted, D3DERR_INVALIDCALL},
        {"RectangleEmpty", path.c_str(), TX_IFF_BMP, surface, &empty, D3DERR_INVALIDCALL},
        {"RectangleWithoutWidth", path.c_str(), TX_IFF_BMP, surface, &noWidth, D3DERR_INVALIDCALL},
        {"RectangleWithoutHeight", path.c_str(), TX_IFF_DIB, surface, &noHeight,
         D3DERR_INVALIDCALL},
        {"DxtRectangleWithoutWidth", path.c_str(), TX_IFF_BMP, dxt, &dxtNoWidth,
         D3DERR_INVALIDCALL},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TxSaveSurfaceToFile(c.file, c.format, c.surface, nullptr, c.rect), c.expected)
            << c.name;
        // After every refusal the directory must still be empty, so no partial file is left
        // behind.
        EXPECT_TRUE(txtest::FilesIn(dir_.path()).empty()) << c.name;
    }
    // None of the refused saves changed the surface.
    EXPECT_EQ(RawBytes(surface), before);
}

// The body takes UTF-16 names too; the public operation passes narrow ones.
TEST_F(SaveSurfaceTest, WideNamesWriteTheSameFile) {
    IDirect3DSurface8* surface = ImageSurface(device_, 5, 3, D3DFMT_A8R8G8B8);
    WritePixels32(surface, NoisePixels(15, 6));
    const std::string narrow = dir_.File("narrow.bmp");
    ASSERT_EQ(TxSaveSurfaceToFile(narrow.c_str(), TX_IFF_BMP, surface, nullptr, nullptr), S_OK);
    // A name outside ASCII is stored in UTF-8.
    const std::u16string wide =
        std::u16string(dir_.path().begin(), dir_.path().end()) + u"/wide-\u00e4.bmp";
    // The last argument is TRUE here, with a UTF-16 name; the public call above passes a narrow
    // one.
    ASSERT_EQ(SaveSurfaceToFileCommon(wide.c_str(), TX_IFF_BMP, surface, nullptr, nullptr, TRUE),
              S_OK);
    // The name on disk must be the UTF-8 bytes of the name in the directory.
    const std::vector<unsigned char> saved = txtest::ReadFileBytes(dir_.File("wide-\xC3\xA4.bmp"));
    EXPECT_FALSE(saved.empty());
    // The wide-name save must write the same bytes as the narrow one.
    EXPECT_EQ(saved, txtest::ReadFileBytes(narrow));
    EXPECT_EQ(SaveSurfaceToFileCommon(nullptr, TX_IFF_BMP, surface, nullptr, nullptr, TRUE),
              D3DERR_INVALIDCALL);
}

TEST_F(SaveSurfaceTest, ExistingFileIsReplaced) {
    const std::string path = dir_.File("again.bmp");
    // A 1000-byte file that is not a bitmap already holds the name.
    ASSERT_TRUE(txtest::WriteFileBytes(path, std::vector<unsigned char>(1000, 7)));
    IDirect3DSurface8* surface = ImageSurface(device_, 3, 2, D3DFMT_X8R8G8B8);
    WritePixels32(surface, NoisePixels(6, 4));
    ASSERT_EQ(TxSaveSurfaceToFile(path.c_str(), TX_IFF_BMP, surface, nullptr, nullptr), S_OK);
    UINT width = 0, height = 0;
    EXPECT_EQ(ReadBitmap24(path, &width, &height), Dithered24(surface, RECT{0, 0, 3, 2}));
    // A single entry means the old file was replaced and nothing else was left beside it.
    EXPECT_EQ(txtest::FilesIn(dir_.path()).size(), 1u);
}

// Saving over a name keeps what the name is: a link stays a link, and the
// private file it points to stays private.
TEST_F(SaveSurfaceTest, LinkAndModeOfTheNameStay) {
    const std::string target = dir_.File("private.bmp"), link = dir_.File("link.bmp");
    ASSERT_TRUE(txtest::WriteFileBytes(target, std::vector<unsigned char>(100, 7)));
    // Mode 0600 on the target is what must survive the save.
    ASSERT_EQ(chmod(target.c_str(), 0600), 0);
    // The link is relative, so it resolves inside the temporary directory.
    ASSERT_EQ(symlink("private.bmp", link.c_str()), 0);
    IDirect3DSurface8* surface = ImageSurface(device_, 3, 2, D3DFMT_X8R8G8B8);
    WritePixels32(surface, NoisePixels(6, 8));
    ASSERT_EQ(TxSaveSurfaceToFile(link.c_str(), TX_IFF_BMP, surface, nullptr, nullptr), S_OK);
    struct stat st;
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    // lstat does not follow links, so this checks the name itself is still a link.
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(lstat(target.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    // Only the permission bits are compared, and they must still be 0600.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    UINT width = 0, height = 0;
    // The new bitmap is found in the file the link points to.
    EXPECT_EQ(ReadBitmap24(target, &width, &height), Dithered24(surface, RECT{0, 0, 3, 2}));
    // Only the target and the link remain, with no extra file.
    EXPECT_EQ(txtest::FilesIn(dir_.path()).size(), 2u);
}

// A rectangle of a block format is saved from the corner of the block that
// holds its top-left pixel. Where the format has no converter yet, the save
// fails as the conversion does, and leaves no file.
TEST_F(SaveSurfaceTest, BlockFormatRectanglesStartAtTheBlockCorner) {
    struct Case {
        const char* name;
        D3DFORMAT format;
        UINT width, height;
        RECT rect;
        RECT stored;
    };
    // Only the corner moves: DXT1 5 goes to the 4-pixel boundary 4, YUY2 3 goes to the pair start
    // 2, and UYVY 5 goes to 4. Right and bottom stay as requested.
    const Case cases[] = {
        {"Dxt1", D3DFMT_DXT1, 8, 8, {5, 5, 7, 7}, {4, 4, 7, 7}},
        {"Yuy2", D3DFMT_YUY2, 8, 2, {3, 0, 6, 2}, {2, 0, 6, 2}},
        {"Uyvy", D3DFMT_UYVY, 8, 2, {5, 1, 8, 2}, {4, 1, 8, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IDirect3DSurface8* surface = ImageSurface(device_, c.width, c.height, c.format);
        // Raw noise bytes are used because these formats do not store one DWORD per pixel.
        FillRaw(surface, 5);
        const std::vector<BYTE> before = RawBytes(surface);
        const std::string path = dir_.File(std::string(c.name) + ".bmp");
        const HRESULT saved =
            TxSaveSurfaceToFile(path.c_str(), TX_IFF_BMP, surface, nullptr, &c.rect);

        const UINT width = UINT(c.stored.right - c.stored.left);
        const UINT height = UINT(c.stored.bottom - c.stored.top);
        IDirect3DSurface8* converted = ImageSurface(device_, width, height, D3DFMT_R8G8B8);
        // The same conversion is run directly; whether it fails decides which outcome the save
        // must show.
        const HRESULT convertible =
            TxLoadSurfaceFromSurface(converted, nullptr, nullptr, surface, nullptr, &c.stored,
                                     TX_FILTER_NONE | TX_FILTER_DITHER, 0);
        if (FAILED(convertible)) {
            // The save must return the conversion's own error, and the named file must not exist.
            EXPECT_EQ(saved, convertible);
            const std::vector<std::string> files = txtest::FilesIn(dir_.path());
            EXPECT_EQ(std::count(files.begin(), files.end(), std::string(c.name) + ".bmp"), 0);
        } else {
            ASSERT_EQ(saved, S_OK);
            UINT storedWidth = 0, storedHeight = 0;
            // When the conversion works, the file holds the dithered pixels of the rectangle from
            // the block corner, with that width and height.
            EXPECT_EQ(ReadBitmap24(path, &storedWidth, &storedHeight),
                      Dithered24(surface, c.stored));
            EXPECT_EQ(storedWidth, width);
            EXPECT_EQ(storedHeight, height);
        }
        // In both branches the surface's bytes stay as they were.
        EXPECT_EQ(RawBytes(surface), before);
    }
}

} // namespace
