// Filling surfaces and volumes from memory or from other surfaces and
// volumes: lock both sides, describe them as pixel blocks, and let the blit
// engine convert and resample. One core for surfaces and volumes alike; the
// public functions check their arguments and forward to it.
#include <cstring>

#include "blit/blitter.h"
#include "errors/failure_words.h"
#include "format/debug_mute.h"
#include "format/pixel_format.h"
#include "texture/requests.h"

namespace txlib {

namespace {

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

D3DBOX BoxOfValidRect(const RECT& rect) {
    return D3DBOX{static_cast<UINT>(rect.left),  static_cast<UINT>(rect.top),
                  static_cast<UINT>(rect.right), static_cast<UINT>(rect.bottom),
                  0,                             1};
}

// Whether a raw copy can stand for the conversion: the same palette on both
// sides, by pointer or by contents.
bool PalettesAgree(const PALETTEENTRY* a, const PALETTEENTRY* b) {
    if (a == b) return true;
    return a && b && std::memcmp(a, b, 256 * sizeof(PALETTEENTRY)) == 0;
}

// Copies an equal-sized region of a surface of the same format without
// conversion, through the device. Decided by the formats and sizes first;
// false when they differ, or when the device still declines (regions off its
// block boundaries, for one): the caller then converts through the blit
// engine.
bool TryDirectCopy(IDirect3DSurface8* dest, const D3DBOX* destBox, IDirect3DSurface8* source,
                   const D3DBOX* sourceBox) {
    D3DSURFACE_DESC from, to;
    if (FAILED(source->GetDesc(&from)) || FAILED(dest->GetDesc(&to)) || from.Format != to.Format)
        return false;
    const D3DBOX fromBox = sourceBox ? *sourceBox : D3DBOX{0, 0, from.Width, from.Height, 0, 1};
    const D3DBOX toBox = destBox ? *destBox : D3DBOX{0, 0, to.Width, to.Height, 0, 1};
    if (int64_t(fromBox.Right) - fromBox.Left != int64_t(toBox.Right) - toBox.Left ||
        int64_t(fromBox.Bottom) - fromBox.Top != int64_t(toBox.Bottom) - toBox.Top)
        return false;

    IDirect3DDevice8* device = nullptr;
    if (FAILED(source->GetDevice(&device))) return false;
    const RECT rect = {static_cast<LONG>(fromBox.Left), static_cast<LONG>(fromBox.Top),
                       static_cast<LONG>(fromBox.Right), static_cast<LONG>(fromBox.Bottom)};
    const POINT at = {static_cast<LONG>(toBox.Left), static_cast<LONG>(toBox.Top)};
    DebugMute(TRUE);
    const HRESULT hr = device->CopyRects(source, &rect, 1, dest, &at);
    DebugMute(FALSE);
    device->Release();
    return SUCCEEDED(hr);
}

} // namespace

HRESULT LoadFromMemory(const LoadRequest& request, const SourcePixels& pixels) {
    LevelLock destLock;
    PixelBlock dest = {};
    HRESULT hr =
        destLock.Lock(&dest, request.dest, request.destPalette, request.destBox, 0, 0);
    if (FAILED(hr)) return hr;

    PixelBlock source = {};
    source.data = const_cast<void*>(pixels.data); // only read
    source.format = pixels.format;
    source.rowPitch = pixels.rowPitch;
    source.slicePitch = pixels.slicePitch;
    source.bounds = pixels.box;
    source.box = pixels.box;
    source.colorKey = request.colorKey;
    source.palette = pixels.palette;

    Blitter blitter;
    hr = blitter.Execute(dest, source, FilterOrDefault(request.filter));
    return FAILED(hr) ? hr : S_OK;
}

HRESULT LoadFromLevel(const LoadRequest& request, Level source,
                      const PALETTEENTRY* sourcePalette, const D3DBOX* sourceBox) {
    // A raw copy gives the same pixels as the blit engine when nothing would
    // change them on the way: no box filtering, no colour key, one palette.
    // A surface is never copied onto itself this way, where the regions may
    // overlap; the blit path reads such a source through a copy.
    if (source.surface && request.dest.surface &&
        (request.filter & TX_FILTER_KIND_MASK) != TX_FILTER_BOX && request.colorKey == 0 &&
        PalettesAgree(request.destPalette, sourcePalette) &&
        source.surface != request.dest.surface &&
        TryDirectCopy(request.dest.surface, request.destBox, source.surface, sourceBox))
        return S_OK;

    // A level loaded from itself is read through a copy; volumes are never
    // copied, so a volume loaded from itself is locked twice, which the
    // runtime may refuse.
    const bool itself = source.surface ? source.surface == request.dest.surface
                                       : source.volume == request.dest.volume;
    LevelLock sourceLock;
    PixelBlock locked = {};
    HRESULT hr = sourceLock.Lock(&locked, source, sourcePalette, sourceBox, 0,
                                 TX_LOCK_READONLY | (itself ? TX_LOCK_USE_COPY : 0u));
    if (FAILED(hr)) return hr;

    SourcePixels pixels;
    pixels.data = locked.data;
    pixels.format = locked.format;
    pixels.rowPitch = locked.rowPitch;
    pixels.slicePitch = locked.slicePitch;
    pixels.box = locked.box;
    pixels.palette = sourcePalette;
    hr = LoadFromMemory(request, pixels);
    return FAILED(hr) ? hr : S_OK;
}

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
    D3DBOX destBox;
    const HRESULT hr = BoxOfRect(destSurface, destRect, &destBox);
    if (FAILED(hr)) return hr;

    LoadRequest request;
    request.dest = Level::Of(destSurface);
    request.destPalette = destPalette;
    request.destBox = destRect ? &destBox : nullptr;
    request.filter = filter;
    request.colorKey = colorKey;
    SourcePixels source;
    source.data = srcMemory;
    source.format = srcFormat;
    source.rowPitch = srcPitch;
    source.box = BoxOfValidRect(*srcRect);
    source.palette = srcPalette;
    return LoadFromMemory(request, source);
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
    LoadRequest request;
    request.dest = Level::Of(destVolume);
    request.destPalette = destPalette;
    request.destBox = destBox;
    request.filter = filter;
    request.colorKey = colorKey;
    SourcePixels source;
    source.data = srcMemory;
    source.format = srcFormat;
    source.rowPitch = srcRowPitch;
    source.slicePitch = srcSlicePitch;
    source.box = *srcBox;
    source.palette = srcPalette;
    return LoadFromMemory(request, source);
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
    D3DBOX sourceBox, destBox;
    HRESULT hr = BoxOfRect(srcSurface, srcRect, &sourceBox);
    if (FAILED(hr)) return hr;
    hr = BoxOfRect(destSurface, destRect, &destBox);
    if (FAILED(hr)) return hr;

    LoadRequest request;
    request.dest = Level::Of(destSurface);
    request.destPalette = destPalette;
    request.destBox = destRect ? &destBox : nullptr;
    request.filter = filter;
    request.colorKey = colorKey;
    return LoadFromLevel(request, Level::Of(srcSurface), srcPalette,
                         srcRect ? &sourceBox : nullptr);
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
    LoadRequest request;
    request.dest = Level::Of(destVolume);
    request.destPalette = destPalette;
    request.destBox = destBox;
    request.filter = filter;
    request.colorKey = colorKey;
    return LoadFromLevel(request, Level::Of(srcVolume), srcPalette, srcBox);
}
