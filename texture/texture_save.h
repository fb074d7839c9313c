// The checks of whole-texture saving, for narrow and UTF-16 file names,
// before the core (SaveTexture, texture/requests.h).
#pragma once

#include "texture/requests.h"

namespace txlib {

// Writes `srcTexture` to the file `destFile`, a narrow name or, when
// `isWide` is set, a UTF-16 one, with its pixels in `storedFormat`
// (D3DFMT_UNKNOWN: the closest format the file holds). The texture is only
// read.
HRESULT SaveTextureToFileCommon(const void* destFile, TxImageFileFormat destFormat,
                                IDirect3DBaseTexture8* srcTexture, const PALETTEENTRY* srcPalette,
                                BOOL isWide, D3DFORMAT storedFormat = D3DFMT_UNKNOWN);

} // namespace txlib
