// Screenshots: the numbered names, files that are never replaced, failed
// saves that leave their number free, and the front-buffer capture.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "imagefile/image_file.h"
#include "platform/win32/window_host.h"
#include "tx/texture.h"
#include "viewer/frame.h"
#include "viewer/screenshot.h"
#include "viewer_fixture.h"

// The project's internals, used unqualified.
using namespace txlib;
using namespace txwin32;
using namespace txviewer;

namespace viewertest {
namespace {

// The numbered bitmaps of the working folder, sorted.
std::vector<std::string> Screenshots() {
    // Only names made of digits followed by ".bmp" are collected, so "12.bmp" counts while
    // "Black.bmp", "White.bmp" and "a1.bmp" do not.
    std::vector<std::string> names;
    // A folder that cannot be opened gives an empty list.
    if (DIR* dir = opendir(".")) {
        while (const dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            // The size check keeps a bare ".bmp" out, whose empty stem would otherwise pass the
            // all-digits test.
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".bmp") == 0 &&
                std::all_of(name.begin(), name.end() - 4,
                            [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
                names.push_back(name);
        }
        closedir(dir);
    }
    // The sort is by text, so "10.bmp" comes before "2.bmp"; the tests compare lists of one-digit
    // names only.
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<unsigned char> Contents(const std::string& name) {
    return txtest::ReadFileBytes(name);
}

// Each test starts with the viewer configured, a device made, and a 6 by 4 X8R8G8B8 surface filled
// with 0xFF336699 that the tests save.
class ScreenshotTest : public ViewerTest {
protected:
    void SetUp() override {
        ViewerTest::SetUp();
        ApplyConfiguration();
        ASSERT_NE(viewerState.device, nullptr);
        // The fixture owns the surface until TearDown releases it.
        ASSERT_EQ(viewerState.device->CreateImageSurface(6, 4, D3DFMT_X8R8G8B8, &surface_), D3D_OK);
        D3DLOCKED_RECT locked;
        ASSERT_EQ(surface_->LockRect(&locked, nullptr, 0), D3D_OK);
        for (UINT y = 0; y < 4; ++y)
            for (UINT x = 0; x < 6; ++x)
                reinterpret_cast<DWORD*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch)[x] =
                    0xFF336699u;
        surface_->UnlockRect();
    }

    void TearDown() override {
        // The surface is given back before the base TearDown, which releases the viewer's objects
        // and checks that every runtime object has been returned.
        if (surface_) surface_->Release();
        surface_ = nullptr;
        ViewerTest::TearDown();
    }

    // Whether `name` is a 6 by 4 bitmap of the test surface's colour.
    static bool HoldsTheSurface(const std::string& name) {
        const std::vector<unsigned char> file = Contents(name);
        ImageFile image;
        // An empty or unloadable file counts as not holding the surface.
        if (file.empty() || FAILED(image.Load(file.data(), UINT(file.size()), nullptr, TRUE)))
            return false;
        // A saved bitmap is 24-bit: the X byte of each pixel is dropped.
        if (image.width != 6 || image.height != 4 || image.format != D3DFMT_R8G8B8) return false;
        for (UINT y = 0; y < 4; ++y)
            for (UINT x = 0; x < 6; ++x) {
                const BYTE* bgr = image.pixels + size_t(y) * image.rowPitch + 3 * x;
                // The bytes are stored blue, green, red, so the colour 0x336699 reads as 0x99,
                // 0x66, 0x33.
                if (bgr[0] != 0x99 || bgr[1] != 0x66 || bgr[2] != 0x33) return false;
            }
        return true;
    }

    IDirect3DSurface8* surface_ = nullptr;
};

TEST_F(ScreenshotTest, TakesTheLowestFreeNumber) {
    struct Case {
        std::vector<std::string> existing;
        const char* written;
    };
    // The lowest free number is taken, not one past the highest: with only "1.bmp" present, the
    // save writes "0.bmp".
    const Case cases[] = {
        {{}, "0.bmp"},
        {{"0.bmp", "1.bmp"}, "2.bmp"},
        // Numbers are not continued from the highest one.
        {{"1.bmp"}, "0.bmp"},
        {{"0.bmp", "2.bmp", "3.bmp"}, "1.bmp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        // All cases share one working folder, so each case first removes every numbered bitmap.
        for (const std::string& name : Screenshots())
            ASSERT_EQ(std::remove(name.c_str()), 0);
        for (const std::string& name : c.existing)
            ASSERT_TRUE(txtest::WriteFileBytes(name, {'o', 'l', 'd'}));
        char name[kScreenshotNameSize] = {};
        ASSERT_EQ(SaveScreenshot(surface_, &name), S_OK);
        EXPECT_STREQ(name, c.written);
        EXPECT_TRUE(HoldsTheSurface(c.written));
        // Every name already present keeps its "old" bytes: nothing is overwritten.
        for (const std::string& old : c.existing)
            EXPECT_EQ(Contents(old), (std::vector<unsigned char>{'o', 'l', 'd'})) << old;
        // Each save adds exactly one file.
        EXPECT_EQ(Screenshots().size(), c.existing.size() + 1);
    }
}

// Whatever exists under a name takes it, even when it cannot be read: a file
// another program holds open without sharing, a file without read
// permission, a folder, a link to nowhere. None of them is replaced or
// written through.
TEST_F(ScreenshotTest, NamesOfThingsThatCannotBeReadAreNotReused) {
    const std::vector<unsigned char> kept = {'k', 'e', 'e', 'p'};
    ASSERT_TRUE(txtest::WriteFileBytes("0.bmp", kept));
    // A share mode of 0 holds the file exclusively, so the second open below fails.
    const HANDLE held =
        CreateFileA("0.bmp", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_EQ(CreateFileA("0.bmp", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE)
        << "the held file should not open for reading";

    ASSERT_TRUE(txtest::WriteFileBytes("1.bmp", kept));
    // The four names are now taken by an unreadable file, a folder and a link to nowhere, besides
    // the held file, so the save has to pick "4.bmp".
    ASSERT_EQ(chmod("1.bmp", 0), 0);
    ASSERT_EQ(mkdir("2.bmp", 0755), 0);
    ASSERT_EQ(symlink("nowhere.bmp", "3.bmp"), 0);

    char name[kScreenshotNameSize] = {};
    EXPECT_EQ(SaveScreenshot(surface_, &name), S_OK);
    EXPECT_STREQ(name, "4.bmp");
    EXPECT_TRUE(HoldsTheSurface("4.bmp"));
    // The exclusive handle is closed before "0.bmp" is read back, and "1.bmp" gets read permission
    // back first for the same reason.
    CloseHandle(held);
    EXPECT_EQ(Contents("0.bmp"), kept);
    ASSERT_EQ(chmod("1.bmp", 0644), 0);
    EXPECT_EQ(Contents("1.bmp"), kept);
    struct stat info;
    EXPECT_EQ(lstat("3.bmp", &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_NE(access("nowhere.bmp", F_OK), 0) << "the link was written through";
    rmdir("2.bmp");
}

TEST_F(ScreenshotTest, FailedSaveLeavesItsNumberFree) {
    // No bitmap can hold signed pixels.
    IDirect3DSurface8* bump = nullptr;
    // D3DFMT_V8U8 holds signed values, so the save refuses with TXERR_INVALIDDATA and leaves no
    // file.
    ASSERT_EQ(viewerState.device->CreateImageSurface(4, 4, D3DFMT_V8U8, &bump), D3D_OK);
    ASSERT_TRUE(txtest::WriteFileBytes("0.bmp", {'o', 'l', 'd'}));
    EXPECT_EQ(SaveScreenshot(bump, nullptr), TXERR_INVALIDDATA);
    bump->Release();
    EXPECT_EQ(Screenshots(), std::vector<std::string>{"0.bmp"});
    EXPECT_EQ(SaveScreenshot(nullptr, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(Screenshots(), std::vector<std::string>{"0.bmp"});

    char name[kScreenshotNameSize] = {};
    // Neither failed call used up a number, so after "0.bmp" the next free one is "1.bmp".
    ASSERT_EQ(SaveScreenshot(surface_, &name), S_OK);
    EXPECT_STREQ(name, "1.bmp");
}

// In a window the front buffer is the whole desktop: the saved picture has
// the display's size and shows the viewer's window where it is. The key runs
// the same capture; without a device nothing is written.
TEST_F(ScreenshotTest, CaptureSavesTheWholeDisplay) {
    IDirect3DDevice8* device = viewerState.device;
    D3DDISPLAYMODE mode;
    ASSERT_EQ(device->GetDisplayMode(&mode), D3D_OK);
    // The window is shown and the spin stopped at a fixed angle, so the frame is still and the
    // window lies on the desktop that is captured.
    ShowWindow(viewerState.window, SW_SHOWDEFAULT);
    viewerState.spinY = false;
    viewerState.angleY = 0.8f;
    DrawFrame();
    std::vector<uint32_t> shown;
    int width = 0, height = 0;
    ASSERT_TRUE(txplatform::ReadWindowImage(viewerState.window, &shown, &width, &height));
    POINT origin;
    ASSERT_TRUE(txplatform::WindowClientOrigin(viewerState.window, &origin));
    ASSERT_GT(width, 0);
    // The client area must fit inside the display mode for each of its pixels to have a place in
    // the saved picture.
    ASSERT_LE(origin.x + width, LONG(mode.Width));
    ASSERT_LE(origin.y + height, LONG(mode.Height));

    ASSERT_TRUE(txtest::WriteFileBytes("0.bmp", {'o', 'l', 'd'}));
    // The front-buffer capture uses the same numbering: "0.bmp" is taken, so it writes "1.bmp".
    ASSERT_EQ(CaptureFrontBuffer(), S_OK);
    EXPECT_EQ(Screenshots(), (std::vector<std::string>{"0.bmp", "1.bmp"}));
    EXPECT_EQ(Contents("0.bmp"), (std::vector<unsigned char>{'o', 'l', 'd'}));
    const std::vector<unsigned char> file = Contents("1.bmp");
    ImageFile image;
    ASSERT_EQ(image.Load(file.data(), UINT(file.size()), nullptr, TRUE), S_OK);
    ASSERT_EQ(image.format, D3DFMT_R8G8B8);
    EXPECT_EQ(image.width, mode.Width);
    EXPECT_EQ(image.height, mode.Height);
    // Turns the bitmap's BGR bytes into 0xRRGGBB so they compare with the window pixels masked to
    // 24 bits.
    auto pixel = [&](LONG x, LONG y) {
        const BYTE* bgr = image.pixels + size_t(y) * image.rowPitch + 3 * size_t(x);
        return uint32_t(bgr[2]) << 16 | uint32_t(bgr[1]) << 8 | bgr[0];
    };
    // A real screen may show other windows over this one.
    if (!txplatform::HasRealDisplay()) {
        size_t different = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                different +=
                    pixel(origin.x + x, origin.y + y) != (shown[size_t(y) * width + x] & 0xFFFFFFu);
        EXPECT_EQ(different, 0u) << "pixels of the window that the picture does not show";
        EXPECT_EQ(pixel(0, 0), 0u) << "the desktop around the window";
    }

    // The 'h' key saves the next number, "2.bmp".
    Type("h");
    EXPECT_EQ(Screenshots(), (std::vector<std::string>{"0.bmp", "1.bmp", "2.bmp"}));
    // Once the viewer's objects are released there is no device: the capture returns
    // D3DERR_INVALIDCALL, and 'h' writes nothing, so the count stays at 3.
    ReleaseViewerObjects();
    EXPECT_EQ(CaptureFrontBuffer(), D3DERR_INVALIDCALL);
    Type("h");
    EXPECT_EQ(Screenshots().size(), 3u);
}

} // namespace
} // namespace viewertest
