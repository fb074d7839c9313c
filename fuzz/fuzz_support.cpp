// What the fuzz targets share (fuzz_support.h).
#include "fuzz_support.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "format/pixel_format.h"
#include "platform/block_layout.h"
#include "platform/runtime/format_layout.h"
#include "support/test_device.h"
#include "tx/image_info.h"
#include "tx/runtime_control.h"
#include "tx/texture.h"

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

// Formats outside the table, after its own: an index buffer format, a
// FourCC nobody knows and the value 0.
const D3DFORMAT kOutsideFormats[] = {
    D3DFMT_INDEX16,
    static_cast<D3DFORMAT>(0x44434241),
    D3DFMT_UNKNOWN,
};
constexpr size_t kOutsideCount = sizeof(kOutsideFormats) / sizeof(kOutsideFormats[0]);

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
    size_t tableCount = 0;
    const FormatInfo* rows = FormatTableRows(&tableCount);
    const size_t at = index % (tableCount + kOutsideCount);
    return at < tableCount ? static_cast<D3DFORMAT>(rows[at].format)
                           : kOutsideFormats[at - tableCount];
}

FormatUnits UnitsOf(D3DFORMAT format) {
    if (const txruntime::FormatLayout* layout = txruntime::FindFormatLayout(format))
        return {layout->blockWidth, layout->blockHeight, layout->blockBytes};
    // The library's block formats (BC4 to BC7), which no device creates.
    if (const UINT blockBytes = txplatform::BlockBytesOf(format)) return {4, 4, blockBytes};
    // The readers' wide formats and formats outside the table: whole pixels.
    const UINT bits = TxGetFormatInfo(format)->bitsPerPixel;
    return {1, 1, bits >= 8 ? bits / 8 : 1};
}

void PaletteFrom(FuzzInput& in, PALETTEENTRY* palette, uint8_t fill) {
    std::memset(palette, fill, 256 * sizeof(PALETTEENTRY));
    size_t taken = 0;
    if (const uint8_t* bytes = in.Take(256 * sizeof(PALETTEENTRY), &taken))
        std::memcpy(palette, bytes, taken);
}

void LimitImagePixels(UINT64 pixels) {
    if (TxGetMaxImagePixels() != pixels) TxSetMaxImagePixels(pixels);
}

} // namespace txfuzz
