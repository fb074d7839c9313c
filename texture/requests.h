// The request records of the texture operations. Each operation has one
// internal core that takes its record (with boxes, never rectangles): the
// public functions check their arguments and forward to it, and the library's
// own callers (creation, filtering, saving, txconv) fill a record in and
// call the core, never a public function.
#pragma once

#include "texture/level_lock.h"
#include "tx/texture.h"

namespace txlib {

// The filter of a load or a creation asked for with TX_DEFAULT.
constexpr DWORD kDefaultFilter = TX_FILTER_TRIANGLE | TX_FILTER_DITHER;

inline DWORD FilterOrDefault(DWORD filter) {
    return filter == TX_DEFAULT ? kDefaultFilter : filter;
}

// What a device can create for a wished size, level count and format
// (TxCheckResourceRequirements): adjusts what it is given.
HRESULT CheckRequirements(DWORD usage, IDirect3DDevice8* device, UINT* width, UINT* height,
                          UINT* depth, UINT* mipLevels, D3DFORMAT* format, D3DPOOL pool,
                          D3DRESOURCETYPE resourceType);

// Creation from an image: what the caller wishes; TX_DEFAULT and
// D3DFMT_UNKNOWN leave the choice to the image and the device
// (texture/texture_create.h).
struct ResourceRequest {
    UINT width = TX_DEFAULT;
    UINT height = TX_DEFAULT;
    UINT depth = TX_DEFAULT;
    UINT mipLevels = TX_DEFAULT;
    DWORD usage = 0;
    D3DFORMAT format = D3DFMT_UNKNOWN;
    D3DPOOL pool = D3DPOOL_MANAGED;
    DWORD filter = TX_DEFAULT;
    DWORD mipFilter = TX_DEFAULT;
    D3DCOLOR colorKey = 0;
    PALETTEENTRY* palette = nullptr; // receives the palette when given
    D3DRESOURCETYPE resourceType = static_cast<D3DRESOURCETYPE>(TX_DEFAULT);
};

// Loading: a box of a level (null: all of it) filled from pixels, converted
// and resampled by the blit engine.
struct LoadRequest {
    Level dest;
    const PALETTEENTRY* destPalette = nullptr;
    const D3DBOX* destBox = nullptr;
    DWORD filter = TX_DEFAULT;
    D3DCOLOR colorKey = 0; // of the source pixels
};

// Pixels in memory: `box` is both the region read and where it lies from
// `data`.
struct SourcePixels {
    const void* data = nullptr;
    D3DFORMAT format = D3DFMT_UNKNOWN;
    UINT rowPitch = 0;
    UINT slicePitch = 0;
    D3DBOX box = {};
    const PALETTEENTRY* palette = nullptr;
};

HRESULT LoadFromMemory(const LoadRequest& request, const SourcePixels& source);

// From a box of another level (null: all of it). Surfaces of one format,
// with nothing to change the pixels on the way, are copied by the device.
HRESULT LoadFromLevel(const LoadRequest& request, Level source,
                      const PALETTEENTRY* sourcePalette, const D3DBOX* sourceBox);

// Filtering: the levels below `sourceLevel` of every face made again from
// it. TX_DEFAULT: level 0, and the filter by the size of level 0.
struct FilterRequest {
    IDirect3DBaseTexture8* texture = nullptr;
    const PALETTEENTRY* palette = nullptr;
    UINT sourceLevel = TX_DEFAULT;
    DWORD filter = TX_DEFAULT;
};

HRESULT FilterLevels(const FilterRequest& request);

// Saving: an image file written from a level or a whole texture, which are
// only read.
struct SaveRequest {
    const void* file = nullptr; // narrow, or UTF-16 when `isWide` is set
    BOOL isWide = FALSE;
    TxImageFileFormat format = TX_IFF_BMP;
    const PALETTEENTRY* palette = nullptr;
    // The format of the file's pixels; D3DFMT_UNKNOWN: the closest one the
    // file holds.
    D3DFORMAT storedFormat = D3DFMT_UNKNOWN;
};

// A box of a surface (null: all of it).
HRESULT SaveLevel(const SaveRequest& request, IDirect3DSurface8* surface, const D3DBOX* box);
HRESULT SaveTexture(const SaveRequest& request, IDirect3DBaseTexture8* texture);

} // namespace txlib
