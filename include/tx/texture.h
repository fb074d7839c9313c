// The public texture operations of libtx: loading surfaces and volumes,
// creating textures from image files, filtering mipmap levels and saving
// surfaces and textures.
//
// Every operation returns an HRESULT and forgets the words of the calls
// before it when it starts; on failure TxGetLastErrorString() names the
// cause. D3DERR_INVALIDCALL stands for bad arguments throughout;
// E_OUTOFMEMORY for memory that cannot be had; a runtime call's own code
// (a lock, a creation) is passed on as it is.
#pragma once

#include "filter_word.h"
#include "image_info.h"
#include "direct3d8.h"
#include "format_table.h"
// TX_DEFAULT, TXERR_INVALIDDATA and the image file format codes.
#include "tx_codes.h"

// ---------------------------------------------------------------------------
// Threads
// ---------------------------------------------------------------------------
// How many threads one call may use for a large image, for the whole
// process: 1 (the default) keeps every call on the caller's thread. Above 1,
// DXT compression and the triangle filter split large images into parts
// (whole block rows, bands of rows) that run on threads made and joined
// inside the call; the bytes are those of one thread whatever the count.
// D3DERR_INVALIDCALL for 0 or more than 64. Set it while no call of the
// library is running.
TX_API HRESULT TxSetWorkerCount(UINT count);
TX_API UINT TxGetWorkerCount();

// ---------------------------------------------------------------------------
// Loading surfaces and volumes
// ---------------------------------------------------------------------------
// Fills `destRect` of `destSurface` (null: the whole surface) from the pixels
// of `srcRect` in caller memory, which has format `srcFormat` and rows
// `srcPitch` bytes apart (for DXT formats a row of 4x4 blocks). Converts
// between any two formats with a codec, resamples with `filter` (a filter
// word; TX_DEFAULT is TX_FILTER_TRIANGLE | TX_FILTER_DITHER) when the sizes
// differ, and turns pixels equal to `colorKey` into transparent black (0: no
// key). The palettes (256 entries) serve P8 and A8P8 on either side.
// D3DERR_INVALIDCALL: no surface, memory or source rectangle, an inverted or
// negative source rectangle, a bad filter word; E_FAIL: a format without a
// codec.
TX_API HRESULT TxLoadSurfaceFromMemory(IDirect3DSurface8* destSurface,
                                       const PALETTEENTRY* destPalette, const RECT* destRect,
                                       LPCVOID srcMemory, D3DFORMAT srcFormat, UINT srcPitch,
                                       const PALETTEENTRY* srcPalette, const RECT* srcRect,
                                       DWORD filter, D3DCOLOR colorKey);

// TxLoadSurfaceFromMemory for a box of a volume: slices `srcSlicePitch` bytes
// apart; the filter also resamples the depth.
TX_API HRESULT TxLoadVolumeFromMemory(IDirect3DVolume8* destVolume, const PALETTEENTRY* destPalette,
                                      const D3DBOX* destBox, LPCVOID srcMemory, D3DFORMAT srcFormat,
                                      UINT srcRowPitch, UINT srcSlicePitch,
                                      const PALETTEENTRY* srcPalette, const D3DBOX* srcBox,
                                      DWORD filter, D3DCOLOR colorKey);

// TxLoadSurfaceFromMemory with another surface as the source (`srcRect`
// null: all of it). The surfaces may be the same one, with overlapping
// rectangles: the pixels read are those before the load. Equal sizes without
// a key or box filter are copied by the device.
TX_API HRESULT TxLoadSurfaceFromSurface(IDirect3DSurface8* destSurface,
                                        const PALETTEENTRY* destPalette, const RECT* destRect,
                                        IDirect3DSurface8* srcSurface,
                                        const PALETTEENTRY* srcPalette, const RECT* srcRect,
                                        DWORD filter, D3DCOLOR colorKey);

// TxLoadVolumeFromMemory with another volume as the source (`srcBox` null:
// all of it). A default-pool volume that is not dynamic cannot be locked
// (D3DERR_INVALIDCALL).
TX_API HRESULT TxLoadVolumeFromVolume(IDirect3DVolume8* destVolume, const PALETTEENTRY* destPalette,
                                      const D3DBOX* destBox, IDirect3DVolume8* srcVolume,
                                      const PALETTEENTRY* srcPalette, const D3DBOX* srcBox,
                                      DWORD filter, D3DCOLOR colorKey);

