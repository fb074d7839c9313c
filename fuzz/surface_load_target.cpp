// Surface loading from memory the caller describes, into surfaces of every
// format the runtime makes.
#include <cstdlib>
#include <cstring>
#include <memory>

#include "fuzz_support.h"
#include "fuzz_targets.h"
#include "tx/runtime_control.h"
#include "tx/texture.h"

// The project's internals, used unqualified.
using namespace txlib;
using namespace txwin32;

namespace txfuzz {

namespace {

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};

// The bytes from the source address to the end of the last unit of `rect`
// (which the caller promises to hold): whole rows of units above it, and
// the units of its last row up to its right edge.
UINT64 BytesToRead(const RECT& rect, UINT pitch, const FormatUnits& units) {
    if (rect.right <= rect.left || rect.bottom <= rect.top) return 0;
    const UINT64 lastRow = UINT64(rect.bottom - 1) / units.height;
    return lastRow * pitch + units.RowBytes(UINT64(rect.right));
}

} // namespace

int FuzzSurfaceLoad(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    const D3DFORMAT destFormat = FormatAt(in.U8());
    const D3DFORMAT srcFormat = FormatAt(in.U8());
    const FormatUnits destUnits = UnitsOf(destFormat);
    // Block formats come in whole blocks, pairs in whole pairs.
    const UINT destWidth = FormatUnits::Whole(in.U8() & 63u, destUnits.width);
    const UINT destHeight = FormatUnits::Whole(in.U8() & 63u, destUnits.height);
    const uint8_t flags = in.U8();
    RECT destRect = {in.U8() % 72, in.U8() % 72, in.U8() % 72, in.U8() % 72};
    // The source rectangle lies anywhere in the first 255 pixels; a right or
    // bottom edge before the left or top one is for refusing.
    RECT srcRect;
    srcRect.left = in.U8();
    srcRect.top = in.U8();
    srcRect.right = (flags & 2) ? LONG(in.U8()) : srcRect.left + (in.U8() & 127);
    srcRect.bottom = (flags & 2) ? LONG(in.U8()) : srcRect.top + (in.U8() & 127);
    const uint16_t pitchBits = in.U16();
    const DWORD filter = in.U32();
    const D3DCOLOR colorKey = in.U32();

    const FormatUnits srcUnits = UnitsOf(srcFormat);
    const UINT64 rowBytes = srcUnits.RowBytes(UINT64(srcRect.right > 0 ? srcRect.right : 0));
    // Any pitch at all (rows may overlap), or one past the rectangle's rows.
    const UINT pitch = (flags & 4) ? pitchBits : static_cast<UINT>(rowBytes + (pitchBits & 63));

    PALETTEENTRY destPalette[256];
    PALETTEENTRY srcPalette[256];
    if (flags & 8) PaletteFrom(in, destPalette, 0x80);
    if (flags & 16) PaletteFrom(in, srcPalette, 0x80);

    // The source buffer is exactly as long as the rectangle may be read, so
    // that a read past it is an error under AddressSanitizer.
    const UINT64 bytes = BytesToRead(srcRect, pitch, srcUnits);
    if (bytes > (UINT64(16) << 20)) return 0;
    std::unique_ptr<BYTE, FreeDeleter> source(static_cast<BYTE*>(std::malloc(bytes ? bytes : 1)));
    if (!source) return 0;
    if (in.RestSize() == 0) {
        std::memset(source.get(), 0, bytes);
    } else {
        for (UINT64 i = 0; i < bytes; ++i)
            source.get()[i] = in.Rest()[i % in.RestSize()];
    }

    IDirect3DDevice8* device = DeviceForProfile(0);
    if (!device) return 0;
    const long liveBefore = txplatform::LiveObjectCount();
    {
        IDirect3DSurface8* surface = nullptr;
        if (FAILED(device->CreateImageSurface(destWidth, destHeight, destFormat, &surface)))
            return 0;
        const HRESULT hr = TxLoadSurfaceFromMemory(
            surface, (flags & 8) ? destPalette : nullptr, (flags & 1) ? &destRect : nullptr,
            source.get(), srcFormat, pitch, (flags & 16) ? srcPalette : nullptr, &srcRect, filter,
            colorKey);
        CheckRefusalHasWords("TxLoadSurfaceFromMemory", hr);
        surface->Release();
    }
    CheckLiveObjectsBack(liveBefore, "surface loading");
    return 0;
}

} // namespace txfuzz
