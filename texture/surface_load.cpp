// Filling surfaces and volumes from memory or from other surfaces and
// volumes: lock both sides, describe them as pixel blocks, and let the blit
// engine convert and resample.
#include <cstring>

#include "blit/blitter.h"
#include "format/pixel_format.h"
#include "texture/surface_lock.h"
#include "tx/texture.h"
#include "errors/failure_words.h"

namespace txlib {

namespace {

DWORD FilterOrDefault(DWORD filter) {
    return filter == TX_DEFAULT ? (TX_FILTER_TRIANGLE | TX_FILTER_DITHER) : filter;
}

// Coordinates a box may have: those a RECT can hold.
constexpr UINT kMaxCoordinate = 0x7FFFFFFF;

// A source names the pixels from its top-left (front) corner to its
// bottom-right (back) one. An inverted rectangle or box names none, and a
// negative coordinate would be taken as one of 2^32 - 1 or more, so that the
// filters would size and read rows of billions of pixels: both are refused
// before anything is locked. A null one (the whole source) is valid.
bool IsValidSourceRect(const RECT* rect) {
    return !rect || (rect->left >= 0 && rect->top >= 0 && rect->left <= rect->right &&
                     rect->top <= rect->bottom);
}

bool IsValidSourceBox(const D3DBOX* box) {
    return !box || (box->Left <= box->Right && box->Top <= box->Bottom && box->Front <= box->Back &&
                    box->Right <= kMaxCoordinate && box->Bottom <= kMaxCoordinate &&
                    box->Back <= kMaxCoordinate);
}

// Whether a raw copy can stand for the conversion: the same palette on both
// sides, by pointer or by contents.
bool PalettesAgree(const PALETTEENTRY* a, const PALETTEENTRY* b) {
    if (a == b) return true;
    return a && b && std::memcmp(a, b, 256 * sizeof(PALETTEENTRY)) == 0;
}

HRESULT WholeRect(IDirect3DSurface8* surface, RECT* rect) {
    D3DSURFACE_DESC desc;
    const HRESULT hr = surface->GetDesc(&desc);
    if (FAILED(hr)) return hr;
    *rect = RECT{0, 0, static_cast<LONG>(desc.Width), static_cast<LONG>(desc.Height)};
    return S_OK;
}

// Copies equal-sized rectangles without conversion through the device.
// Returns false whenever the runtime declines (different formats, for one);
// the caller then converts through the blit engine.
bool TryDirectCopy(IDirect3DSurface8* dest, const RECT* destRect, IDirect3DSurface8* source,
                   const RECT* sourceRect) {
    RECT from, to;
    if (sourceRect) {
        from = *sourceRect;
    } else if (FAILED(WholeRect(source, &from))) {
        return false;
    }
    if (destRect) {
        to = *destRect;
    } else if (FAILED(WholeRect(dest, &to))) {
        return false;
    }
    if (int64_t(from.right) - from.left != int64_t(to.right) - to.left ||
        int64_t(from.bottom) - from.top != int64_t(to.bottom) - to.top)
        return false;

    IDirect3DDevice8* device = nullptr;
    if (FAILED(source->GetDevice(&device))) return false;
    const POINT at = {to.left, to.top};
    TxDebugMute(TRUE);
    const HRESULT hr = device->CopyRects(source, &from, 1, dest, &at);
    TxDebugMute(FALSE);
    device->Release();
    return SUCCEEDED(hr);
}

// Describes caller memory as the source block (the box gives both the extent
// and where the pixels lie from `memory`) and blits it into the locked
// destination.
HRESULT BlitFromMemory(PixelBlock& dest, LPCVOID memory, D3DFORMAT format, UINT rowPitch,
                       UINT slicePitch, const D3DBOX& box, const PALETTEENTRY* palette,
                       D3DCOLOR colorKey, DWORD filter) {
    PixelBlock source = {};
    source.data = const_cast<void*>(memory); // only read
    source.format = format;
    source.rowPitch = rowPitch;
    source.slicePitch = slicePitch;
    source.bounds = box;
    source.box = box;
    source.colorKey = colorKey;
    source.palette = palette;

    Blitter blitter;
    const HRESULT hr = blitter.Execute(dest, source, filter);
    return FAILED(hr) ? hr : S_OK;
}

} // namespace

} // namespace txlib

using namespace txlib;

HRESULT TxLoadSurfaceFromMemory(IDirect3DSurface8* destSurface, const PALETTEENTRY* destPalette,
                                const RECT* destRect, LPCVOID srcMemory, D3DFORMAT srcFormat,
                                UINT srcPitch, const PALETTEENTRY* srcPalette, const RECT* srcRect,
                                DWORD filter, D3DCOLOR colorKey) {
    txplatform::ClearFailure();
    if (!destSurface || !srcMemory || !srcRect || !IsValidSourceRect(srcRect))
        return txplatform::FailWith(D3DERR_INVALIDCALL, "TxLoadSurfaceFromMemory: %s",
                  !destSurface ? "no destination surface"
                  : !srcMemory ? "no source memory"
                  : !srcRect   ? "no source rectangle"
                               : "the source rectangle is inverted or negative");
    filter = FilterOrDefault(filter);

    SurfaceLock destLock;
    PixelBlock dest = {};
    const HRESULT hr = destLock.Lock(&dest, destSurface, destPalette, destRect, 0, 0);
    if (FAILED(hr)) return hr;

    const D3DBOX box = {static_cast<UINT>(srcRect->left),
                        static_cast<UINT>(srcRect->top),
                        static_cast<UINT>(srcRect->right),
                        static_cast<UINT>(srcRect->bottom),
                        0,
                        1};
    return BlitFromMemory(dest, srcMemory, srcFormat, srcPitch, 0, box, srcPalette, colorKey,
                          filter);
}

