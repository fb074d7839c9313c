// Locking surface rectangles and volume boxes, directly or through a copy.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "surface_test_device.h"
#include "texture/level_lock.h"

// The project's internals, used unqualified.
using namespace txlib;
using namespace txwin32;

using surfacetest::SpySurface;
using surfacetest::SpyVolume;

namespace {

class SurfaceLockTest : public surfacetest::DeviceTest {};

bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

bool SameBox(const D3DBOX& a, const D3DBOX& b) {
    return std::memcmp(&a, &b, sizeof(D3DBOX)) == 0;
}

// Every rectangle in bad is refused before any lock is taken, while an empty rectangle lying on
// the far edge is accepted.
TEST_F(SurfaceLockTest, RefusesRectanglesOutsideTheSurfaceBeforeLocking) {
    IDirect3DSurface8* real = ImageSurface(8, 6, D3DFMT_X8R8G8B8);
    SpySurface spy(real);
    // The six bad rectangles, in order: left past right, bottom past the height of 6, negative
    // left, top past bottom, right past the width of 8, and negative top.
    const RECT bad[] = {{3, 0, 2, 1}, {0, 0, 8, 7}, {-1, 0, 2, 2},
                        {0, 4, 2, 3}, {0, 0, 9, 1}, {0, -2, 1, 1}};
    for (const RECT& rect : bad) {
        SurfaceLock lock;
        PixelBlock block = {};
        EXPECT_EQ(lock.Lock(&block, &spy, nullptr, &rect, 0, 0), D3DERR_INVALIDCALL);
        // A refused Lock leaves surface null, so there is nothing for Unlock to undo.
        EXPECT_EQ(lock.surface, nullptr);
    }
    // The spy recorded no LockRect call, which shows that validation runs before the surface is
    // touched.
    EXPECT_TRUE(spy.locks.empty());
    SurfaceLock lock;
    PixelBlock block = {};
    // Right may equal the width and bottom the height, and a rectangle with no area still passes.
    const RECT edge = {8, 6, 8, 6}; // empty, on the far corner
    EXPECT_EQ(lock.Lock(&block, &spy, nullptr, &edge, 0, 0), S_OK);
}

// A 2x2 read at (5, 5) of a 16x16 DXT1 surface locks the enclosing blocks.
TEST_F(SurfaceLockTest, DxtRectanglesAreWidenedToWholeBlocks) {
    IDirect3DSurface8* real = Level(Texture(16, 16, 1, 0, D3DFMT_DXT1, D3DPOOL_MANAGED));
    SpySurface spy(real);
    SurfaceLock lock;
    PixelBlock block = {};
    const RECT rect = {5, 5, 7, 7};
    ASSERT_EQ(lock.Lock(&block, &spy, nullptr, &rect, 0, TX_LOCK_READONLY), S_OK);
    // A managed texture level is locked directly, in a single LockRect call on the spy.
    ASSERT_EQ(spy.locks.size(), 1u);
    EXPECT_FALSE(spy.locks[0].whole);
    // Left and top round down to a multiple of 4, and right and bottom round up, so {5,5,7,7}
    // becomes {4,4,8,8}.
    EXPECT_TRUE(SameRect(spy.locks[0].rect, RECT{4, 4, 8, 8}));
    // NOSYSLOCK is added to the caller's flags, and TX_LOCK_READONLY is passed on as
    // D3DLOCK_READONLY.
    EXPECT_EQ(spy.locks[0].flags, D3DLOCK_NOSYSLOCK | D3DLOCK_READONLY);
    // The box is the requested rectangle measured from the widened origin: 5-4=1 and 7-4=3 on each
    // axis.
    EXPECT_TRUE(SameBox(block.box, D3DBOX{1, 1, 3, 3, 0, 1}));
    EXPECT_TRUE(SameBox(block.bounds, D3DBOX{0, 0, 16, 16, 0, 1}));
    EXPECT_EQ(block.format, D3DFMT_DXT1);
    // A row of DXT1 blocks in a 16-wide surface is 16/4 = 4 blocks of 8 bytes each, so the pitch
    // is 32.
    EXPECT_EQ(block.rowPitch, 4u * 8u);
    // Unlock calls UnlockRect once on the spy and clears surface, so the same lock object can be
    // used again below.
    lock.Unlock();
    EXPECT_EQ(spy.unlocks, 1);
    EXPECT_EQ(lock.surface, nullptr);

    // A widened rectangle that covers the surface is a whole lock.
    const RECT almost = {1, 2, 16, 15};
    // {1,2,16,15} widens to {0,0,16,16}, the whole surface, so the spy records a lock without a
    // rectangle. The box keeps the requested edges, because the origin is 0.
    ASSERT_EQ(lock.Lock(&block, &spy, nullptr, &almost, 0, 0), S_OK);
    EXPECT_TRUE(spy.locks.back().whole);
    EXPECT_TRUE(SameBox(block.box, D3DBOX{1, 2, 16, 15, 0, 1}));
}

// YUY2 stores pixels in pairs, so only the horizontal edges round to even numbers, and rows stay
// as given.
TEST_F(SurfaceLockTest, YuvRectanglesAreWidenedToPixelPairs) {
    IDirect3DSurface8* real = ImageSurface(10, 4, D3DFMT_YUY2);
    SpySurface spy(real);
    SurfaceLock lock;
    PixelBlock block = {};
    const RECT rect = {3, 1, 8, 3};
    ASSERT_EQ(lock.Lock(&block, &spy, nullptr, &rect, 0, 0), S_OK);
    ASSERT_EQ(spy.locks.size(), 1u);
    // Left 3 becomes 2 and right 8 is already even; top and bottom are unchanged.
    EXPECT_TRUE(SameRect(spy.locks[0].rect, RECT{2, 1, 8, 3}));
    // Both axes are measured from the locked corner (2, 1): x runs from 3-2=1 to 8-2=6, and y from
    // 1-1=0 to 3-1=2.
    EXPECT_TRUE(SameBox(block.box, D3DBOX{1, 0, 6, 2, 0, 1}));
}

// D3DLOCK_DISCARD goes with whole writes of a dynamic texture's only level.
TEST_F(SurfaceLockTest, DiscardOnlyForWholeWritesOfSingleLevelDynamicTextures) {
    // levels sets the texture's mip count, a null rect means a whole lock, flags are the caller's
    // flags, and expected is what must reach LockRect.
    struct Case {
        UINT levels;
        const RECT* rect;
        DWORD flags;
        DWORD expected;
    };
    const RECT part = {0, 0, 2, 2};
    // Only the first case, one level with a whole write, earns DISCARD. A second level, a partial
    // rectangle or a read-only request each drop it.
    const Case cases[] = {
        {1, nullptr, 0, D3DLOCK_NOSYSLOCK | D3DLOCK_DISCARD},
        {2, nullptr, 0, D3DLOCK_NOSYSLOCK},
        {1, &part, 0, D3DLOCK_NOSYSLOCK},
        {1, nullptr, TX_LOCK_READONLY, D3DLOCK_NOSYSLOCK | D3DLOCK_READONLY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.levels << " levels, flags " << c.flags);
        IDirect3DSurface8* real =
            Level(Texture(8, 8, c.levels, D3DUSAGE_DYNAMIC, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT));
        SpySurface spy(real);
        SurfaceLock lock;
        PixelBlock block = {};
        ASSERT_EQ(lock.Lock(&block, &spy, nullptr, c.rect, 0, c.flags), S_OK);
        // One LockRect call on the spy, and no copy, confirms the direct path for dynamic
        // default-pool levels.
        ASSERT_EQ(spy.locks.size(), 1u); // locked directly, no copy
        EXPECT_EQ(spy.locks[0].flags, c.expected);
        EXPECT_EQ(lock.copy, nullptr);
    }
}

// A whole write to a default-pool texture level goes through a copy that is
// not filled first, and reaches the level at Unlock.
TEST_F(SurfaceLockTest, WholeWriteToADefaultPoolLevelUsesAnUnfilledCopy) {
    // A default-pool texture that is not dynamic cannot be locked directly, so the lock has to
    // work through a copy.
    IDirect3DSurface8* level = Level(Texture(4, 2, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT));
    // The level is filled with a sentinel value that should not show up in the copy.
    Fill32(level, std::vector<DWORD>(8, 0xFFABABAB));
    {
        SurfaceLock lock;
        PixelBlock block = {};
        // A null rectangle with no read-only flag makes this a whole write.
        ASSERT_EQ(lock.Lock(&block, level, nullptr, nullptr, 0, 0), S_OK);
        ASSERT_NE(lock.copy, nullptr);
        // The lock keeps the device along with the copy, for use when the copy is written back at
        // Unlock.
        ASSERT_NE(lock.device, nullptr);
        for (UINT y = 0; y < 2; ++y) {
            // Rows are addressed through rowPitch, because the copy's pitch may be wider than 4
            // pixels of 4 bytes.
            DWORD* row = reinterpret_cast<DWORD*>(static_cast<BYTE*>(block.data) +
                                                  size_t(y) * block.rowPitch);
            for (UINT x = 0; x < 4; ++x) {
                // If the sentinel appears, the copy was filled from the level even though the
                // whole level is about to be overwritten.
                EXPECT_NE(row[x], 0xFFABABABu) << "the copy was filled";
                // Pixel (x, y) gets the index y*4+x, 0 through 7, so the check below can tell
                // where each value landed.
                row[x] = 0xFF000000u | (y * 4 + x);
            }
        }
        // While the lock is held, only the copy has changed.
        EXPECT_EQ(Read32(level), std::vector<DWORD>(8, 0xFFABABAB)); // not yet written
    }
    // The lock has left scope by now, so the level holds the indexes written through the copy.
    std::vector<DWORD> expected;
    for (DWORD i = 0; i < 8; ++i)
        expected.push_back(0xFF000000u | i);
    EXPECT_EQ(Read32(level), expected);
}

// Reading a default-pool level fills the copy first and never writes back;
// a partial write fills it too and writes the whole copy back.
TEST_F(SurfaceLockTest, ReadsAndPartialWritesOfADefaultPoolLevelSeeItsPixels) {
    IDirect3DSurface8* level = Level(Texture(4, 2, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT));
    std::vector<DWORD> original;
    // Pixel i, where i = y*4+x, holds 0xFF100000+i, so the value read back gives its position.
    for (DWORD i = 0; i < 8; ++i)
        original.push_back(0xFF100000u + i);
    Fill32(level, original);
    {
        SurfaceLock lock;
        PixelBlock block = {};
        // The rectangle {1,1,3,2} covers row 1, columns 1 and 2, which are indexes 5 and 6.
        const RECT rect = {1, 1, 3, 2};
        ASSERT_EQ(lock.Lock(&block, level, nullptr, &rect, 0, TX_LOCK_READONLY), S_OK);
        ASSERT_NE(lock.copy, nullptr);
        DWORD* row = static_cast<DWORD*>(block.data);
        EXPECT_EQ(row[0], original[5]);
        EXPECT_EQ(row[1], original[6]);
        // Because the lock is read-only, this write stays in the copy, and the check after the
        // scope shows the level untouched.
        row[0] = 0; // only the copy changes
    }
    EXPECT_EQ(Read32(level), original);
    {
        SurfaceLock lock;
        PixelBlock block = {};
        // {2,0,3,1} is index 2. The copy was filled first, so writing it all back changes only
        // that pixel.
        const RECT rect = {2, 0, 3, 1};
        ASSERT_EQ(lock.Lock(&block, level, nullptr, &rect, 0, 0), S_OK);
        static_cast<DWORD*>(block.data)[0] = 0xFF777777u;
    }
    std::vector<DWORD> expected = original;
    expected[2] = 0xFF777777u;
    EXPECT_EQ(Read32(level), expected);
}

// Default-pool surfaces outside a texture: a lockable render target is locked
// directly; one that is not lockable goes through a copy.
TEST_F(SurfaceLockTest, RenderTargetsAreLockedDirectlyWhenTheRuntimeAllows) {
    // The same writes are made through a render target that can be locked and through one that
    // cannot.
    for (BOOL lockable : {TRUE, FALSE}) {
        SCOPED_TRACE(lockable);
        IDirect3DSurface8* target = nullptr;
        ASSERT_EQ(device_->CreateRenderTarget(2, 2, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, lockable,
                                              &target),
                  D3D_OK);
        Keep(target);
        {
            SurfaceLock lock;
            PixelBlock block = {};
            ASSERT_EQ(lock.Lock(&block, target, nullptr, nullptr, 0, 0), S_OK);
            // A copy is made exactly when the render target was created without lockable set.
            EXPECT_EQ(lock.copy != nullptr, !lockable);
            for (UINT y = 0; y < 2; ++y)
                for (UINT x = 0; x < 2; ++x)
                    reinterpret_cast<DWORD*>(static_cast<BYTE*>(block.data) +
                                             size_t(y) * block.rowPitch)[x] =
                        0xFF000010u + y * 2 + x;
        }
        // Both paths must leave the same four values in the target.
        EXPECT_EQ(Read32(target),
                  (std::vector<DWORD>{0xFF000010u, 0xFF000011u, 0xFF000012u, 0xFF000013u}));
    }
}

TEST_F(SurfaceLockTest, TheBlockDescribesTheLockedPixels) {
    IDirect3DSurface8* surface = ImageSurface(6, 5, D3DFMT_A8R8G8B8);
    PALETTEENTRY palette[256] = {};
    SurfaceLock lock;
    PixelBlock whole = {};
    // This whole read-only lock records the base pointer and pitch used to check the offset of the
    // partial lock below.
    ASSERT_EQ(lock.Lock(&whole, surface, nullptr, nullptr, 0, TX_LOCK_READONLY), S_OK);
    BYTE* base = static_cast<BYTE*>(whole.data);
    const UINT pitch = whole.rowPitch;
    // flags keeps the caller's TX_ flags, not the flags passed to LockRect.
    EXPECT_EQ(lock.flags, TX_LOCK_READONLY);
    EXPECT_EQ(lock.surface, surface);
    lock.Unlock();

    PixelBlock block = {};
    const RECT rect = {2, 1, 5, 4};
    // For a 32-bit format with no widening, data must point 1 row and 2 pixels of 4 bytes past the
    // base.
    ASSERT_EQ(lock.Lock(&block, surface, palette, &rect, 0x00FF00FFu, 0), S_OK);
    EXPECT_EQ(block.data, base + size_t(1) * pitch + 2 * 4);
    EXPECT_EQ(block.format, D3DFMT_A8R8G8B8);
    EXPECT_EQ(block.rowPitch, pitch);
    // A surface has one slice, so its slice pitch is 0.
    EXPECT_EQ(block.slicePitch, 0u);
    // The box is measured from the rectangle's own corner: 5-2=3 wide and 4-1=3 high. The bounds
    // stay at the full 6x5 surface.
    EXPECT_TRUE(SameBox(block.box, D3DBOX{0, 0, 3, 3, 0, 1}));
    EXPECT_TRUE(SameBox(block.bounds, D3DBOX{0, 0, 6, 5, 0, 1}));
    EXPECT_EQ(block.dither, 1u);
    // The colour key and palette pointer are passed through into the block unchanged.
    EXPECT_EQ(block.colorKey, 0x00FF00FFu);
    EXPECT_EQ(block.palette, palette);
    // A second Lock on the same object undoes the first.
    ASSERT_EQ(lock.Lock(&block, surface, nullptr, nullptr, 0, 0), S_OK);
}

TEST_F(SurfaceLockTest, UseCopyAlwaysWorksOnACopy) {
    IDirect3DSurface8* surface = ImageSurface(2, 1, D3DFMT_X8R8G8B8);
    // The surface is lockable, so only TX_LOCK_USE_COPY can make the lock use a copy.
    Fill32(surface, {0xFF000001u, 0xFF000002u});
    SurfaceLock lock;
    PixelBlock block = {};
    ASSERT_EQ(lock.Lock(&block, surface, nullptr, nullptr, 0, TX_LOCK_READONLY | TX_LOCK_USE_COPY),
              S_OK);
    ASSERT_NE(lock.copy, nullptr);
    // A read-only lock fills the copy first, so the second pixel can be read through it.
    EXPECT_EQ(static_cast<DWORD*>(block.data)[1], 0xFF000002u);
    // The surface itself stays unlocked while the copy is.
    D3DLOCKED_RECT direct;
    // A direct LockRect succeeds while the SurfaceLock is held, which shows that the copy route
    // never locked the surface itself.
    ASSERT_EQ(surface->LockRect(&direct, nullptr, D3DLOCK_READONLY), D3D_OK);
    surface->UnlockRect();
}

// DXT levels smaller than a block (or not a multiple of 4) are copied into a
// block-sized surface; what is written there must still reach the level.
TEST_F(SurfaceLockTest, DefaultPoolDxtLevelsOfAnySizeGetTheirCopyBack) {
    // The levels of an 8x8 texture are 8, 4, 2 and 1 wide, so levels 2 and 3 (2x2 and 1x1) are
    // smaller than one 4x4 DXT1 block.
    IDirect3DTexture8* texture = Texture(8, 8, 4, 0, D3DFMT_DXT1, D3DPOOL_DEFAULT);
    // Eight bytes are exactly one DXT1 block.
    const BYTE block[8] = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0};
    struct Case {
        UINT level;
        const RECT* rect;
    };
    // On the 2x2 level, {1,1,2,2} widens to the block corner (0, 0), so a partial write still
    // starts at the first block.
    const RECT corner = {1, 1, 2, 2};
    for (const Case& c : {Case{2, nullptr}, Case{3, nullptr}, Case{2, &corner}}) {
        SCOPED_TRACE(::testing::Message() << "level " << c.level << (c.rect ? ", corner" : ""));
        IDirect3DSurface8* level = Level(texture, c.level);
        D3DSURFACE_DESC desc;
        ASSERT_EQ(level->GetDesc(&desc), D3D_OK);
        {
            SurfaceLock lock;
            PixelBlock locked = {};
            ASSERT_EQ(lock.Lock(&locked, level, nullptr, c.rect, 0, 0), S_OK);
            ASSERT_NE(lock.copy, nullptr);
            // The bounds report the level's own size, not the block-sized copy.
            EXPECT_TRUE(SameBox(locked.bounds, D3DBOX{0, 0, desc.Width, desc.Height, 0, 1}));
            std::memcpy(locked.data, block, sizeof(block));
        }
        // The level is in the default pool and cannot be read directly, so it is copied into a
        // lockable surface to check its first block.
        IDirect3DSurface8* staging = ImageSurface(desc.Width, desc.Height, D3DFMT_DXT1);
        ASSERT_EQ(device_->CopyRects(level, nullptr, 0, staging, nullptr), D3D_OK);
        D3DLOCKED_RECT read;
        ASSERT_EQ(staging->LockRect(&read, nullptr, D3DLOCK_READONLY), D3D_OK);
        EXPECT_EQ(std::memcmp(read.pBits, block, sizeof(block)), 0);
        staging->UnlockRect();
    }
}

