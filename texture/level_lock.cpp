/*
 * Locks one surface or volume level of a Direct3D 8 resource and describes its pixels as a
 * PixelBlock. LevelLock::Lock checks the requested box, chooses between locking the level directly
 * and locking an image-surface copy, widens a partial box to whole format blocks, and rewrites the
 * box relative to the locked memory. Unlock releases the lock, copies a writable copy back to the
 * surface and drops the references it took. Lock calls Unlock first, so one object holds at most
 * one lock. SurfaceLock and VolumeLock convert their arguments and forward to LevelLock::Lock.
 */
#include "texture/level_lock.h"

#include <algorithm>

#include "errors/failure_words.h"
#include "format/debug_mute.h"
#include "format/pixel_format.h"

namespace txlib {

namespace {

// Rounds in 64 bits and clamps to the largest UINT. Example: RoundUp(5, 4) = 8, and
// RoundUp(0xFFFFFFFF, 4) would be 0x100000000, so it gives 0xFFFFFFFF.
UINT RoundUp(UINT value, UINT multiple) {
    const UINT64 rounded = (UINT64(value) + multiple - 1) / multiple * multiple;
    return static_cast<UINT>(std::min<UINT64>(rounded, 0xFFFFFFFFu));
}

// Widens a region to whole blocks of the format: 4x4 blocks for DXT, pixel
// pairs for YUY2 and UYVY. The right and bottom edges stay within the limits.
void WidenToBlocks(D3DFORMAT format, UINT limitWidth, UINT limitHeight, D3DBOX* box) {
    if (D3DIsDxtFormat(format)) {
        // Clearing the low bits rounds Left and Top down to multiples of 4. Example: the box
        // (5,6)-(9,10) on a 16x16 target becomes (4,4)-(12,12).
        box->Left &= ~3u;
        box->Top &= ~3u;
        box->Right = std::min(RoundUp(box->Right, 4), limitWidth);
        box->Bottom = std::min(RoundUp(box->Bottom, 4), limitHeight);
    } else if (D3DIsYuvFormat(format)) {
        // Only the horizontal edges change, because the pairs run along a row; Top and Bottom stay
        // as they were.
        box->Left &= ~1u;
        box->Right = std::min(RoundUp(box->Right, 2), limitWidth);
    }
}

// Compares all six edges, depth included.
bool SameBox(const D3DBOX& a, const D3DBOX& b) {
    return a.Left == b.Left && a.Top == b.Top && a.Right == b.Right && a.Bottom == b.Bottom &&
           a.Front == b.Front && a.Back == b.Back;
}

// Asks for the container of a surface or volume. A resource without such a
// container is an expected answer, so the debug runtime is kept quiet.
template <typename Container, typename Resource>
Container* QueryContainer(Resource* resource, REFIID iid) {
    void* container = nullptr;
    DebugMute(TRUE);
    const HRESULT hr = resource->GetContainer(iid, &container);
    DebugMute(FALSE);
    // On success the caller owns the reference GetContainer added and must Release it.
    return SUCCEEDED(hr) ? static_cast<Container*>(container) : nullptr;
}

// D3DLOCK_DISCARD when a whole write goes to the only level of a texture:
// the old contents are of no use, and the runtime may hand out fresh memory.
template <typename Texture, typename Resource>
DWORD DiscardFlag(Resource* resource, REFIID iid) {
    Texture* texture = QueryContainer<Texture>(resource, iid);
    if (!texture) return 0;
    // The texture is needed only for its level count, so its reference is released at once.
    const DWORD flag = texture->GetLevelCount() == 1 ? D3DLOCK_DISCARD : 0;
    texture->Release();
    return flag;
}

// What the lock needs to know of a surface or a volume.
struct LevelDesc {
    D3DFORMAT format;
    D3DPOOL pool;
    DWORD usage;
    UINT width, height, depth;
};

// Uses the surface when there is one and the volume otherwise; the callers reject an empty level
// beforehand.
HRESULT Describe(Level level, LevelDesc* desc) {
    if (level.surface) {
        D3DSURFACE_DESC surface;
        const HRESULT hr = level.surface->GetDesc(&surface);
        if (FAILED(hr)) return hr;
        *desc = {surface.Format, surface.Pool, surface.Usage, surface.Width, surface.Height, 1};
        return S_OK;
    }
    D3DVOLUME_DESC volume;
    const HRESULT hr = level.volume->GetDesc(&volume);
    if (FAILED(hr)) return hr;
    *desc = {volume.Format, volume.Pool, volume.Usage, volume.Width, volume.Height, volume.Depth};
    return S_OK;
}

HRESULT FailOutsideSurface(long left, long top, long right, long bottom, UINT width, UINT height) {
    return txplatform::FailWith(D3DERR_INVALIDCALL,
                                "the rectangle (%ld, %ld)-(%ld, %ld) is not within the %ux%u "
                                "surface",
                                left, top, right, bottom, width, height);
}

} // namespace

// A null rect succeeds without touching box, and the caller then passes no box. Otherwise the
// rectangle must lie within the surface with left <= right and top <= bottom; empty rectangles
// pass.
HRESULT BoxOfRect(IDirect3DSurface8* surface, const RECT* rect, D3DBOX* box) {
    if (!rect) return S_OK;
    D3DSURFACE_DESC desc;
    const HRESULT hr = surface->GetDesc(&desc);
    if (FAILED(hr)) return hr;
    if (rect->left < 0 || rect->top < 0 || rect->left > rect->right || rect->top > rect->bottom ||
        static_cast<UINT>(rect->right) > desc.Width || static_cast<UINT>(rect->bottom) > desc.Height)
        return FailOutsideSurface(rect->left, rect->top, rect->right, rect->bottom, desc.Width,
                                  desc.Height);
    *box = D3DBOX{static_cast<UINT>(rect->left),
                  static_cast<UINT>(rect->top),
                  static_cast<UINT>(rect->right),
                  static_cast<UINT>(rect->bottom),
                  0,
                  1};
    return S_OK;
}

// Creates an image surface of the given size on the source's device; with fill set, the source's
// pixels are copied in. device and copy are members, and Unlock releases them even when a later
// step here fails.
HRESULT LevelLock::MakeCopy(IDirect3DSurface8* source, UINT width, UINT height, D3DFORMAT format,
                            bool fill) {
    HRESULT hr = source->GetDevice(&device);
    if (FAILED(hr)) return hr;
    hr = device->CreateImageSurface(width, height, format, &copy);
    if (FAILED(hr)) return hr;
    if (fill) {
        hr = device->CopyRects(source, nullptr, 0, copy, nullptr);
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

HRESULT LevelLock::Lock(PixelBlock* block, Level level, const PALETTEENTRY* palette,
                        const D3DBOX* box, D3DCOLOR colorKey, DWORD lockFlags) {
    // Ends any earlier lock first, writing its copy back when the earlier lock was writable.
    Unlock();
    if (!block || !level) return txplatform::FailWith(D3DERR_INVALIDCALL, "no level to lock");
    LevelDesc desc;
    HRESULT hr = Describe(level, &desc);
    if (FAILED(hr)) return hr;

    const D3DBOX whole = {0, 0, desc.width, desc.height, 0, desc.depth};
    D3DBOX requested = whole;
    if (box) {
        // Rejects a box that reaches past the level or has a reversed edge pair; empty boxes pass.
        if (box->Right > desc.width || box->Left > box->Right || box->Bottom > desc.height ||
            box->Top > box->Bottom || box->Back > desc.depth || box->Front > box->Back) {
            if (level.surface)
                return FailOutsideSurface(box->Left, box->Top, box->Right, box->Bottom, desc.width,
                                          desc.height);
            return txplatform::FailWith(D3DERR_INVALIDCALL,
                                        "the box (%u, %u, %u)-(%u, %u, %u) is not within the "
                                        "%ux%ux%u volume",
                                        box->Left, box->Top, box->Front, box->Right, box->Bottom,
                                        box->Back, desc.width, desc.height, desc.depth);
        }
        requested = *box;
    }
    // A box equal to the whole level counts as no box, so the level is locked whole and may be
    // discarded.
    const bool partial = !SameBox(requested, whole);
    const bool readOnly = (lockFlags & TX_LOCK_READONLY) != 0;
    const bool wholeWrite = !partial && !readOnly;
    // Only a default-pool level without dynamic usage cannot be locked directly.
    const bool lockable = desc.pool != D3DPOOL_DEFAULT || (desc.usage & D3DUSAGE_DYNAMIC);

    // How the pixels are reached: directly, through a copy, or directly when
    // the runtime lets a default-pool surface outside any texture (a render
    // target, a back buffer) be locked, otherwise through a copy. The last
    // case is settled by trying the lock. Volumes have no copies.
    enum class Access { Direct, Copy, TryDirect } access;
    if (level.volume) {
        if (!lockable)
            return txplatform::FailWith(D3DERR_INVALIDCALL,
                                        "a default-pool volume that is not dynamic cannot be "
                                        "locked");
        access = Access::Direct;
    } else if (lockFlags & TX_LOCK_USE_COPY) {
        access = Access::Copy;
    } else if (lockable) {
        access = Access::Direct;
    } else if (IDirect3DBaseTexture8* texture = QueryContainer<IDirect3DBaseTexture8>(
                   level.surface, IID_IDirect3DBaseTexture8)) {
        texture->Release();
        access = Access::Copy;
    } else {
        access = Access::TryDirect;
    }

    // A DXT copy is rounded up to whole blocks.
    UINT copyWidth = desc.width;
    UINT copyHeight = desc.height;
    // Example: a 6x5 DXT level gets an 8x8 copy, made of whole blocks like the surface's own
    // memory.
    if (D3DIsDxtFormat(desc.format)) {
        copyWidth = RoundUp(copyWidth, 4);
        copyHeight = RoundUp(copyHeight, 4);
    }
    DWORD d3dFlags = D3DLOCK_NOSYSLOCK | (readOnly ? D3DLOCK_READONLY : 0);
    if (access == Access::Copy) {
        // The copy is filled from the surface unless the whole level will be overwritten, in which
        // case its old contents are not needed.
        hr = MakeCopy(level.surface, copyWidth, copyHeight, desc.format, !wholeWrite);
        if (FAILED(hr)) return hr;
    } else if (wholeWrite && (desc.usage & D3DUSAGE_DYNAMIC)) {
        d3dFlags |= level.volume ? DiscardFlag<IDirect3DVolumeTexture8>(
                                       level.volume, IID_IDirect3DVolumeTexture8)
                                 : DiscardFlag<IDirect3DTexture8>(level.surface,
                                                                  IID_IDirect3DTexture8);
    }

    // The lock itself, of the surface, its copy or the volume: the box
    // widened to whole blocks of the target, or nothing when that is all of
    // it.
    D3DBOX widened = requested;
    bool wholeLock = !partial;
    void* bits = nullptr;
    UINT rowPitch = 0;
    UINT slicePitch = 0;
    // Sets bits, the pitches, widened and wholeLock for the chosen target. After a failed direct
    // try it runs a second time on the copy, so the widening is worked out again against the
    // copy's rounded size.
    auto lockTarget = [&](bool onCopy) -> HRESULT {
        const D3DBOX target = {0, 0, onCopy ? copyWidth : desc.width,
                               onCopy ? copyHeight : desc.height, 0, desc.depth};
        if (partial) {
            widened = requested;
            WidenToBlocks(desc.format, target.Right, target.Bottom, &widened);
            // When the widened box covers the whole target, no box is passed to the lock. Example:
            // on a 16x16 DXT level, the request (1,1)-(15,15) widens to (0,0)-(16,16), which is
            // the whole target.
            wholeLock = SameBox(widened, target);
        }
        if (level.volume) {
            D3DLOCKED_BOX locked = {};
            const HRESULT result =
                level.volume->LockBox(&locked, wholeLock ? nullptr : &widened, d3dFlags);
            bits = locked.pBits;
            rowPitch = static_cast<UINT>(locked.RowPitch);
            // Only volumes have a slice pitch; surfaces leave it 0.
            slicePitch = static_cast<UINT>(locked.SlicePitch);
            return result;
        }
        const RECT rect = {static_cast<LONG>(widened.Left), static_cast<LONG>(widened.Top),
                           static_cast<LONG>(widened.Right), static_cast<LONG>(widened.Bottom)};
        D3DLOCKED_RECT locked = {};
        const HRESULT result = (onCopy ? copy : level.surface)
                                   ->LockRect(&locked, wholeLock ? nullptr : &rect, d3dFlags);
        bits = locked.pBits;
        rowPitch = static_cast<UINT>(locked.Pitch);
        return result;
    };

    if (access == Access::TryDirect) {
        // A refused direct lock is expected here, so the debug runtime is muted; if the lock
        // fails, a copy is made and locked instead.
        DebugMute(TRUE);
        hr = lockTarget(false);
        DebugMute(FALSE);
        if (FAILED(hr)) {
            hr = MakeCopy(level.surface, copyWidth, copyHeight, desc.format, !wholeWrite);
            if (FAILED(hr)) return hr;
            hr = lockTarget(true);
        }
    } else {
        hr = lockTarget(access == Access::Copy);
    }
    if (FAILED(hr)) return hr;
    // From here on Unlock must release the target.
    locked_ = true;

    // Makes the box relative to the locked memory. Example: with widened (4,4)-(12,12) and
    // requested (5,6)-(9,10), the block's box becomes (1,2)-(5,6). A whole lock starts at the
    // level's origin, so its box stays as requested.
    if (!wholeLock) {
        requested.Left -= widened.Left;
        requested.Right -= widened.Left;
        requested.Top -= widened.Top;
        requested.Bottom -= widened.Top;
        requested.Front -= widened.Front;
        requested.Back -= widened.Front;
    }
    block->data = bits;
    block->format = desc.format;
    block->rowPitch = rowPitch;
    block->slicePitch = slicePitch;
    // bounds is always the whole level, while box is the part the caller asked for.
    block->bounds = whole;
    block->box = requested;
    block->dither = 1;
    block->colorKey = colorKey;
    block->palette = palette;
    // Kept so that Unlock knows what to unlock and whether the copy must be written back.
    flags = lockFlags;
    surface = level.surface;
    volume = level.volume;
    return S_OK;
}

// With nothing locked or held, it only clears the members and returns S_OK.
HRESULT LevelLock::Unlock() {
    if (locked_) {
        // When a copy exists it was the locked target, so it is unlocked in place of the surface.
        if (copy)
            copy->UnlockRect();
        else if (surface)
            surface->UnlockRect();
        else if (volume)
            volume->UnlockBox();
        locked_ = false;
    }
    // The whole copy goes back. A DXT copy rounded up to whole blocks holds
    // the same blocks as the surface; a rectangle of the surface's own size
    // would end inside a block of the copy, which no copy accepts.
    if (surface && copy && device && !(flags & TX_LOCK_READONLY))
        device->CopyRects(copy, nullptr, 0, surface, nullptr);
    // Releases only the references MakeCopy took; surface and volume were stored without AddRef,
    // so they are simply forgotten.
    if (copy) copy->Release();
    if (device) device->Release();
    copy = nullptr;
    device = nullptr;
    surface = nullptr;
    volume = nullptr;
    flags = 0;
    return S_OK;
}

// Converts the rectangle to a box with BoxOfRect, which also checks it, and then locks the surface
// as a level; a null rect locks the whole surface.
HRESULT SurfaceLock::Lock(PixelBlock* block, IDirect3DSurface8* lockedSurface,
                          const PALETTEENTRY* palette, const RECT* rect, D3DCOLOR colorKey,
                          DWORD lockFlags) {
    // Runs before the argument checks, so even a refused call leaves no earlier lock held.
    Unlock();
    if (!block || !lockedSurface)
        return txplatform::FailWith(D3DERR_INVALIDCALL, "no surface to lock");
    D3DBOX box;
    const HRESULT hr = BoxOfRect(lockedSurface, rect, &box);
    if (FAILED(hr)) return hr;
    return LevelLock::Lock(block, Level::Of(lockedSurface), palette, rect ? &box : nullptr,
                           colorKey, lockFlags);
}

// Passes the box on unchanged; LevelLock::Lock checks it against the volume.
HRESULT VolumeLock::Lock(PixelBlock* block, IDirect3DVolume8* lockedVolume,
                         const PALETTEENTRY* palette, const D3DBOX* box, D3DCOLOR colorKey,
                         DWORD lockFlags) {
    Unlock();
    if (!block || !lockedVolume)
        return txplatform::FailWith(D3DERR_INVALIDCALL, "no volume to lock");
    return LevelLock::Lock(block, Level::Of(lockedVolume), palette, box, colorKey, lockFlags);
}

} // namespace txlib
