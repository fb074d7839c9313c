// The scene's textures: read from the working folder's bitmaps at every
// reconfiguration, shown by the 's' key, and missing bitmaps that leave the
// viewer running.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "imagefile/image_file.h"
#include "imagefile/tga_builder.h"
#include "platform/win32/window_host.h"
#include "support/image_encoders.h"
#include "texture/texture.h"
#include "viewer/frame.h"
#include "viewer_fixture.h"

// The project's internals, used unqualified.
using namespace txlib;
using namespace txwin32;
using namespace txviewer;

namespace fs = std::filesystem;

namespace viewertest {
namespace {

// Writes a bitmap of one colour (0xRRGGBB) into the working folder.
void WriteSolidBitmap(const char* name, UINT width, UINT height, DWORD color) {
    ImageFile image;
    BYTE* pixels = nullptr;
    ASSERT_EQ(image.AllocatePixels(UINT64(width) * height * 3, &pixels), S_OK);
    for (size_t i = 0; i < size_t(width) * height; ++i) {
        pixels[3 * i] = BYTE(color);
        pixels[3 * i + 1] = BYTE(color >> 8);
        pixels[3 * i + 2] = BYTE(color >> 16);
    }
    image.format = D3DFMT_R8G8B8;
    image.width = width;
    image.height = height;
    image.depth = 1;
    image.box = D3DBOX{0, 0, width, height, 0, 1};
    image.rowPitch = width * 3;
    ASSERT_EQ(image.Save(name, TX_IFF_BMP, FALSE), S_OK);
}

struct TopLevel {
    UINT width = 0, height = 0;
    std::vector<DWORD> colors; // the distinct colours of level 0, without X or alpha
};

TopLevel ReadTopLevel(IDirect3DTexture8* texture) {
    TopLevel top;
    if (!texture) return top;
    D3DSURFACE_DESC desc;
    EXPECT_EQ(texture->GetLevelDesc(0, &desc), D3D_OK);
    EXPECT_EQ(desc.Format, D3DFMT_X8R8G8B8);
    top.width = desc.Width;
    top.height = desc.Height;
    D3DLOCKED_RECT locked;
    EXPECT_EQ(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    for (UINT y = 0; y < desc.Height; ++y)
        for (UINT x = 0; x < desc.Width; ++x) {
            const DWORD color =
                reinterpret_cast<const DWORD*>(static_cast<const BYTE*>(locked.pBits) +
                                               size_t(y) * locked.Pitch)[x] &
                0xFFFFFFu;
            if (top.colors.empty() || top.colors.back() != color) top.colors.push_back(color);
        }
    texture->UnlockRect(0);
    return top;
}

bool MadeOnTheViewersDevice(IDirect3DTexture8* texture) {
    IDirect3DDevice8* device = nullptr;
    if (!texture || FAILED(texture->GetDevice(&device))) return false;
    device->Release();
    return device == viewerState.device;
}

TEST_F(ViewerTest, SceneTexturesComeFromTheBitmapsAtEveryReconfiguration) {
    // A device that needs powers of two scales a bitmap of another size.
    UseProfile("pow2-only");
    ApplyConfiguration();
    ASSERT_NE(viewerState.device, nullptr);
    ASSERT_NE(viewerState.vertexBuffer, nullptr);
    const TopLevel black = ReadTopLevel(viewerState.blackTexture);
    const TopLevel white = ReadTopLevel(viewerState.whiteTexture);
    EXPECT_EQ(black.width, 64u);
    EXPECT_EQ(black.colors, std::vector<DWORD>{0x000000u});
    EXPECT_EQ(white.colors, std::vector<DWORD>{0xFFFFFFu});
    EXPECT_EQ(viewerState.whiteTexture->GetLevelCount(), 7u);

    // A new picture under the same name shows after the next reconfiguration,
    // not before.
    WriteSolidBitmap("White.bmp", 100, 60, 0xC02010u);
    DrawFrame();
    EXPECT_EQ(ReadTopLevel(viewerState.whiteTexture).colors, std::vector<DWORD>{0xFFFFFFu});
    for (const char* key : {"z", "q"}) {
        SCOPED_TRACE(key);
        Type(key);
        ASSERT_NE(viewerState.device, nullptr);
        EXPECT_TRUE(MadeOnTheViewersDevice(viewerState.blackTexture));
        EXPECT_TRUE(MadeOnTheViewersDevice(viewerState.whiteTexture));
        const TopLevel replaced = ReadTopLevel(viewerState.whiteTexture);
        EXPECT_EQ(replaced.width, 128u);
        EXPECT_EQ(replaced.height, 64u);
        EXPECT_EQ(replaced.colors, std::vector<DWORD>{0xC02010u});
        EXPECT_EQ(ReadTopLevel(viewerState.blackTexture).colors, std::vector<DWORD>{0x000000u});
        EXPECT_NE(viewerState.vertexBuffer, nullptr);
    }
}

// The bitmaps are found by name but read by content: a "White.bmp" that is
// really a PNG, a JPEG, a TGA or a pixmap makes the texture all the same.
TEST_F(ViewerTest, SceneBitmapsOfEveryFormatUnderTheirNames) {
    constexpr UINT kWidth = 100, kHeight = 60;
    const size_t pixels = size_t(kWidth) * kHeight;
    txtest::PngSpec png;
    png.width = kWidth;
    png.height = kHeight;
    for (size_t i = 0; i < pixels; ++i)
        png.samples.insert(png.samples.end(), {0xC0, 0x20, 0x10});
    txtest::JpegSpec jpeg; // flat grey, which a JPEG keeps exactly
    jpeg.width = kWidth;
    jpeg.height = kHeight;
    jpeg.samples.assign(pixels * 3, 0x80);
    tgatest::Tga tga;
    tga.width = kWidth;
    tga.height = kHeight;
    tga.pixelDepth = 24;
    for (size_t i = 0; i < pixels; ++i)
        tga.pixels.insert(tga.pixels.end(), {0x30, 0x60, 0x90});
    const std::string ppmHeader = "P6 100 60 255\n";
    std::vector<unsigned char> ppm(ppmHeader.begin(), ppmHeader.end());
    for (size_t i = 0; i < pixels; ++i)
        ppm.insert(ppm.end(), {0x0A, 0xB0, 0x0C});

    const struct {
        const char* name;
        std::vector<unsigned char> file;
        DWORD color;
    } cases[] = {
        {"PNG", txtest::EncodePng(png), 0xC02010},
        {"JPEG", txtest::EncodeJpeg(jpeg), 0x808080},
        {"TGA", tga.Build(), 0x906030},
        {"PPM", ppm, 0x0AB00C},
    };
    ApplyConfiguration();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(txtest::WriteFileBytes("White.bmp", c.file));
        Type("z"); // a reconfiguration reads the bitmaps again
        ASSERT_NE(viewerState.whiteTexture, nullptr);
        const TopLevel white = ReadTopLevel(viewerState.whiteTexture);
        EXPECT_EQ(white.width, kWidth);
        EXPECT_EQ(white.height, kHeight);
        EXPECT_EQ(white.colors, std::vector<DWORD>{c.color});
        EXPECT_EQ(ReadTopLevel(viewerState.blackTexture).colors, std::vector<DWORD>{0x000000u});
        EXPECT_NE(viewerState.vertexBuffer, nullptr);
    }
}

// Draws a frame and reads what it put in the window, colours without alpha.
std::vector<uint32_t> FramePicture() {
    DrawFrame();
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    EXPECT_TRUE(txplatform::ReadWindowImage(viewerState.window, &pixels, &width, &height));
    for (uint32_t& pixel : pixels)
        pixel &= 0xFFFFFFu;
    return pixels;
}

// Each triangle carries the texture of the opposite colour: with texture
// colour on, every white pixel of the picture turns black and every black
// one white, and the clear colour around them stays.
TEST_F(ViewerTest, TextureColorSwapsTheColorsOfTheTrianglesOnScreen) {
    ApplyConfiguration();
    ASSERT_NE(viewerState.vertexBuffer, nullptr);
    viewerState.spinY = false;
    viewerState.angleY = 0.8f; // both triangles face the camera at an angle
    const std::vector<uint32_t> vertexColors = FramePicture();
    Type("s");
    const std::vector<uint32_t> textureColors = FramePicture();
    ASSERT_FALSE(vertexColors.empty());
    ASSERT_EQ(vertexColors.size(), textureColors.size());

    size_t white = 0, black = 0;
    for (size_t i = 0; i < vertexColors.size(); ++i) {
        const uint32_t before = vertexColors[i];
        const uint32_t swapped = before == 0xFFFFFFu ? 0u : before == 0u ? 0xFFFFFFu : before;
        white += before == 0xFFFFFFu;
        black += before == 0u;
        ASSERT_EQ(textureColors[i], swapped) << "pixel " << i;
    }
    EXPECT_GT(white, vertexColors.size() / 50);
    EXPECT_GT(black, vertexColors.size() / 50);
}

TEST_F(ViewerTest, MissingBitmapsLeaveTheViewerRunningWithWhatItHas) {
    struct Case {
        const char* missing;
        bool black; // whether the black texture is made
    };
    for (const Case& c : {Case{"Black.bmp", false}, Case{"White.bmp", true}}) {
        SCOPED_TRACE(c.missing);
        ASSERT_TRUE(CopySceneBitmaps("."));
        ASSERT_EQ(std::remove(c.missing), 0);
        viewerState.toldUnreadableBitmap = false;
        // The viewer says once which file it missed and where it looked,
        // however many reconfigurations follow.
        testing::internal::CaptureStderr();
        ApplyConfiguration();
        Type("zz");
        const std::string told = testing::internal::GetCapturedStderr();
        const std::string cwd = fs::current_path().string();
        EXPECT_EQ(told, std::string("varnek: ") + c.missing +
                            ": cannot open: No such file or "
                            "directory (it looks for Black.bmp and White.bmp in the working "
                            "directory, " +
                            cwd + "; viewer/data/ of the source tree has them)\n");
        EXPECT_EQ(Title(), "Varnek Samples = 0");
        ASSERT_NE(viewerState.device, nullptr);
        EXPECT_EQ(viewerState.blackTexture != nullptr, c.black);
        EXPECT_EQ(viewerState.whiteTexture, nullptr);
        EXPECT_EQ(viewerState.vertexBuffer, nullptr);
        DrawFrame();
        Type("sozh");
        DrawFrame();
        EXPECT_NE(viewerState.device, nullptr);

        // Once the bitmap is back, the next reconfiguration makes the scene.
        ASSERT_TRUE(CopySceneBitmaps("."));
        Type("z");
        EXPECT_NE(viewerState.blackTexture, nullptr);
        EXPECT_NE(viewerState.whiteTexture, nullptr);
        EXPECT_NE(viewerState.vertexBuffer, nullptr);
    }
}

} // namespace
} // namespace viewertest