// ---------------------------------------------------------------------------
// Texture creation from image files
// ---------------------------------------------------------------------------
// What `device` can create for a request, adjusted in place: the closest
// format the device accepts for the usage and type (the scratch pool asks no
// device and keeps the format, D3DFMT_UNKNOWN becoming A8R8G8B8), the sizes (TX_DEFAULT or 0 for
// both: 256 x 256; one given: both) within the device's limits and power-of-two rules, DXT sizes to
// multiples of 4, and the level count (0 or TX_DEFAULT: the full chain). Any pointer may be null.
// `resourceType` is a texture, cube texture or volume texture. D3DERR_INVALIDCALL: no device, an
// unknown usage bit, pool or type; D3DERR_NOTAVAILABLE: no format of the device fits.
TX_API HRESULT TxCheckResourceRequirements(DWORD usage, IDirect3DDevice8* device, UINT* width,
                                           UINT* height, UINT* depth, UINT* mipLevels,
                                           D3DFORMAT* format, D3DPOOL pool,
                                           D3DRESOURCETYPE resourceType);

// TxCreateTextureFromFileEx with every default: the file's size and format,
// a full mipmap chain, the managed pool, no colour key.
TX_API HRESULT TxCreateTextureFromFile(IDirect3DDevice8* device, LPCSTR srcFile,
                                       IDirect3DTexture8** texture);

// A texture from an image file (BMP, DIB, PPM, DDS, JPEG, PNG or TGA,
// recognised by its content whatever its name). `width`, `height`:
// 0 or TX_DEFAULT for the image's; `mipLevels`: 0 or TX_DEFAULT for the full
// chain; `format`: D3DFMT_UNKNOWN for the image's (given an alpha channel
// when there is a colour key); `filter` resamples the image to the texture's
// size (TX_DEFAULT: triangle with dithering), `mipFilter` makes the further
// levels (TX_DEFAULT: box); `colorKey` (0: none) becomes transparent black.
// The texture then follows TxCheckResourceRequirements. `srcInfo`, when
// given, receives the file's description; `palette` (256 entries), when
// given, the texture's palette, which keeps P8 textures P8 (without it they
// become X8R8G8B8 or A8R8G8B8). A DDS file brings its own levels. `*texture`
// receives the texture, or null on failure.
// D3DERR_INVALIDCALL: no device, name or result pointer, an unknown usage
// bit or pool; TXERR_INVALIDDATA: the file cannot be opened or no reader accepts
// it (the words say which); D3DERR_NOTAVAILABLE: no format fits.
TX_API HRESULT TxCreateTextureFromFileEx(IDirect3DDevice8* device, LPCSTR srcFile, UINT width,
                                         UINT height, UINT mipLevels, DWORD usage, D3DFORMAT format,
                                         D3DPOOL pool, DWORD filter, DWORD mipFilter,
                                         D3DCOLOR colorKey, ImageInfo* srcInfo,
                                         PALETTEENTRY* palette, IDirect3DTexture8** texture);

// TxCreateTextureFromFileEx for a file's bytes in memory (`srcDataSize`
// bytes; nothing beyond them is read). No data, or 0 bytes, is
// D3DERR_INVALIDCALL.
TX_API HRESULT TxCreateTextureFromFileInMemoryEx(
    IDirect3DDevice8* device, LPCVOID srcData, UINT srcDataSize, UINT width, UINT height,
    UINT mipLevels, DWORD usage, D3DFORMAT format, D3DPOOL pool, DWORD filter, DWORD mipFilter,
    D3DCOLOR colorKey, ImageInfo* srcInfo, PALETTEENTRY* palette, IDirect3DTexture8** texture);

