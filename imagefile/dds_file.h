// DirectDraw surface files: what the reader decides about a file, for the
// callers that want to know why a file is refused.
#pragma once

#include "tx/d3d8_types.h"

namespace txlib {

// Parses and checks a DDS file as ReadDds does, without building
// anything: S_OK when ReadDds accepts it; otherwise the code ReadDds answers
// (E_FAIL for data it does not recognise or that ends too early, E_NOTIMPL
// for a recognised variant it does not read, E_OUTOFMEMORY for an image
// beyond the pixel limit) and, in `reason` when given, a sentence saying why.
// A file with the DDS signature also leaves its words for
// TxGetLastErrorString, with the detail ("DDS: FourCC 'ATI2' is not read").
HRESULT CheckDdsFile(const BYTE* data, UINT64 size, const char** reason);

} // namespace txlib
