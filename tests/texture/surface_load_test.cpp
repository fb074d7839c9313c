// Loading surfaces and volumes from memory and from each other: which path
// is taken, and what arrives.
#include <gtest/gtest.h>

#include <vector>

#include "blit/blitter.h"
#include "tx/win32_system.h"
#include "surface_test_device.h"
#include "tx/texture.h"

// The project's internals, used unqualified.
using namespace txlib;
using namespace txwin32;

namespace {

class SurfaceLoadTest : public surfacetest::DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        // The direct copy is bracketed by the debug-mute export; counting its
        // calls tells whether the copy was tried.
        txplatform::SetModulePresent("d3d8.dll", true);
    }
    void TearDown() override {
        txplatform::SetModulePresent("d3d8.dll", false);
        DeviceTest::TearDown();
    }
    unsigned MuteCalls() const { return txplatform::DebugSetMuteCallCount("d3d8.dll"); }
};

const std::vector<DWORD> kFour = {0xFF102030u, 0xFF405060u, 0x80708090u, 0x00A0B0C0u};

TEST_F(SurfaceLoadTest, NullArgumentsAreRefused) {
    IDirect3DSurface8* surface = ImageSurface(2, 2, D3DFMT_A8R8G8B8);
    const RECT rect = {0, 0, 2, 2};
    const DWORD memory[4] = {};
    EXPECT_EQ(TxLoadSurfaceFromMemory(nullptr, nullptr, nullptr, memory, D3DFMT_A8R8G8B8, 8,
                                      nullptr, &rect, TX_DEFAULT, 0),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(TxLoadSurfaceFromMemory(surface, nullptr, nullptr, nullptr, D3DFMT_A8R8G8B8, 8,
                                      nullptr, &rect, TX_DEFAULT, 0),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(TxLoadSurfaceFromMemory(surface, nullptr, nullptr, memory, D3DFMT_A8R8G8B8, 8,
                                      nullptr, nullptr, TX_DEFAULT, 0),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(TxLoadSurfaceFromSurface(nullptr, nullptr, nullptr, surface, nullptr, nullptr,
                                       TX_DEFAULT, 0),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(TxLoadSurfaceFromSurface(surface, nullptr, nullptr, nullptr, nullptr, nullptr,
                                       TX_DEFAULT, 0),
              D3DERR_INVALIDCALL);
    const D3DBOX box = {0, 0, 1, 1, 0, 1};
    EXPECT_EQ(TxLoadVolumeFromMemory(nullptr, nullptr, nullptr, memory, D3DFMT_A8R8G8B8, 4, 4,
                                     nullptr, &box, TX_DEFAULT, 0),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(
        TxLoadVolumeFromVolume(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, TX_DEFAULT, 0),
        D3DERR_INVALIDCALL);
}

// The direct copy is tried only for equal sizes without box filter, colour
// key or differing palettes; otherwise the blit engine converts.
TEST_F(SurfaceLoadTest, DirectCopyOnlyWhenNothingWouldChangeThePixels) {
    PALETTEENTRY one[256] = {}, other[256] = {};
    other[255].peRed = 1;
    struct Case {
        const char* name;
        D3DFORMAT sourceFormat;
        DWORD filter;
        D3DCOLOR colorKey;
        const PALETTEENTRY* destPalette;
        const PALETTEENTRY* sourcePalette;
        bool tried;
        std::vector<DWORD> expected;
    };
    const std::vector<DWORD> keyed = {0, kFour[1], kFour[2], kFour[3]};
    const Case cases[] = {
        {"Default", D3DFMT_A8R8G8B8, TX_DEFAULT, 0, nullptr, nullptr, true, kFour},
        {"Point", D3DFMT_A8R8G8B8, TX_FILTER_POINT, 0, nullptr, nullptr, true, kFour},
        {"OnePaletteMissing", D3DFMT_A8R8G8B8, TX_FILTER_NONE, 0, one, nullptr, false, kFour},
        {"SamePalette", D3DFMT_A8R8G8B8, TX_FILTER_NONE, 0, one, one, true, kFour},
        {"Box", D3DFMT_A8R8G8B8, TX_FILTER_BOX, 0, nullptr, nullptr, false, kFour},
        {"ColorKey", D3DFMT_A8R8G8B8, TX_DEFAULT, kFour[0], nullptr, nullptr, false, keyed},
        {"PalettesDiffer", D3DFMT_A8R8G8B8, TX_DEFAULT, 0, one, other, false, kFour},
        // Formats differ: not tried, converted by the blit engine.
        {"OtherFormat",
         D3DFMT_X8R8G8B8,
         TX_DEFAULT,
         0,
         nullptr,
         nullptr,
         false,
         {0xFF102030u, 0xFF405060u, 0xFF708090u, 0xFFA0B0C0u}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IDirect3DSurface8* source = ImageSurface(2, 2, c.sourceFormat);
        IDirect3DSurface8* dest = ImageSurface(2, 2, D3DFMT_A8R8G8B8);
        Fill32(source, kFour);
        const unsigned before = MuteCalls();
        ASSERT_EQ(TxLoadSurfaceFromSurface(dest, c.destPalette, nullptr, source, c.sourcePalette,
                                           nullptr, c.filter, c.colorKey),
                  S_OK);
        EXPECT_EQ(MuteCalls() - before, c.tried ? 2u : 0u);
        EXPECT_EQ(Read32(dest), c.expected);
    }
}

// One missing palette is a disagreement, but palettes of equal
// contents in different arrays count as the same one.
TEST_F(SurfaceLoadTest, PalettesOfEqualContentsAllowTheDirectCopy) {
    PALETTEENTRY a[256], b[256];
    for (int i = 0; i < 256; ++i)
        a[i] = b[i] = PALETTEENTRY{BYTE(i), 0, 0, 255};
    IDirect3DSurface8* source = ImageSurface(2, 2, D3DFMT_A8R8G8B8);
    IDirect3DSurface8* dest = ImageSurface(2, 2, D3DFMT_A8R8G8B8);
    Fill32(source, kFour);
    const unsigned before = MuteCalls();
    ASSERT_EQ(TxLoadSurfaceFromSurface(dest, a, nullptr, source, b, nullptr, TX_DEFAULT, 0), S_OK);
    EXPECT_EQ(MuteCalls() - before, 2u);
    EXPECT_EQ(Read32(dest), kFour);
}

// The rectangles go to the copy: the source rectangle's pixels land at the
// destination rectangle's corner.
TEST_F(SurfaceLoadTest, DirectCopyUsesBothRectangles) {
    IDirect3DSurface8* source = ImageSurface(2, 2, D3DFMT_A8R8G8B8);
    IDirect3DSurface8* dest = ImageSurface(3, 1, D3DFMT_A8R8G8B8);
    Fill32(source, kFour);
    Fill32(dest, {1, 2, 3});
    const RECT from = {0, 1, 2, 2}, to = {1, 0, 3, 1};
    ASSERT_EQ(TxLoadSurfaceFromSurface(dest, nullptr, &to, source, nullptr, &from, TX_DEFAULT, 0),
              S_OK);
    EXPECT_EQ(Read32(dest), (std::vector<DWORD>{1, kFour[2], kFour[3]}));
}

// A surface loaded from itself reads the pixels as they were before the load.
TEST_F(SurfaceLoadTest, LoadingASurfaceFromItselfReadsTheOldPixels) {
    IDirect3DSurface8* surface = ImageSurface(4, 1, D3DFMT_X8R8G8B8);
    Fill32(surface, {0xFF000001u, 0xFF000002u, 0xFF000003u, 0xFF000004u});
    const RECT from = {0, 0, 3, 1}, to = {1, 0, 4, 1};
    ASSERT_EQ(
        TxLoadSurfaceFromSurface(surface, nullptr, &to, surface, nullptr, &from, TX_FILTER_NONE, 0),
        S_OK);
    EXPECT_EQ(Read32(surface),
              (std::vector<DWORD>{0xFF000001u, 0xFF000001u, 0xFF000002u, 0xFF000003u}));
}

// TX_DEFAULT resamples with the triangle filter and dithers: the same as the
// blit engine with that filter word.
TEST_F(SurfaceLoadTest, DefaultFilterIsTriangleWithDither) {
    std::vector<DWORD> source(8 * 8);
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = 0xFF000000u | DWORD(i * 0x030507);
    IDirect3DSurface8* dest = ImageSurface(3, 3, D3DFMT_R5G6B5);
    const RECT rect = {0, 0, 8, 8};
    ASSERT_EQ(TxLoadSurfaceFromMemory(dest, nullptr, nullptr, source.data(), D3DFMT_X8R8G8B8, 8 * 4,
                                      nullptr, &rect, TX_DEFAULT, 0),
              S_OK);
    WORD expected[9] = {};
    PixelBlock to = {expected, D3DFMT_R5G6B5, 6, 0, {0, 0, 3, 3, 0, 1}, {0, 0, 3, 3, 0, 1}};
    PixelBlock from = {source.data(),      D3DFMT_X8R8G8B8,   32, 0,
                       {0, 0, 8, 8, 0, 1}, {0, 0, 8, 8, 0, 1}};
    Blitter blitter;
    ASSERT_EQ(blitter.Execute(to, from, TX_FILTER_TRIANGLE | TX_FILTER_DITHER), S_OK);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(dest->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(reinterpret_cast<const WORD*>(static_cast<BYTE*>(locked.pBits) +
                                                    y * locked.Pitch)[x],
                      expected[y * 3 + x])
                << x << "," << y;
    dest->UnlockRect();
}

// The memory rectangle says where the pixels lie from the given address; a
// destination rectangle limits what is written.
TEST_F(SurfaceLoadTest, MemoryRectanglesAddressTheSource) {
    const DWORD memory[3][4] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}};
    IDirect3DSurface8* dest = ImageSurface(3, 2, D3DFMT_A8R8G8B8);
    Fill32(dest, std::vector<DWORD>(6, 0xEEEEEEEEu));
    const RECT from = {1, 1, 3, 3}, to = {1, 0, 3, 2};
    ASSERT_EQ(TxLoadSurfaceFromMemory(dest, nullptr, &to, memory, D3DFMT_A8R8G8B8, 16, nullptr,
                                      &from, TX_FILTER_NONE, 0),
              S_OK);
    EXPECT_EQ(Read32(dest), (std::vector<DWORD>{0xEEEEEEEEu, 6, 7, 0xEEEEEEEEu, 10, 11}));
    EXPECT_EQ(TxLoadSurfaceFromMemory(dest, nullptr, nullptr, memory, D3DFMT_A8R8G8B8, 16, nullptr,
                                      &from, 0x105, 0),
              D3DERR_INVALIDCALL);
}

// An inverted source, or one with a negative coordinate (a row of 2^32 - 1
// pixels as the filters would read it), is an invalid argument for every
// load and every filter, refused before the destination is touched.
TEST_F(SurfaceLoadTest, InvalidSourceRectanglesAndBoxesAreRefused) {
    const DWORD memory[2][2] = {{1, 2}, {3, 4}};
    IDirect3DSurface8* source = ImageSurface(2, 2, D3DFMT_A8R8G8B8);
    Fill32(source, kFour);
    IDirect3DSurface8* dest = ImageSurface(2, 2, D3DFMT_A8R8G8B8);
    const std::vector<DWORD> untouched(4, 0xEEEEEEEEu);
    Fill32(dest, untouched);

    auto volume = [&] {
        IDirect3DVolumeTexture8* texture = nullptr;
        EXPECT_EQ(device_->CreateVolumeTexture(2, 2, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM,
                                               &texture),
                  D3D_OK);
        Keep(texture);
        IDirect3DVolume8* level = nullptr;
        EXPECT_EQ(texture->GetVolumeLevel(0, &level), D3D_OK);
        return Keep(level);
    };
    // The 2x2x1 volume's pixels, optionally set first.
    auto volumePixels = [](IDirect3DVolume8* v, const std::vector<DWORD>* set) {
        D3DLOCKED_BOX locked;
        std::vector<DWORD> pixels;
        EXPECT_EQ(v->LockBox(&locked, nullptr, 0), D3D_OK);
        for (UINT y = 0; y < 2; ++y) {
            auto* row = reinterpret_cast<DWORD*>(static_cast<BYTE*>(locked.pBits) +
                                                 size_t(y) * locked.RowPitch);
            for (UINT x = 0; x < 2; ++x) {
                if (set) row[x] = (*set)[y * 2 + x];
                pixels.push_back(row[x]);
            }
        }
        v->UnlockBox();
        return pixels;
    };
    IDirect3DVolume8* sourceVolume = volume();
    IDirect3DVolume8* destVolume = volume();
    volumePixels(sourceVolume, &kFour);
    volumePixels(destVolume, &untouched);

    const RECT rects[] = {{0, 0, -1, 1}, {0, 0, -1, -1}, {3, 0, 1, 2},
                          {0, 2, 2, 1},  {-1, 0, 1, 1},  {0, -2, 1, 1}};
    const D3DBOX boxes[] = {{0, 0, 0xFFFFFFFFu, 1, 0, 1}, {0, 0, 1, 0xFFFFFFFFu, 0, 1},
                            {0, 0, 0x80000000u, 1, 0, 1}, {2, 0, 1, 1, 0, 1},
                            {0, 2, 1, 1, 0, 1},           {0, 0, 1, 1, 1, 0},
                            {0, 0, 1, 1, 0, 0xFFFFFFFFu}};
    const DWORD filters[] = {TX_FILTER_NONE,   TX_FILTER_POINT,
                             TX_FILTER_LINEAR, TX_FILTER_TRIANGLE,
                             TX_FILTER_BOX,    TX_FILTER_TRIANGLE | TX_FILTER_MIRROR,
                             TX_DEFAULT,       TX_FILTER_POINT | TX_FILTER_DITHER};
    for (DWORD filter : filters) {
        SCOPED_TRACE(testing::Message() << "filter " << std::hex << filter);
        for (const RECT& r : rects) {
            SCOPED_TRACE(testing::Message() << std::dec << r.left << ", " << r.top << ", "
                                            << r.right << ", " << r.bottom);
            EXPECT_EQ(TxLoadSurfaceFromMemory(dest, nullptr, nullptr, memory, D3DFMT_A8R8G8B8, 8,
                                              nullptr, &r, filter, 0),
                      D3DERR_INVALIDCALL);
            EXPECT_EQ(
                TxLoadSurfaceFromSurface(dest, nullptr, nullptr, source, nullptr, &r, filter, 0),
                D3DERR_INVALIDCALL);
            EXPECT_EQ(Read32(dest), untouched);
        }
        for (const D3DBOX& b : boxes) {
            SCOPED_TRACE(testing::Message()
                         << std::dec << b.Left << ", " << b.Top << ", " << b.Right << ", "
                         << b.Bottom << ", " << b.Front << ", " << b.Back);
            EXPECT_EQ(TxLoadVolumeFromMemory(destVolume, nullptr, nullptr, memory, D3DFMT_A8R8G8B8,
                                             8, 16, nullptr, &b, filter, 0),
                      D3DERR_INVALIDCALL);
            EXPECT_EQ(TxLoadVolumeFromVolume(destVolume, nullptr, nullptr, sourceVolume, nullptr,
                                             &b, filter, 0),
                      D3DERR_INVALIDCALL);
            EXPECT_EQ(volumePixels(destVolume, nullptr), untouched);
        }
    }
}

// A default-pool texture level is filled through a copy written back at the
// end.
TEST_F(SurfaceLoadTest, DefaultPoolLevelsAreFilledThroughACopy) {
    IDirect3DSurface8* level = Level(Texture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT));
    const RECT rect = {0, 0, 2, 2};
    ASSERT_EQ(TxLoadSurfaceFromMemory(level, nullptr, nullptr, kFour.data(), D3DFMT_A8R8G8B8, 8,
                                      nullptr, &rect, TX_FILTER_NONE, 0),
              S_OK);
    EXPECT_EQ(Read32(level), kFour);
}

TEST_F(SurfaceLoadTest, VolumesLoadFromMemoryAndFromEachOther) {
    auto volume = [&](UINT depth) {
        IDirect3DVolumeTexture8* texture = nullptr;
        EXPECT_EQ(device_->CreateVolumeTexture(2, 1, depth, 1, 0, D3DFMT_A8R8G8B8,
                                               D3DPOOL_SYSTEMMEM, &texture),
                  D3D_OK);
        Keep(texture);
        IDirect3DVolume8* level = nullptr;
        EXPECT_EQ(texture->GetVolumeLevel(0, &level), D3D_OK);
        return Keep(level);
    };
    IDirect3DVolume8* first = volume(2);
    IDirect3DVolume8* second = volume(2);
    const DWORD memory[2][1][2] = {{{1, 2}}, {{3, 4}}};
    const D3DBOX box = {0, 0, 2, 1, 0, 2};
    ASSERT_EQ(TxLoadVolumeFromMemory(first, nullptr, nullptr, memory, D3DFMT_A8R8G8B8, 8, 8,
                                     nullptr, &box, TX_FILTER_NONE, 0),
              S_OK);
    const D3DBOX back = {0, 0, 2, 1, 1, 2};
    const D3DBOX front = {0, 0, 2, 1, 0, 1};
    ASSERT_EQ(
        TxLoadVolumeFromVolume(second, nullptr, &front, first, nullptr, &back, TX_FILTER_NONE, 0),
        S_OK);
    D3DLOCKED_BOX locked;
    ASSERT_EQ(second->LockBox(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    const DWORD* pixels = static_cast<const DWORD*>(locked.pBits);
    EXPECT_EQ(pixels[0], 3u);
    EXPECT_EQ(pixels[1], 4u);
    second->UnlockBox();
}

// Pairs of a YUY2 surface row as bytes (Y0 U Y1 V each), read or written
// through a lock.
std::vector<BYTE> YuvRow(IDirect3DSurface8* surface, UINT row, UINT pairs,
                         const std::vector<BYTE>* write = nullptr) {
    D3DLOCKED_RECT locked;
    EXPECT_EQ(surface->LockRect(&locked, nullptr, write ? 0 : D3DLOCK_READONLY), D3D_OK);
    BYTE* bytes = static_cast<BYTE*>(locked.pBits) + size_t(row) * locked.Pitch;
    if (write) std::copy(write->begin(), write->end(), bytes);
    std::vector<BYTE> out(bytes, bytes + 4 * size_t(pairs));
    surface->UnlockRect();
    return out;
}

// A rectangle of a video-format surface that cuts through pairs: the lock
// widens it to whole pairs, and the pixels of those pairs outside the
// rectangle keep their values (pixel 0 its luma and the pair's chroma).
TEST_F(SurfaceLoadTest, VideoRectanglesKeepTheOtherPixelsOfTheirPairs) {
    IDirect3DSurface8* surface = ImageSurface(6, 2, D3DFMT_YUY2);
    const std::vector<BYTE> before = {100, 120, 140, 130, 90, 125, 110, 135, 80, 128, 150, 122};
    YuvRow(surface, 0, 3, &before);
    YuvRow(surface, 1, 3, &before);
    const std::vector<DWORD> source = {0xFFFFFFFFu, 0xFF000000u, 0xFFFFFFFFu};
    const RECT to = {1, 0, 4, 1}, from = {0, 0, 3, 1};
    ASSERT_EQ(TxLoadSurfaceFromMemory(surface, nullptr, &to, source.data(), D3DFMT_A8R8G8B8, 12,
                                      nullptr, &from, TX_FILTER_NONE, 0),
              S_OK);
    EXPECT_EQ(YuvRow(surface, 0, 3),
              (std::vector<BYTE>{100, 120, 235, 130, 16, 128, 235, 128, 80, 128, 150, 122}));
    EXPECT_EQ(YuvRow(surface, 1, 3), before);
}

// Caller memory of a video format whose rows end at an odd right edge (a
// pitch of exactly twice the width) does not hold the other pixel of the
// last pair: the load is refused rather than read beyond it. With room for
// the whole pair it goes ahead.
TEST_F(SurfaceLoadTest, VideoMemoryWithoutItsLastPairIsRefused) {
    IDirect3DSurface8* dest = ImageSurface(3, 1, D3DFMT_X8R8G8B8);
    Fill32(dest, {1, 2, 3});
    const BYTE yuy2[8] = {235, 128, 235, 128, 16, 128, 16, 128};
    const RECT rect = {0, 0, 3, 1};
    EXPECT_EQ(TxLoadSurfaceFromMemory(dest, nullptr, nullptr, yuy2, D3DFMT_YUY2, 6, nullptr, &rect,
                                      TX_FILTER_NONE, 0),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(Read32(dest), (std::vector<DWORD>{1, 2, 3}));
    ASSERT_EQ(TxLoadSurfaceFromMemory(dest, nullptr, nullptr, yuy2, D3DFMT_YUY2, 8, nullptr, &rect,
                                      TX_FILTER_NONE, 0),
              S_OK);
    EXPECT_EQ(Read32(dest), (std::vector<DWORD>{0xFFFFFF, 0xFFFFFF, 0}));
}

} // namespace