// ---------------------------------------------------------------------------
// Mipmap filtering
// ---------------------------------------------------------------------------
// Remakes the levels below `srcLevel` (TX_DEFAULT: 0) of a texture, cube
// texture (every face) or volume texture with `filter` (TX_DEFAULT: box when
// every side of level 0 is a power of two, else triangle with dithering).
// The last level has none below it and succeeds. On failure the levels made
// so far stay. D3DERR_INVALIDCALL: no texture, a resource that is no
// texture, `srcLevel` at or beyond the level count, a bad filter word.
TX_API HRESULT TxFilterTexture(IDirect3DBaseTexture8* texture, const PALETTEENTRY* palette,
                               UINT srcLevel, DWORD filter);

// ---------------------------------------------------------------------------
// Saving surfaces and textures
// ---------------------------------------------------------------------------
// Writes `srcRect` of a surface (null: all of it) as TX_IFF_BMP, TX_IFF_DIB
// or TX_IFF_DDS, in the closest format the file holds (DDS keeps the
// surface's format). The surface never changes. D3DERR_INVALIDCALL: no name
// or surface, an unknown format code, a rectangle outside the surface or
// without pixels; TXERR_INVALIDDATA: a format without a writer, or the file
// cannot be created (a folder, a missing folder, no permission); E_FAIL: a
// failed write.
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
                                   IDirect3DBaseTexture8* srcTexture,
                                   const PALETTEENTRY* srcPalette);

// As TxSaveTextureToFile, with the file's pixels in `storedFormat`, one of
// the formats the file holds (D3DFMT_UNKNOWN: the closest one, as
// TxSaveTextureToFile). This is how DDS files of TXFMT_BC4 and TXFMT_BC5,
// which no device creates, are written: from a texture of any format,
// compressed at the thread's compression level (BC4 stores red, BC5 red and
// green). D3DERR_INVALIDCALL: a format the file does not hold; E_NOTIMPL: a
// format the library reads but does not write (BC6H, BC7, RXGB), named in
// TxGetLastErrorString.
TX_API HRESULT TxSaveTextureToFileInFormat(LPCSTR destFile, TxImageFileFormat destFormat,
                                           IDirect3DBaseTexture8* srcTexture,
                                           const PALETTEENTRY* srcPalette, D3DFORMAT storedFormat);

// ---------------------------------------------------------------------------
// Compression quality
// ---------------------------------------------------------------------------
// How DXT1 to DXT5 pixels are compressed wherever this thread stores them
// (loading, texture creation, filtering, mipmap levels). TX_COMPRESSION_LEGACY,
// the default, is the original encoder, byte for byte. FAST, HIGH and MAX
// search further and give lower error at more time; they fit each block to
// the palette as current hardware decodes it and give the same bytes on
// every processor. docs/api.md has the figures.
typedef enum TxCompressionLevel {
    TX_COMPRESSION_LEGACY = 0,
    TX_COMPRESSION_FAST = 1,
    TX_COMPRESSION_HIGH = 2,
    TX_COMPRESSION_MAX = 3,
} TxCompressionLevel;

// `channelWeights` multiply the squared error of red, green and blue that
// the levels above LEGACY minimise: 1, 1, 1 by default (plain RGB error);
// for example 0.299, 0.587, 0.114 for an error closer to perceived
// brightness. Each must be above 0 and at most 1000. `flags` is 0 or
// TX_COMPRESSION_DXT1_BLACK: DXT1 blocks without transparent pixels may
// store dark pixels as the three-colour mode's black, which every decoder
// gives alpha 0, so only for pictures whose alpha nobody reads. LEGACY
// ignores weights and flags.
typedef struct TxCompressionOptions {
    TxCompressionLevel level;
    float channelWeights[3];
    DWORD flags;
} TxCompressionOptions;

#define TX_COMPRESSION_DXT1_BLACK 0x1u

// Sets the calling thread's compression options; null restores the defaults
// (LEGACY, weights 1, 1, 1, no flags). Other threads keep theirs; a new
// thread starts with the defaults. Taken when a conversion starts, so a
// change does not reach one already running. D3DERR_INVALIDCALL: an unknown
// level, a weight that is not a number in (0, 1000], an unknown flag; the
// options stay as they were.
TX_API HRESULT TxSetCompressionOptions(const TxCompressionOptions* options);
// The calling thread's compression options. D3DERR_INVALIDCALL: null.
TX_API HRESULT TxGetCompressionOptions(TxCompressionOptions* options);
