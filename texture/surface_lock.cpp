/*
 * Locks a rectangle of a surface or a box of a volume and describes the locked memory as a
 * PixelBlock for the blit engine. A surface is reached either directly or through a system-memory
 * copy, and a partial region is widened to whole blocks of its format. The region asked for is
 * then reported relative to the widened lock's corner. The lock object keeps the surface, copy,
 * device and flags between Lock and Unlock: Lock undoes any earlier lock first, and Unlock
 * unlocks, writes a writable copy back, then releases the copy and device. Volumes are locked only
 * directly, and default-pool volumes that are not dynamic are refused.
 */
#include "texture/surface_lock.h"

#include <algorithm>

#include "errors/failure_words.h"
#include "format/pixel_format.h"

namespace txlib {

namespace {

// Rounds in 64 bits so a value near the top of UINT cannot wrap, then clamps to 0xFFFFFFFF:
// RoundUp(5, 4) = 8, and RoundUp(0xFFFFFFFE, 4) = 0xFFFFFFFF.
UINT RoundUp(UINT value, UINT multiple) {
    const UINT64 rounded = (UINT64(value) + multiple - 1) / multiple * multiple;
    return static_cast<UINT>(std::min<UINT64>(rounded, 0xFFFFFFFFu));
}

// Widens a region to whole blocks of the format: 4x4 blocks for DXT, pixel
// pairs for YUY2 and UYVY. The right and bottom edges stay within the limits.
void WidenToBlocks(D3DFORMAT format, UINT limitWidth, UINT limitHeight, UINT* left, UINT* top,
                   UINT* right, UINT* bottom) {
    // A DXT region (5, 6)-(9, 10) on a 16x16 surface becomes (4, 4)-(12, 12). YUY2 and UYVY are
    // widened only horizontally; other formats are left as given.
    if (D3DIsDxtFormat(format)) {
        *left &= ~3u;
        *top &= ~3u;
        *right = std::min(RoundUp(*right, 4), limitWidth);
        *bottom = std::min(RoundUp(*bottom, 4), limitHeight);
    } else if (D3DIsYuvFormat(format)) {
        *left &= ~1u;
        *right = std::min(RoundUp(*right, 2), limitWidth);
    }
}

// Asks for the container of a surface or volume. A resource without such a
// container is an expected answer, so the debug runtime is kept quiet.
template <typename Container, typename Resource>
Container* QueryContainer(Resource* resource, REFIID iid) {
    void* container = nullptr;
    TxDebugMute(TRUE);
    const HRESULT hr = resource->GetContainer(iid, &container);
    TxDebugMute(FALSE);
    // On success the container comes back holding a reference that the caller must release; on
    // failure the result is null.
    return SUCCEEDED(hr) ? static_cast<Container*>(container) : nullptr;
}

// D3DLOCK_DISCARD when a whole write goes to the only level of a texture:
// the old contents are of no use, and the runtime may hand out fresh memory.
template <typename Texture, typename Resource>
DWORD DiscardFlag(Resource* resource, REFIID iid) {
    Texture* texture = QueryContainer<Texture>(resource, iid);
    if (!texture) return 0;
    // Only a container of the queried type counts, so a surface of a cube texture, or one outside
    // any texture, gets no discard flag.
    const DWORD flag = texture->GetLevelCount() == 1 ? D3DLOCK_DISCARD : 0;
    texture->Release();
    return flag;
}

} // namespace

// The device reference goes into `device` and the new surface into `copy`, both members, so Unlock
// releases them even when a later step here fails. DXT sizes are rounded to whole 4x4 blocks, a
// 6x6 surface giving an 8x8 copy, so every block of the surface fits in the copy.
HRESULT SurfaceLock::MakeCopy(IDirect3DSurface8* source, const D3DSURFACE_DESC& desc, bool fill) {
    UINT copyWidth = desc.Width;
    UINT copyHeight = desc.Height;
    if (D3DIsDxtFormat(desc.Format)) {
        copyWidth = RoundUp(copyWidth, 4);
        copyHeight = RoundUp(copyHeight, 4);
    }
    HRESULT hr = source->GetDevice(&device);
    if (FAILED(hr)) return hr;
    hr = device->CreateImageSurface(copyWidth, copyHeight, desc.Format, &copy);
    if (FAILED(hr)) return hr;
    // The copy is filled from the surface only when some old pixel must survive, in a partial or
    // read-only lock; a whole write replaces every pixel anyway.
    if (fill) {
        hr = device->CopyRects(source, nullptr, 0, copy, nullptr);
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

HRESULT SurfaceLock::Lock(PixelBlock* block, IDirect3DSurface8* lockedSurface,
                          const PALETTEENTRY* palette, const RECT* rect, D3DCOLOR colorKey,
                          DWORD lockFlags) {
    // Undoing a previous lock first releases its copy and device before this lock sets them again.
    Unlock();
    if (!block || !lockedSurface)
        return txplatform::FailWith(D3DERR_INVALIDCALL, "no surface to lock");
    D3DSURFACE_DESC desc;
    HRESULT hr = lockedSurface->GetDesc(&desc);
    if (FAILED(hr)) return hr;

    RECT requested = {0, 0, static_cast<LONG>(desc.Width), static_cast<LONG>(desc.Height)};
    bool partial = false;
    if (rect) {
        // A negative left or top is refused before the unsigned comparisons, where it would pass
        // as a huge value. An empty rectangle such as (3, 3)-(3, 5) is accepted.
        if (rect->left < 0 || rect->top < 0 || rect->left > rect->right ||
            rect->top > rect->bottom || static_cast<UINT>(rect->right) > desc.Width ||
            static_cast<UINT>(rect->bottom) > desc.Height)
            return txplatform::FailWith(D3DERR_INVALIDCALL,
                                        "the rectangle (%ld, %ld)-(%ld, %ld) is not within the "
                                        "%ux%u surface",
                                        static_cast<long>(rect->left), static_cast<long>(rect->top),
                                        static_cast<long>(rect->right),
                                        static_cast<long>(rect->bottom), desc.Width, desc.Height);
        requested = *rect;
        // A rectangle equal to the whole surface counts as none, which allows a whole write and a
        // null-rectangle lock.
        partial =
            !(rect->left == 0 && rect->top == 0 && static_cast<UINT>(rect->right) == desc.Width &&
              static_cast<UINT>(rect->bottom) == desc.Height);
    }
    const bool readOnly = (lockFlags & TX_LOCK_READONLY) != 0;
    const bool wholeWrite = !partial && !readOnly;

    // How the pixels are reached: directly, through a copy, or directly when
    // the runtime lets a default-pool surface outside any texture (a render
    // target, a back buffer) be locked, otherwise through a copy. The last
    // case is settled by trying the lock.
    enum class Access { Direct, Copy, TryDirect } access;
    // Default-pool surfaces that are levels of a texture always go through a copy. A default-pool
    // surface outside any texture is first tried directly, and dynamic or non-default-pool
    // surfaces are locked directly.
    if (lockFlags & TX_LOCK_USE_COPY) {
        access = Access::Copy;
    } else if (desc.Pool != D3DPOOL_DEFAULT || (desc.Usage & D3DUSAGE_DYNAMIC)) {
        access = Access::Direct;
    } else if (IDirect3DBaseTexture8* texture = QueryContainer<IDirect3DBaseTexture8>(
                   lockedSurface, IID_IDirect3DBaseTexture8)) {
        texture->Release();
        access = Access::Copy;
    } else {
        access = Access::TryDirect;
    }

    // D3DLOCK_DISCARD is added only with direct access, when the whole surface is written, the
    // surface is dynamic and it is the single level of a 2D texture.
    DWORD d3dFlags = D3DLOCK_NOSYSLOCK | (readOnly ? D3DLOCK_READONLY : 0);
    if (access == Access::Copy) {
        hr = MakeCopy(lockedSurface, desc, !wholeWrite);
        if (FAILED(hr)) return hr;
    } else if (wholeWrite && (desc.Usage & D3DUSAGE_DYNAMIC)) {
        d3dFlags |= DiscardFlag<IDirect3DTexture8>(lockedSurface, IID_IDirect3DTexture8);
    }

    D3DLOCKED_RECT locked = {};
    RECT widened = requested;
    bool wholeLock = !partial;
    // The lambda may run twice, on the surface and then on the copy, so it recomputes `widened`
    // and `wholeLock` each time from `requested`, which it never changes.
    auto lockTarget = [&](IDirect3DSurface8* target) -> HRESULT {
        UINT targetWidth = desc.Width;
        UINT targetHeight = desc.Height;
        // Only the copy's DXT size is rounded; a surface locked directly keeps its own size as the
        // limit.
        if (target == copy && D3DIsDxtFormat(desc.Format)) {
            targetWidth = RoundUp(targetWidth, 4);
            targetHeight = RoundUp(targetHeight, 4);
        }
        if (partial) {
            UINT left = static_cast<UINT>(requested.left), top = static_cast<UINT>(requested.top);
            UINT right = static_cast<UINT>(requested.right);
            UINT bottom = static_cast<UINT>(requested.bottom);
            // The height limit is rounded only for DXT, the one format widened vertically. For
            // example, a 6x6 DXT surface and the rectangle (1, 1)-(6, 6) widen to (0, 0)-(6, 6) on
            // the surface and to (0, 0)-(8, 8) on the copy, and both become whole locks.
            WidenToBlocks(desc.Format, targetWidth,
                          D3DIsDxtFormat(desc.Format) ? targetHeight : desc.Height, &left, &top,
                          &right, &bottom);
            widened = RECT{static_cast<LONG>(left), static_cast<LONG>(top),
                           static_cast<LONG>(right), static_cast<LONG>(bottom)};
            wholeLock = left == 0 && top == 0 && right == targetWidth && bottom == targetHeight;
        }
        return target->LockRect(&locked, wholeLock ? nullptr : &widened, d3dFlags);
    };

    // The direct attempt is muted because a refusal is expected here. Any failure falls back to a
    // copy, and the copy's errors are the ones returned.
    if (access == Access::TryDirect) {
        TxDebugMute(TRUE);
        hr = lockTarget(lockedSurface);
        TxDebugMute(FALSE);
        if (FAILED(hr)) {
            hr = MakeCopy(lockedSurface, desc, !wholeWrite);
            if (FAILED(hr)) return hr;
            hr = lockTarget(copy);
        }
    } else {
        hr = lockTarget(access == Access::Copy ? copy : lockedSurface);
    }
    if (FAILED(hr)) return hr;
    // Set only after a successful lock, so Unlock never unlocks what was not locked.
    locked_ = true;

    // pBits points at the widened region's corner, so the requested region is shifted to be
    // relative to it: (5, 6)-(9, 10) widened to (4, 4)-(12, 12) becomes (1, 2)-(5, 6). After a
    // whole lock, pBits is the surface's origin and the region stays as it was.
    if (!wholeLock) {
        requested.left -= widened.left;
        requested.right -= widened.left;
        requested.top -= widened.top;
        requested.bottom -= widened.top;
    }
    block->data = locked.pBits;
    block->format = desc.Format;
    block->rowPitch = static_cast<UINT>(locked.Pitch);
    block->slicePitch = 0;
    // The bounds are the surface's own size even when a rounded DXT copy is locked, so the padding
    // of such a copy lies outside them.
    block->bounds = D3DBOX{0, 0, desc.Width, desc.Height, 0, 1};
    block->box = D3DBOX{static_cast<UINT>(requested.left),
                        static_cast<UINT>(requested.top),
                        static_cast<UINT>(requested.right),
                        static_cast<UINT>(requested.bottom),
                        0,
                        1};
    block->dither = 1;
    block->colorKey = colorKey;
    block->palette = palette;
    flags = lockFlags;
    // Set last, so a lock that fails after MakeCopy leaves `surface` null and Unlock releases the
    // copy without writing it back.
    surface = lockedSurface;
    return S_OK;
}

HRESULT SurfaceLock::Unlock() {
    // The copy is unlocked before it is copied back below.
    if (locked_) {
        if (copy)
            copy->UnlockRect();
        else if (surface)
            surface->UnlockRect();
        locked_ = false;
    }
    // The whole copy goes back. A DXT copy rounded up to whole blocks holds
    // the same blocks as the surface; a rectangle of the surface's own size
    // would end inside a block of the copy, which no copy accepts.
    if (surface && copy && device && !(flags & TX_LOCK_READONLY))
        device->CopyRects(copy, nullptr, 0, surface, nullptr);
    if (copy) copy->Release();
    if (device) device->Release();
    copy = nullptr;
    device = nullptr;
    // `surface` is borrowed, so it is cleared without a release.
    surface = nullptr;
    flags = 0;
    return S_OK;
}

HRESULT VolumeLock::Lock(PixelBlock* block, IDirect3DVolume8* lockedVolume,
                         const PALETTEENTRY* palette, const D3DBOX* box, D3DCOLOR colorKey,
                         DWORD lockFlags) {
    Unlock();
    if (!block || !lockedVolume)
        return txplatform::FailWith(D3DERR_INVALIDCALL, "no volume to lock");
    D3DVOLUME_DESC desc;
    HRESULT hr = lockedVolume->GetDesc(&desc);
    if (FAILED(hr)) return hr;

    // The coordinates are unsigned, so no negative check is needed; the check rejects boxes that
    // are out of order or that reach past the volume in any of the three dimensions.
    const D3DBOX whole = {0, 0, desc.Width, desc.Height, 0, desc.Depth};
    D3DBOX requested = whole;
    bool partial = false;
    if (box) {
        if (box->Right > desc.Width || box->Left > box->Right || box->Bottom > desc.Height ||
            box->Top > box->Bottom || box->Back > desc.Depth || box->Front > box->Back)
            return txplatform::FailWith(D3DERR_INVALIDCALL,
                                        "the box (%u, %u, %u)-(%u, %u, %u) is not within the "
                                        "%ux%ux%u volume",
                                        box->Left, box->Top, box->Front, box->Right, box->Bottom,
                                        box->Back, desc.Width, desc.Height, desc.Depth);
        requested = *box;
        partial = !(box->Left == 0 && box->Top == 0 && box->Right == desc.Width &&
                    box->Bottom == desc.Height && box->Front == 0 && box->Back == desc.Depth);
    }
    const bool readOnly = (lockFlags & TX_LOCK_READONLY) != 0;
    const bool wholeWrite = !partial && !readOnly;
    if (desc.Pool == D3DPOOL_DEFAULT && !(desc.Usage & D3DUSAGE_DYNAMIC))
        return txplatform::FailWith(D3DERR_INVALIDCALL,
                                    "a default-pool volume that is not dynamic cannot be locked");

    DWORD d3dFlags = D3DLOCK_NOSYSLOCK | (readOnly ? D3DLOCK_READONLY : 0);
    // As for surfaces, the discard flag is added only for a whole write of a dynamic volume that
    // is the single level of a volume texture.
    if (wholeWrite && (desc.Usage & D3DUSAGE_DYNAMIC))
        d3dFlags |= DiscardFlag<IDirect3DVolumeTexture8>(lockedVolume, IID_IDirect3DVolumeTexture8);

    D3DBOX widened = requested;
    bool wholeLock = !partial;
    // Widening touches only Left, Top, Right and Bottom, since DXT blocks lie within a slice;
    // Front and Back stay as requested.
    if (partial) {
        WidenToBlocks(desc.Format, desc.Width, desc.Height, &widened.Left, &widened.Top,
                      &widened.Right, &widened.Bottom);
        wholeLock = widened.Left == 0 && widened.Top == 0 && widened.Right == desc.Width &&
                    widened.Bottom == desc.Height && widened.Front == 0 &&
                    widened.Back == desc.Depth;
    }
    D3DLOCKED_BOX locked = {};
    hr = lockedVolume->LockBox(&locked, wholeLock ? nullptr : &widened, d3dFlags);
    if (FAILED(hr)) return hr;

    // Front is shifted as well, because pBits points at the first locked slice.
    if (!wholeLock) {
        requested.Left -= widened.Left;
        requested.Right -= widened.Left;
        requested.Top -= widened.Top;
        requested.Bottom -= widened.Top;
        requested.Front -= widened.Front;
        requested.Back -= widened.Front;
    }
    block->data = locked.pBits;
    block->format = desc.Format;
    block->rowPitch = static_cast<UINT>(locked.RowPitch);
    block->slicePitch = static_cast<UINT>(locked.SlicePitch);
    block->bounds = whole;
    block->box = requested;
    block->dither = 1;
    block->colorKey = colorKey;
    block->palette = palette;
    volume = lockedVolume;
    return S_OK;
}

// `volume` is set only after a successful LockBox, so a failed or absent lock is never unlocked.
HRESULT VolumeLock::Unlock() {
    if (volume) volume->UnlockBox();
    volume = nullptr;
    return S_OK;
}

} // namespace txlib