HRESULT TxLoadVolumeFromMemory(IDirect3DVolume8* destVolume, const PALETTEENTRY* destPalette,
                               const D3DBOX* destBox, LPCVOID srcMemory, D3DFORMAT srcFormat,
                               UINT srcRowPitch, UINT srcSlicePitch, const PALETTEENTRY* srcPalette,
                               const D3DBOX* srcBox, DWORD filter, D3DCOLOR colorKey) {
    txplatform::ClearFailure();
    if (!destVolume || !srcMemory || !srcBox || !IsValidSourceBox(srcBox))
        return txplatform::FailWith(D3DERR_INVALIDCALL, "TxLoadVolumeFromMemory: %s",
                  !destVolume ? "no destination volume"
                  : !srcMemory ? "no source memory"
                  : !srcBox    ? "no source box"
                               : "the source box is inverted or out of range");
    filter = FilterOrDefault(filter);

    VolumeLock destLock;
    PixelBlock dest = {};
    const HRESULT hr = destLock.Lock(&dest, destVolume, destPalette, destBox, 0, 0);
    if (FAILED(hr)) return hr;

    return BlitFromMemory(dest, srcMemory, srcFormat, srcRowPitch, srcSlicePitch, *srcBox,
                          srcPalette, colorKey, filter);
}

HRESULT TxLoadSurfaceFromSurface(IDirect3DSurface8* destSurface, const PALETTEENTRY* destPalette,
                                 const RECT* destRect, IDirect3DSurface8* srcSurface,
                                 const PALETTEENTRY* srcPalette, const RECT* srcRect, DWORD filter,
                                 D3DCOLOR colorKey) {
    txplatform::ClearFailure();
    if (!destSurface || !srcSurface || !IsValidSourceRect(srcRect))
        return txplatform::FailWith(D3DERR_INVALIDCALL, "TxLoadSurfaceFromSurface: %s",
                  !destSurface  ? "no destination surface"
                  : !srcSurface ? "no source surface"
                                : "the source rectangle is inverted or negative");

    // A raw copy gives the same pixels as the blit engine when nothing would
    // change them on the way: no box filtering, no colour key, one palette.
    // A surface is never copied onto itself this way, where the rectangles
    // may overlap; the blit path reads such a source through a copy.
    if ((filter & TX_FILTER_KIND_MASK) != TX_FILTER_BOX && colorKey == 0 &&
        PalettesAgree(destPalette, srcPalette) && srcSurface != destSurface &&
        TryDirectCopy(destSurface, destRect, srcSurface, srcRect))
        return S_OK;

    SurfaceLock sourceLock;
    PixelBlock source = {};
    const DWORD lockFlags = TX_LOCK_READONLY | (srcSurface == destSurface ? TX_LOCK_USE_COPY : 0u);
    HRESULT hr = sourceLock.Lock(&source, srcSurface, srcPalette, srcRect, 0, lockFlags);
    if (FAILED(hr)) return hr;

    const RECT sourceRect = {static_cast<LONG>(source.box.Left), static_cast<LONG>(source.box.Top),
                             static_cast<LONG>(source.box.Right),
                             static_cast<LONG>(source.box.Bottom)};
    hr = TxLoadSurfaceFromMemory(destSurface, destPalette, destRect, source.data, source.format,
                                 source.rowPitch, srcPalette, &sourceRect, filter, colorKey);
    return FAILED(hr) ? hr : S_OK;
}

HRESULT TxLoadVolumeFromVolume(IDirect3DVolume8* destVolume, const PALETTEENTRY* destPalette,
                               const D3DBOX* destBox, IDirect3DVolume8* srcVolume,
                               const PALETTEENTRY* srcPalette, const D3DBOX* srcBox, DWORD filter,
                               D3DCOLOR colorKey) {
    txplatform::ClearFailure();
    if (!destVolume || !srcVolume || !IsValidSourceBox(srcBox))
        return txplatform::FailWith(D3DERR_INVALIDCALL, "TxLoadVolumeFromVolume: %s",
                  !destVolume  ? "no destination volume"
                  : !srcVolume ? "no source volume"
                               : "the source box is inverted or out of range");

    // Volumes are never copied: a volume loaded from itself is locked twice,
    // which the runtime may refuse.
    VolumeLock sourceLock;
    PixelBlock source = {};
    HRESULT hr =
        sourceLock.Lock(&source, srcVolume, srcPalette, srcBox, 0,
                        TX_LOCK_READONLY | (srcVolume == destVolume ? TX_LOCK_USE_COPY : 0u));
    if (FAILED(hr)) return hr;

    hr = TxLoadVolumeFromMemory(destVolume, destPalette, destBox, source.data, source.format,
                                source.rowPitch, source.slicePitch, srcPalette, &source.box, filter,
                                colorKey);
    return FAILED(hr) ? hr : S_OK;
}
