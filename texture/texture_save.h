// The checks of whole-texture saving, for narrow and UTF-16 file names,
// before the core (SaveTexture, texture/requests.h).
#pragma once

#include "texture/requests.h"

namespace txlib {

// Writes `srcTexture` to the file `destFile`, a narrow name or, when
// `isWide` is set, a UTF-16 one. The texture is only read.
HRESULT SaveTextureToFileCommon(const void* destFile, TxImageFileFormat destFormat,
                                IDirect3DBaseTexture8* srcTexture, const PALETTEENTRY* srcPalette,
                                BOOL isWide);

} // namespace txlib
