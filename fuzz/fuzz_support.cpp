// What the fuzz targets share (fuzz_support.h).
#include "fuzz_support.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "imagefile/image_info.h"
#include "platform/runtime/runtime_control.h"
#include "support/test_device.h"
#include "texture/texture.h"

// The project's internals, used unqualified.
using namespace txlib;
using namespace txwin32;

namespace txfuzz {

namespace {

FailureHandler gFailureHandler = DefaultFailure;

// Profiles that change what texture creation decides: sizes, levels and the
// formats offered.
const char* const kProfiles[] = {
    "default",         "pow2-only", "nonpow2-conditional", "square-only", "small-textures",
    "pow2-odd-limits", "no-dxt",    "no-mipmaps",
};
constexpr unsigned kProfileCount = sizeof(kProfiles) / sizeof(kProfiles[0]);

// Every format of the table, then formats outside it: an index buffer
// format, a FourCC nobody knows and the value 0.
const D3DFORMAT kFormats[] = {
    D3DFMT_R8G8B8,
    D3DFMT_A8R8G8B8,
    D3DFMT_X8R8G8B8,
    D3DFMT_R5G6B5,
    D3DFMT_X1R5G5B5,
    D3DFMT_A8P8,
    D3DFMT_P8,
    D3DFMT_A1R5G5B5,
    D3DFMT_A4R4G4B4,
    D3DFMT_R3G3B2,
    D3DFMT_A8,
    D3DFMT_A8R3G3B2,
    D3DFMT_X4R4G4B4,
    D3DFMT_A2B10G10R10,
    D3DFMT_G16R16,
    D3DFMT_L8,
    D3DFMT_A8L8,
    D3DFMT_A4L4,
    D3DFMT_V8U8,
    D3DFMT_L6V5U5,
    D3DFMT_X8L8V8U8,
    D3DFMT_Q8W8V8U8,
    D3DFMT_V16U16,
    D3DFMT_W11V11U10,
    D3DFMT_A2W10V10U10,
    D3DFMT_UYVY,
    D3DFMT_YUY2,
    D3DFMT_DXT1,
    D3DFMT_DXT2,
    D3DFMT_DXT3,
    D3DFMT_DXT4,
    D3DFMT_DXT5,
    D3DFMT_D16_LOCKABLE,
    D3DFMT_D32,
    D3DFMT_D15S1,
    D3DFMT_D24S8,
    D3DFMT_D16,
    D3DFMT_D24X8,
    D3DFMT_D24X4S4,
    TXFMT_L16,
    TXFMT_A16L16,
    TXFMT_R16G16B16,
    TXFMT_A16R16G16B16,
    // Outside the table.
    D3DFMT_INDEX16,
    static_cast<D3DFORMAT>(0x44434241),
    D3DFMT_UNKNOWN,
};
constexpr unsigned kFormatCount = sizeof(kFormats) / sizeof(kFormats[0]);
constexpr unsigned kUnknownFormats = 3;

} // namespace

const uint8_t* FuzzInput::Take(size_t count, size_t* taken) {
    const size_t left = size_ - offset_;
    *taken = count < left ? count : left;
    if (*taken == 0) return nullptr;
    const uint8_t* start = data_ + offset_;
    offset_ += *taken;
    return start;
}

void DefaultFailure(const char* what) {
    std::fprintf(stderr, "libtx fuzz finding: %s\n", what);
    std::abort();
}

void SetFailureHandler(FailureHandler handler) {
    gFailureHandler = handler ? handler : DefaultFailure;
}

void Fail(const char* format, ...) {
    char what[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(what, sizeof(what), format, args);
    va_end(args);
    gFailureHandler(what);
}

void CheckRefusalHasWords(const char* call, HRESULT result) {
    if (SUCCEEDED(result)) return;
    const char* words = TxGetLastErrorString();
    if (!words || !*words)
        Fail("%s failed with 0x%08X (%s) and no words", call, static_cast<unsigned>(result),
             TxGetErrorString(result));
}

void CheckLiveObjectsBack(long before, const char* what) {
    const long after = txplatform::LiveObjectCount();
    if (after != before) Fail("%s left %ld runtime objects alive", what, after - before);
}

IDirect3DDevice8* DeviceForProfile(unsigned profileIndex) {
    static IDirect3DDevice8* devices[kProfileCount] = {};
    static bool tried[kProfileCount] = {};
    const unsigned index = profileIndex % kProfileCount;
    if (!tried[index]) {
        tried[index] = true;
        // The device keeps its Direct3D object alive; both live for the run.
        if (FAILED(txtest::CreateTestDevice(kProfiles[index], 16, &devices[index])))
            devices[index] = nullptr;
    }
    return devices[index];
}

D3DFORMAT FormatAt(unsigned index) {
    return kFormats[index % kFormatCount];
}

unsigned KnownFormatCount() {
    return kFormatCount - kUnknownFormats;
}

FormatUnits UnitsOf(D3DFORMAT format) {
    switch (format) {
    case D3DFMT_DXT1:
        return {4, 4, 8};
    case D3DFMT_DXT2:
    case D3DFMT_DXT3:
    case D3DFMT_DXT4:
    case D3DFMT_DXT5:
        return {4, 4, 16};
    case D3DFMT_UYVY:
    case D3DFMT_YUY2:
        return {2, 1, 4};
    default: {
        const UINT bits = TxGetFormatInfo(format)->bitsPerPixel;
        return {1, 1, bits >= 8 ? bits / 8 : 1};
    }
    }
}

void LimitImagePixels(UINT64 pixels) {
    if (TxGetMaxImagePixels() != pixels) TxSetMaxImagePixels(pixels);
}

} // namespace txfuzz
