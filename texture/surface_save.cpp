// Saving a rectangle of a surface: the locked pixels are described as an
// image without copying them, and the save dispatch converts and writes.
#include "texture/surface_save.h"

#include "errors/failure_words.h"
#include "imagefile/image_file.h"

namespace txlib {

HRESULT SaveSurfaceToFileCommon(const void* destFile, TxImageFileFormat destFormat,
                                IDirect3DSurface8* srcSurface, const PALETTEENTRY* srcPalette,
                                const RECT* srcRect, BOOL isWide) {
    txplatform::ClearFailure();
    if (!destFile || !srcSurface)
        return txplatform::FailWith(D3DERR_INVALIDCALL, "%s", !destFile ? "no file name" : "no source surface");
    // A rectangle without pixels has nothing to save: the file would be a
    // bitmap of width or height 0, which no reader takes.
    if (srcRect && (srcRect->right <= srcRect->left || srcRect->bottom <= srcRect->top))
        return txplatform::FailWith(D3DERR_INVALIDCALL, "the rectangle (%d, %d)-(%d, %d) holds no pixels",
                  static_cast<int>(srcRect->left), static_cast<int>(srcRect->top),
                  static_cast<int>(srcRect->right), static_cast<int>(srcRect->bottom));

    SaveRequest request;
    request.file = destFile;
    request.isWide = isWide;
    request.format = destFormat;
    request.palette = srcPalette;
    D3DBOX box;
    const HRESULT hr = BoxOfRect(srcSurface, srcRect, &box);
    if (FAILED(hr)) return hr;
    return SaveLevel(request, srcSurface, srcRect ? &box : nullptr);
}

HRESULT SaveLevel(const SaveRequest& request, IDirect3DSurface8* surface, const D3DBOX* box) {
    // Read-only: a default-pool level is read through a copy that is never
    // written back, and the saving converts into buffers of its own.
    LevelLock lock;
    PixelBlock block = {};
    HRESULT hr = lock.Lock(&block, Level::Of(surface), request.palette, box, 0, TX_LOCK_READONLY);
    if (FAILED(hr)) return hr;

    // Declared after the lock, so released before the unlock.
    ImageFile image;
    hr = image.InitFromBlock(block);
    if (FAILED(hr)) return hr;
    hr = image.Save(request.file, request.format, request.isWide);
    return FAILED(hr) ? hr : S_OK;
}

} // namespace txlib

using namespace txlib;

HRESULT TxSaveSurfaceToFile(LPCSTR destFile, TxImageFileFormat destFormat,
                            IDirect3DSurface8* srcSurface, const PALETTEENTRY* srcPalette,
                            const RECT* srcRect) {
    return SaveSurfaceToFileCommon(destFile, destFormat, srcSurface, srcPalette, srcRect, FALSE);
}
