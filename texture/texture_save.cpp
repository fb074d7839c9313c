// Saving a whole texture: every level of every face is locked for reading
// and described, without copying, as one image list, which the save dispatch
// converts and writes.
#include "texture/texture_save.h"

#include <memory>
#include <new>
#include <vector>

#include "errors/failure_words.h"
#include "imagefile/image_file.h"
#include "texture/com_ref.h"

namespace txlib {

namespace {

// A level held locked for reading while the list borrows its pixels. The
// lock is undone before the reference goes.
struct LockedLevel {
    ComRef<IDirect3DSurface8> surface;
    ComRef<IDirect3DVolume8> volume;
    LevelLock lock;
};

// The locks and the image list that borrows their pixels; the list is
// declared last, so that it goes before the locks.
class TextureImage {
public:
    explicit TextureImage(IDirect3DBaseTexture8* texture) : texture_(texture) {}

    // Describes `levels` levels of every face (one face unless `allFaces` and
    // the texture is a cube texture); with `firstSlice`, only the front slice
    // of a volume's levels.
    HRESULT Describe(UINT levels, bool allFaces, bool firstSlice, const PALETTEENTRY* palette) {
        const D3DRESOURCETYPE type = texture_->GetType();
        const UINT faces = type == D3DRTYPE_CUBETEXTURE && allFaces ? 6 : 1;
        ImageFile* face = &root;
        for (UINT f = 0; f < faces; ++f) {
            if (f > 0) {
                face->nextFace.reset(new (std::nothrow) ImageFile);
                if (!face->nextFace) return E_OUTOFMEMORY;
                face = face->nextFace.get();
            }
            ImageFile* image = face;
            for (UINT level = 0; level < levels; ++level) {
                if (level > 0) {
                    image->nextLevel.reset(new (std::nothrow) ImageFile);
                    if (!image->nextLevel) return E_OUTOFMEMORY;
                    image = image->nextLevel.get();
                }
                PixelBlock block = {};
                const HRESULT hr = LockLevel(type, f, level, firstSlice, palette, &block);
                if (FAILED(hr)) return hr;
                image->InitFromBlock(block);
                image->resourceType = type;
            }
        }
        return S_OK;
    }

private:
    HRESULT LockLevel(D3DRESOURCETYPE type, UINT face, UINT level, bool firstSlice,
                      const PALETTEENTRY* palette, PixelBlock* block) {
        auto held = std::unique_ptr<LockedLevel>(new (std::nothrow) LockedLevel);
        if (!held) return E_OUTOFMEMORY;
        HRESULT hr;
        if (type == D3DRTYPE_VOLUMETEXTURE)
            hr = static_cast<IDirect3DVolumeTexture8*>(texture_)->GetVolumeLevel(
                level, held->volume.Receive());
        else if (type == D3DRTYPE_CUBETEXTURE)
            hr = static_cast<IDirect3DCubeTexture8*>(texture_)->GetCubeMapSurface(
                static_cast<D3DCUBEMAP_FACES>(face), level, held->surface.Receive());
        else
            hr = static_cast<IDirect3DTexture8*>(texture_)->GetSurfaceLevel(
                level, held->surface.Receive());
        if (FAILED(hr)) return hr;
        // Of a volume, the front slice alone when asked.
        D3DBOX front = {};
        if (held->volume && firstSlice) {
            D3DVOLUME_DESC desc;
            hr = held->volume->GetDesc(&desc);
            if (FAILED(hr)) return hr;
            front = {0, 0, desc.Width, desc.Height, 0, 1};
        }
        hr = held->lock.Lock(block, Level{held->surface.get(), held->volume.get()}, palette,
                             held->volume && firstSlice ? &front : nullptr, 0, TX_LOCK_READONLY);
        if (FAILED(hr)) return hr;
        levels_.push_back(std::move(held));
        return S_OK;
    }

    IDirect3DBaseTexture8* texture_;
    std::vector<std::unique_ptr<LockedLevel>> levels_;

public:
    ImageFile root;
};

} // namespace

HRESULT SaveTextureToFileCommon(const void* destFile, TxImageFileFormat destFormat,
                                IDirect3DBaseTexture8* srcTexture, const PALETTEENTRY* srcPalette,
                                BOOL isWide, D3DFORMAT storedFormat) {
    txplatform::ClearFailure();
    if (!destFile || !srcTexture)
        return txplatform::FailWith(D3DERR_INVALIDCALL, "%s",
                                    !destFile ? "no file name" : "no source texture");
    const D3DRESOURCETYPE type = srcTexture->GetType();
    if (type != D3DRTYPE_TEXTURE && type != D3DRTYPE_CUBETEXTURE && type != D3DRTYPE_VOLUMETEXTURE)
        return txplatform::FailWith(D3DERR_INVALIDCALL, "resource type %u is no kind of texture",
                                    static_cast<unsigned>(type));

    SaveRequest request;
    request.file = destFile;
    request.isWide = isWide;
    request.format = destFormat;
    request.palette = srcPalette;
    request.storedFormat = storedFormat;
    return SaveTexture(request, srcTexture);
}

HRESULT SaveTexture(const SaveRequest& request, IDirect3DBaseTexture8* texture) {
    // A bitmap holds one picture: level 0, of a cube texture its first face,
    // of a volume texture its front slice. DDS holds everything; other codes
    // are refused by the save dispatch before anything is locked.
    const bool everything = request.format == TX_IFF_DDS;
    const bool oneImage = request.format == TX_IFF_BMP || request.format == TX_IFF_DIB;
    TextureImage image(texture);
    if (everything || oneImage) {
        const HRESULT hr = image.Describe(everything ? texture->GetLevelCount() : 1, everything,
                                          !everything, request.palette);
        if (FAILED(hr)) return hr;
    }
    const HRESULT hr =
        image.root.Save(request.file, request.format, request.isWide, request.storedFormat);
    return FAILED(hr) ? hr : S_OK;
}

} // namespace txlib

using namespace txlib;

HRESULT TxSaveTextureToFile(LPCSTR destFile, TxImageFileFormat destFormat,
                            IDirect3DBaseTexture8* srcTexture, const PALETTEENTRY* srcPalette) {
    return SaveTextureToFileCommon(destFile, destFormat, srcTexture, srcPalette, FALSE,
                                   D3DFMT_UNKNOWN);
}

HRESULT TxSaveTextureToFileInFormat(LPCSTR destFile, TxImageFileFormat destFormat,
                                    IDirect3DBaseTexture8* srcTexture,
                                    const PALETTEENTRY* srcPalette, D3DFORMAT storedFormat) {
    return SaveTextureToFileCommon(destFile, destFormat, srcTexture, srcPalette, FALSE,
                                   storedFormat);
}
