// What the fuzz targets share: the reading of parameters from the front of
// an input, the report of a broken promise, and the one device per adapter
// profile that the targets keep for the whole run.
//
// The bodies of the targets are ordinary functions (fuzz_targets.h): the
// libFuzzer programs call them for every input, and the crasher replay of
// the normal test builds calls them for every file of tests/data/crashers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tx/direct3d8.h"

// The project's internals, used unqualified.
using namespace txlib;
using namespace txwin32;

namespace txfuzz {

// Hands out the input's bytes from the front: fixed-size parameters first,
// then the rest as data. Past the end it gives zeros, so that every input,
// however short, names a complete set of parameters.
class FuzzInput {
public:
    FuzzInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    uint8_t U8() { return offset_ < size_ ? data_[offset_++] : 0; }
    uint16_t U16() { return static_cast<uint16_t>(U8() | U8() << 8); }
    uint32_t U32() { return static_cast<uint32_t>(U16() | uint32_t(U16()) << 16); }
    // Takes `count` bytes, or fewer at the end; null when none are left.
    const uint8_t* Take(size_t count, size_t* taken);

    const uint8_t* Rest() const { return data_ + offset_; }
    size_t RestSize() const { return size_ - offset_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t offset_ = 0;
};

// Reports a promise the library broke (a crash would be reported by the
// sanitizers already): a refusal without words, objects left alive, pixels
// that do not come back. Under libFuzzer the handler prints and aborts, so
// that the input is kept as a finding; the crasher replay installs one that
// fails the test.
[[noreturn]] void DefaultFailure(const char* what);
using FailureHandler = void (*)(const char* what);
void SetFailureHandler(FailureHandler handler);
void Fail(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A failed call must say why: TxGetLastErrorString is not empty.
void CheckRefusalHasWords(const char* call, HRESULT result);

// Every runtime object that `what` made is given back: the live-object
// count is `before` again.
void CheckLiveObjectsBack(long before, const char* what);

// The windowless device of adapter profile `profileIndex` (taken modulo the
// number of profiles the targets use), created on first use and kept.
// Null when the runtime refuses it.
IDirect3DDevice8* DeviceForProfile(unsigned profileIndex);

// Every pixel format the table knows, then formats it does not know; the
// targets pick their formats from here by index (modulo the count).
D3DFORMAT FormatAt(unsigned index);

// Pixels of a format in memory: the unit is one pixel, or the 4x4 block of
// the DXT formats, or the pair of the YUV formats.
struct FormatUnits {
    UINT width;  // pixels across a unit
    UINT height; // pixels down a unit
    UINT bytes;  // bytes of a unit

    // Bytes of the units that cover `pixels` across.
    UINT64 RowBytes(UINT64 pixels) const { return (pixels + width - 1) / width * bytes; }
    // Rows of units that cover `pixels` down.
    UINT64 Rows(UINT64 pixels) const { return (pixels + height - 1) / height; }
    // A size of whole units from an input byte: (byte / unit + 1) units.
    static UINT Whole(uint8_t byte, UINT unit) { return (byte / unit + 1) * unit; }
};
FormatUnits UnitsOf(D3DFORMAT format);

// A palette of 256 entries from the input; entries the input does not reach
// hold `fill` in every byte.
void PaletteFrom(FuzzInput& in, PALETTEENTRY* palette, uint8_t fill);

// Keeps the decoded-pixel limit at `pixels` for the run, so that an input
// of a few bytes cannot ask for an image that takes seconds to make.
void LimitImagePixels(UINT64 pixels);

} // namespace txfuzz
