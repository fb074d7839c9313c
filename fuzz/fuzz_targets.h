// The bodies of the fuzz targets: each takes one input and returns 0, and
// reports what the library got wrong through txfuzz::Fail. The libFuzzer
// programs of fuzz/ call them; so does the crasher replay of the tests.
#pragma once

#include <cstddef>
#include <cstdint>

namespace txfuzz {

// ImageFile::Load on the input, once with the pixels and once without.
int FuzzReaderChain(const uint8_t* data, size_t size);

// TxCreateTextureFromFileInMemoryEx on the input after 12 parameter bytes
// (pool and usage, format, width, height, levels, filter, mip filter,
// colour key, adapter profile); the runtime's live objects are counted
// before and after.
int FuzzTextureCreate(const uint8_t* data, size_t size);

// TxLoadSurfaceFromMemory into a surface of any format, with source format,
// rectangles, pitch, filter, colour key and palettes from the input's first
// bytes and the source pixels from the rest, in a buffer exactly as long as
// the rectangle may be read.
int FuzzSurfaceLoad(const uint8_t* data, size_t size);

// A surface of any format filled from the input, saved as BMP, DIB and DDS
// and read back: the file must load and hold the pixels the save stored.
int FuzzSaveRoundTrip(const uint8_t* data, size_t size);

} // namespace txfuzz
