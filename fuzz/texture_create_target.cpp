// Texture creation from a file in memory, with the caller's wishes taken
// from the input's first bytes.
#include "fuzz_support.h"
#include "fuzz_targets.h"
#include "tx/image_info.h"
#include "tx/runtime_control.h"
#include "tx/texture.h"

// The project's internals, used unqualified.
using namespace txlib;
using namespace txwin32;

namespace txfuzz {

namespace {

// A filter word from one byte: the kind in the low three bits (6 and 7 are
// no kind), the three mirror bits and dithering; 0xFF is TX_DEFAULT.
DWORD FilterFrom(uint8_t bits) {
    if (bits == 0xFF) return TX_DEFAULT;
    DWORD filter = bits & 7u;
    filter |= DWORD((bits >> 3) & 7u) << 16;
    if (bits & 0x40) filter |= TX_FILTER_DITHER;
    return filter;
}

// A size from one byte: 0 is TX_DEFAULT (the file's size), 127 is 0, and
// the others up to 126, so that one creation stays in milliseconds.
UINT SizeFrom(uint8_t value) {
    value &= 127;
    if (value == 0) return TX_DEFAULT;
    return value == 127 ? 0 : value;
}

} // namespace

int FuzzTextureCreate(const uint8_t* data, size_t size) {
    LimitImagePixels(UINT64(1) << 14);
    FuzzInput in(data, size);
    const uint8_t poolAndFlags = in.U8();
    const uint8_t formatIndex = in.U8();
    const UINT width = SizeFrom(in.U8());
    const UINT height = SizeFrom(in.U8());
    const uint8_t levelsByte = in.U8();
    const DWORD filter = FilterFrom(in.U8());
    const DWORD mipFilter = FilterFrom(in.U8());
    const D3DCOLOR colorKey = in.U32();
    const uint8_t profile = in.U8();
    if (in.RestSize() > 0xFFFFFFFFu) return 0;

    const auto pool = static_cast<D3DPOOL>(poolAndFlags & 3);
    const DWORD usage = (poolAndFlags & 4) ? D3DUSAGE_DYNAMIC : 0;
    const bool wantInfo = poolAndFlags & 8;
    const bool wantPalette = poolAndFlags & 16;
    // 0 asks for no format of the caller's; the others index the formats.
    const D3DFORMAT format = formatIndex == 0 ? D3DFMT_UNKNOWN : FormatAt(formatIndex - 1u);
    const UINT mipLevels = levelsByte == 0 ? TX_DEFAULT : levelsByte & 15u;

    IDirect3DDevice8* device = DeviceForProfile(profile);
    if (!device) return 0;

    const long liveBefore = txplatform::LiveObjectCount();
    {
        ImageInfo info = {};
        PALETTEENTRY palette[256];
        IDirect3DTexture8* texture = nullptr;
        const HRESULT hr = TxCreateTextureFromFileInMemoryEx(
            device, in.Rest(), static_cast<UINT>(in.RestSize()), width, height, mipLevels, usage,
            format, pool, filter, mipFilter, colorKey, wantInfo ? &info : nullptr,
            wantPalette ? palette : nullptr, &texture);
        CheckRefusalHasWords("TxCreateTextureFromFileInMemoryEx", hr);
        if (SUCCEEDED(hr)) {
            if (!texture) Fail("texture creation succeeded without a texture");
            D3DSURFACE_DESC desc = {};
            if (FAILED(texture->GetLevelDesc(0, &desc)) || desc.Width == 0 || desc.Height == 0)
                Fail("the created texture has no level 0");
            texture->Release();
        } else if (texture) {
            Fail("texture creation failed with 0x%08X but handed out a texture", unsigned(hr));
        }
    }
    CheckLiveObjectsBack(liveBefore, "texture creation");
    return 0;
}

} // namespace txfuzz