// A lock that fails after the copy was made keeps the copy and the device
// until Unlock, which gives both back (the fixture counts live objects).
TEST_F(SurfaceLockTest, FailedCopiesAreGivenBackAtUnlock) {
    IDirect3DSurface8* depth = nullptr;
    // A 4x4 depth-stencil surface serves as a target that can be neither locked nor copied.
    ASSERT_EQ(device_->CreateDepthStencilSurface(4, 4, D3DFMT_D24S8, D3DMULTISAMPLE_NONE, &depth),
              D3D_OK);
    Keep(depth);
    SurfaceLock lock;
    PixelBlock block = {};
    // Not lockable, and the runtime copies no depth-stencil surface.
    EXPECT_TRUE(FAILED(lock.Lock(&block, depth, nullptr, nullptr, 0, TX_LOCK_READONLY)));
    // Lock fails, yet the copy and the device it made are still held. Only surface stays null.
    EXPECT_EQ(lock.surface, nullptr);
    EXPECT_NE(lock.copy, nullptr);
    EXPECT_NE(lock.device, nullptr);
    // Unlock releases the copy and the device and returns S_OK even though no lock was taken.
    EXPECT_EQ(lock.Unlock(), S_OK);
    EXPECT_EQ(lock.copy, nullptr);
    EXPECT_EQ(lock.device, nullptr);
    // A second Unlock finds everything already cleared and still returns S_OK.
    EXPECT_EQ(lock.Unlock(), S_OK); // nothing left to undo
}

