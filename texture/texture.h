// The public texture operations of libtx: loading surfaces and volumes,
// creating textures from image files, filtering mipmap levels and saving
// surfaces and textures.
#pragma once

#include "blit/filter_word.h"
#include "imagefile/image_info.h"
#include "platform/direct3d8.h"
#include "texture/format_table.h"
// TX_DEFAULT, TXERR_INVALIDDATA and the image file format codes.
#include "texture/tx_codes.h"

// ---------------------------------------------------------------------------
// Loading surfaces and volumes
// ---------------------------------------------------------------------------
TX_API HRESULT TxLoadSurfaceFromMemory(IDirect3DSurface8* destSurface, const PALETTEENTRY* destPalette,
                                const RECT* destRect, LPCVOID srcMemory, D3DFORMAT srcFormat,
                                UINT srcPitch, const PALETTEENTRY* srcPalette, const RECT* srcRect,
                                DWORD filter, D3DCOLOR colorKey);

TX_API HRESULT TxLoadVolumeFromMemory(IDirect3DVolume8* destVolume, const PALETTEENTRY* destPalette,
                               const D3DBOX* destBox, LPCVOID srcMemory, D3DFORMAT srcFormat,
                               UINT srcRowPitch, UINT srcSlicePitch, const PALETTEENTRY* srcPalette,
                               const D3DBOX* srcBox, DWORD filter, D3DCOLOR colorKey);

TX_API HRESULT TxLoadSurfaceFromSurface(IDirect3DSurface8* destSurface, const PALETTEENTRY* destPalette,
                                 const RECT* destRect, IDirect3DSurface8* srcSurface,
                                 const PALETTEENTRY* srcPalette, const RECT* srcRect, DWORD filter,
                                 D3DCOLOR colorKey);

TX_API HRESULT TxLoadVolumeFromVolume(IDirect3DVolume8* destVolume, const PALETTEENTRY* destPalette,
                               const D3DBOX* destBox, IDirect3DVolume8* srcVolume,
                               const PALETTEENTRY* srcPalette, const D3DBOX* srcBox, DWORD filter,
                               D3DCOLOR colorKey);

// ---------------------------------------------------------------------------
// Texture creation from image files
// ---------------------------------------------------------------------------
TX_API HRESULT TxCheckResourceRequirements(DWORD usage, IDirect3DDevice8* device, UINT* width,
                                    UINT* height, UINT* depth, UINT* mipLevels, D3DFORMAT* format,
                                    D3DPOOL pool, D3DRESOURCETYPE resourceType);

TX_API HRESULT TxCreateTextureFromFile(IDirect3DDevice8* device, LPCSTR srcFile,
                                IDirect3DTexture8** texture);

TX_API HRESULT TxCreateTextureFromFileEx(IDirect3DDevice8* device, LPCSTR srcFile, UINT width, UINT height,
                                  UINT mipLevels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                  DWORD filter, DWORD mipFilter, D3DCOLOR colorKey,
                                  ImageInfo* srcInfo, PALETTEENTRY* palette,
                                  IDirect3DTexture8** texture);

TX_API HRESULT TxCreateTextureFromFileInMemoryEx(IDirect3DDevice8* device, LPCVOID srcData,
                                          UINT srcDataSize, UINT width, UINT height, UINT mipLevels,
                                          DWORD usage, D3DFORMAT format, D3DPOOL pool, DWORD filter,
                                          DWORD mipFilter, D3DCOLOR colorKey, ImageInfo* srcInfo,
                                          PALETTEENTRY* palette, IDirect3DTexture8** texture);

// ---------------------------------------------------------------------------
// Mipmap filtering
// ---------------------------------------------------------------------------
TX_API HRESULT TxFilterTexture(IDirect3DBaseTexture8* texture, const PALETTEENTRY* palette, UINT srcLevel,
                        DWORD filter);

// ---------------------------------------------------------------------------
// Saving surfaces and textures
// ---------------------------------------------------------------------------
TX_API HRESULT TxSaveSurfaceToFile(LPCSTR destFile, TxImageFileFormat destFormat,
                            IDirect3DSurface8* srcSurface, const PALETTEENTRY* srcPalette,
                            const RECT* srcRect);

// Writes a texture, cube texture or volume texture. As DDS the file holds
// every level, every face and every slice, and loads back to the same
// levels, faces and pixels. As BMP or DIB it holds level 0 alone (of a cube
// texture the first face, of a volume texture the front slice). The texture
// is only read; default-pool levels are read through copies, but a
// default-pool volume texture that is not dynamic cannot be read
// (D3DERR_INVALIDCALL). Other failures as for TxSaveSurfaceToFile.
TX_API HRESULT TxSaveTextureToFile(LPCSTR destFile, TxImageFileFormat destFormat,
                            IDirect3DBaseTexture8* srcTexture, const PALETTEENTRY* srcPalette);
