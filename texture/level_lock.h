// Locks of a region of a surface or of a volume, described as a PixelBlock
// and undone on every exit of the operation that holds them. One core locks
// both: a surface is a level one slice deep, and its rectangle a box.
#pragma once

#include "format/pixel_block.h"
#include "tx/direct3d8.h"

// The caller only reads: lock read-only and never write a copy back.
#define TX_LOCK_READONLY 0x00000001u
// Always work on a system-memory copy (surfaces only).
#define TX_LOCK_USE_COPY 0x00010000u

namespace txlib {

// A level of a texture, or a surface or volume of its own: one of the two
// is set.
struct Level {
    IDirect3DSurface8* surface = nullptr;
    IDirect3DVolume8* volume = nullptr;

    static Level Of(IDirect3DSurface8* surface) { return Level{surface, nullptr}; }
    static Level Of(IDirect3DVolume8* volume) { return Level{nullptr, volume}; }
    explicit operator bool() const { return surface || volume; }
};

// The box of a surface's rectangle (a null rectangle leaves `box` alone: the
// whole surface). D3DERR_INVALIDCALL, with the lock's words, for a rectangle
// that is not within the surface, one with a negative corner (which no box
// holds) included.
HRESULT BoxOfRect(IDirect3DSurface8* surface, const RECT* rect, D3DBOX* box);

// Locks a box of a level. Surfaces that cannot be locked (levels of
// default-pool textures, and other default-pool surfaces that the runtime
// refuses to lock) are worked on through a system-memory copy, which is
// filled from the surface unless every pixel will be overwritten, and written
// back at Unlock unless the lock was read-only. Volumes are never copied: a
// default-pool volume that is not dynamic cannot be locked.
class LevelLock {
public:
    LevelLock() = default;
    ~LevelLock() { Unlock(); }
    LevelLock(const LevelLock&) = delete;
    LevelLock& operator=(const LevelLock&) = delete;

    // Locks `box` of `level` (null: the whole level) and describes it in
    // `block`; `block->box` is the requested box relative to `block->data`.
    // Undoes a lock held before. D3DERR_INVALIDCALL for a box outside the
    // level; errors of the runtime unchanged.
    HRESULT Lock(PixelBlock* block, Level level, const PALETTEENTRY* palette, const D3DBOX* box,
                 D3DCOLOR colorKey, DWORD lockFlags);

    // Unlocks, writes a copy back (unless read-only) and gives back every
    // reference. Always S_OK; does nothing when nothing is locked.
    HRESULT Unlock();

    DWORD flags = 0;
    IDirect3DSurface8* surface = nullptr; // borrowed, set while a surface is locked
    IDirect3DVolume8* volume = nullptr;   // borrowed, set while a volume is locked
    IDirect3DSurface8* copy = nullptr;    // owned
    IDirect3DDevice8* device = nullptr;   // owned while `copy` exists

private:
    HRESULT MakeCopy(IDirect3DSurface8* source, UINT width, UINT height, D3DFORMAT format,
                     bool fill);
    bool locked_ = false; // the copy, the surface or the volume is locked
};

// The lock of a surface's rectangle: the rectangle as a box, then the core.
class SurfaceLock : public LevelLock {
public:
    HRESULT Lock(PixelBlock* block, IDirect3DSurface8* lockedSurface, const PALETTEENTRY* palette,
                 const RECT* rect, D3DCOLOR colorKey, DWORD lockFlags);
};

// The lock of a volume's box.
class VolumeLock : public LevelLock {
public:
    HRESULT Lock(PixelBlock* block, IDirect3DVolume8* lockedVolume, const PALETTEENTRY* palette,
                 const D3DBOX* box, D3DCOLOR colorKey, DWORD lockFlags);
};

} // namespace txlib