class VolumeLockTest : public surfacetest::DeviceTest {
protected:
    // Creates a size x size x depth volume texture and returns its first level. If creation fails,
    // volume is never set, so the caller gets what Keep returns for null and checks it with
    // ASSERT_NE.
    IDirect3DVolume8* Volume(UINT size, UINT depth, UINT levels, DWORD usage, D3DFORMAT format,
                             D3DPOOL pool) {
        IDirect3DVolumeTexture8* texture = nullptr;
        EXPECT_EQ(
            device_->CreateVolumeTexture(size, size, depth, levels, usage, format, pool, &texture),
            D3D_OK);
        Keep(texture);
        IDirect3DVolume8* volume = nullptr;
        if (texture) {
            EXPECT_EQ(texture->GetVolumeLevel(0, &volume), D3D_OK);
        }
        return Keep(volume);
    }
};

TEST_F(VolumeLockTest, LocksBoxesWidenedToBlocksAndRefusesBadOnes) {
    IDirect3DVolume8* volume = Volume(16, 4, 1, 0, D3DFMT_DXT1, D3DPOOL_MANAGED);
    ASSERT_NE(volume, nullptr);
    VolumeLock lock;
    PixelBlock whole = {};
    // A whole read-only lock of a 16x16x4 DXT1 volume records the base pointer and both pitches
    // for the offset check below.
    ASSERT_EQ(lock.Lock(&whole, volume, nullptr, nullptr, 0, TX_LOCK_READONLY), S_OK);
    BYTE* base = static_cast<BYTE*>(whole.data);
    const UINT rowPitch = whole.rowPitch, slicePitch = whole.slicePitch;
    EXPECT_TRUE(SameBox(whole.box, D3DBOX{0, 0, 16, 16, 0, 4}));
    EXPECT_TRUE(SameBox(whole.bounds, D3DBOX{0, 0, 16, 16, 0, 4}));
    lock.Unlock();
    EXPECT_EQ(lock.volume, nullptr);

    PixelBlock block = {};
    // x and y widen to 4..8 as for surfaces, but depth is not widened, so the lock starts at slice
    // 1.
    const D3DBOX box = {5, 5, 7, 7, 1, 3};
    ASSERT_EQ(lock.Lock(&block, volume, nullptr, &box, 0, 0), S_OK);
    // The offset is one slice, plus one row of blocks (y 4 is block row 1), plus one 8-byte block
    // (x 4 is block 1).
    EXPECT_EQ(block.data, base + size_t(slicePitch) + rowPitch + 8);
    // Depth is measured from the front slice as well: 1-1=0 and 3-1=2.
    EXPECT_TRUE(SameBox(block.box, D3DBOX{1, 1, 3, 3, 0, 2}));
    EXPECT_EQ(block.slicePitch, slicePitch);
    lock.Unlock();

    // The bad boxes, in order: right past 16, left past right, back past the depth of 4, front
    // past back, and top past bottom.
    const D3DBOX bad[] = {{0, 0, 17, 1, 0, 1},
                          {2, 0, 1, 1, 0, 1},
                          {0, 0, 1, 1, 0, 5},
                          {0, 0, 1, 1, 2, 1},
                          {0, 3, 1, 2, 0, 1}};
    for (const D3DBOX& b : bad)
        EXPECT_EQ(lock.Lock(&block, volume, nullptr, &b, 0, 0), D3DERR_INVALIDCALL);
}

