// The core of texture creation from image files, for the public functions,
// the library and txconv.
#pragma once

#include "imagefile/image_file.h"
#include "texture/requests.h"

namespace txlib {

// The creation from an image already decoded: a reader's list of faces and
// levels, whose pixels must stay valid for the call. A texture, cube texture
// or volume texture (`request.resourceType`, or TX_DEFAULT for what the
// image describes) with every level filled; it reaches `resource` only on
// success.
HRESULT CreateResourceFromImage(IDirect3DDevice8* device, const ImageFile& image,
                                const ResourceRequest& request, IDirect3DBaseTexture8** resource);

// The same from an image file held in memory; `srcInfo`, when given,
// receives the file's description.
HRESULT CreateResourceFromMemory(IDirect3DDevice8* device, LPCVOID srcData, UINT srcDataSize,
                                 const ResourceRequest& request, ImageInfo* srcInfo,
                                 IDirect3DBaseTexture8** resource);

// The same from a file, which stays open until the texture is filled. A
// failure's words name the file.
HRESULT CreateResourceFromFile(IDirect3DDevice8* device, LPCSTR srcFile,
                               const ResourceRequest& request, ImageInfo* srcInfo,
                               IDirect3DBaseTexture8** resource);

} // namespace txlib