// Volumes are never copied: a default-pool volume that is not dynamic cannot
// be locked at all.
TEST_F(VolumeLockTest, DefaultPoolVolumesMustBeDynamic) {
    IDirect3DVolume8* fixed = Volume(4, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT);
    ASSERT_NE(fixed, nullptr);
    VolumeLock lock;
    PixelBlock block = {};
    // Even a read-only lock of a default-pool volume that is not dynamic is refused.
    EXPECT_EQ(lock.Lock(&block, fixed, nullptr, nullptr, 0, TX_LOCK_READONLY), D3DERR_INVALIDCALL);
    IDirect3DVolume8* dynamic = Volume(4, 2, 1, D3DUSAGE_DYNAMIC, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT);
    ASSERT_NE(dynamic, nullptr);
    EXPECT_EQ(lock.Lock(&block, dynamic, nullptr, nullptr, 0, 0), S_OK);
}

// As for surfaces: D3DLOCK_DISCARD only for whole writes of a dynamic volume
// texture's only level.
TEST_F(VolumeLockTest, DiscardOnlyForWholeWritesOfSingleLevelDynamicTextures) {
    struct Case {
        UINT levels;
        bool partial;
        DWORD flags;
        DWORD expected;
    };
    const Case cases[] = {
        {1, false, 0, D3DLOCK_NOSYSLOCK | D3DLOCK_DISCARD},
        {2, false, 0, D3DLOCK_NOSYSLOCK},
        {1, true, 0, D3DLOCK_NOSYSLOCK},
        {1, false, TX_LOCK_READONLY, D3DLOCK_NOSYSLOCK | D3DLOCK_READONLY},
    };
    // In a 4x4x2 volume this box covers every row and column but only one of the two slices, so
    // the lock is partial.
    const D3DBOX part = {0, 0, 4, 4, 0, 1};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.levels << " levels, flags " << c.flags);
        IDirect3DVolume8* real =
            Volume(4, 2, c.levels, D3DUSAGE_DYNAMIC, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT);
        ASSERT_NE(real, nullptr);
        SpyVolume spy(real);
        VolumeLock lock;
        PixelBlock block = {};
        ASSERT_EQ(lock.Lock(&block, &spy, nullptr, c.partial ? &part : nullptr, 0, c.flags), S_OK);
        // lockFlags holds one entry per LockBox call on the spy.
        ASSERT_EQ(spy.lockFlags.size(), 1u);
        EXPECT_EQ(spy.lockFlags[0], c.expected);
    }
}

} // namespace
