// The words of the result codes and of the last failure.
#include <cstdio>

#include "errors/failure_words.h"
#include "tx/tx_codes.h"

namespace txlib {

namespace {

struct CodeWords {
    HRESULT code;
    const char* words;
};

// Every code that the library and its runtime return.
const CodeWords kCodeWords[] = {
    {S_OK, "S_OK: success"},
    {S_FALSE, "S_FALSE: success, with nothing to do"},
    {E_NOTIMPL, "E_NOTIMPL: a variant of the data that is recognised but not supported"},
    {E_NOINTERFACE, "E_NOINTERFACE: the object does not have that interface"},
    {E_POINTER, "E_POINTER: a pointer argument is null"},
    {E_FAIL, "E_FAIL: data not recognised, an unsupported pixel format, or a step that "
             "cannot complete"},
    {E_OUTOFMEMORY, "E_OUTOFMEMORY: not enough memory, or an image beyond the library's limits"},
    {E_INVALIDARG, "E_INVALIDARG: an invalid argument"},
    {TXERR_INVALIDDATA, "TXERR_INVALIDDATA: no reader accepts the image, or a file cannot be "
                        "opened or created"},
    {D3DERR_WRONGTEXTUREFORMAT, "D3DERR_WRONGTEXTUREFORMAT: the texture format cannot be used"},
    {D3DERR_UNSUPPORTEDCOLOROPERATION,
     "D3DERR_UNSUPPORTEDCOLOROPERATION: the colour operation is not supported"},
    {D3DERR_UNSUPPORTEDTEXTUREFILTER,
     "D3DERR_UNSUPPORTEDTEXTUREFILTER: the texture filter is not supported"},
    {D3DERR_TOOMANYOPERATIONS, "D3DERR_TOOMANYOPERATIONS: too many texture operations"},
    {D3DERR_CONFLICTINGRENDERSTATE,
     "D3DERR_CONFLICTINGRENDERSTATE: render states that cannot be used together"},
    {D3DERR_DRIVERINTERNALERROR, "D3DERR_DRIVERINTERNALERROR: an internal error of the runtime"},
    {D3DERR_NOTFOUND, "D3DERR_NOTFOUND: the item was not found"},
    {D3DERR_MOREDATA, "D3DERR_MOREDATA: more data than the buffer holds"},
    {D3DERR_DEVICELOST, "D3DERR_DEVICELOST: the device is lost"},
    {D3DERR_DEVICENOTRESET, "D3DERR_DEVICENOTRESET: the device is lost and can be reset"},
    {D3DERR_NOTAVAILABLE, "D3DERR_NOTAVAILABLE: the device offers no acceptable format or "
                          "feature"},
    {D3DERR_OUTOFVIDEOMEMORY, "D3DERR_OUTOFVIDEOMEMORY: not enough memory for a default-pool "
                              "resource"},
    {D3DERR_INVALIDDEVICE, "D3DERR_INVALIDDEVICE: the device type is not valid"},
    {D3DERR_INVALIDCALL, "D3DERR_INVALIDCALL: an argument is missing, out of range or "
                         "inconsistent"},
};

} // namespace

} // namespace txlib

using namespace txlib;

// Looks the code up in kCodeWords in table order and returns that entry's string literal. A code
// with no entry is formatted into a per-thread buffer instead: 0x1234 gives "unknown result
// 0x00001234", and a negative HRESULT prints its full 32-bit two's-complement value. The 48 bytes
// hold the 17-byte lead, 8 hex digits and the terminator. That pointer stays valid only until the
// same thread asks for another unknown code, which overwrites the buffer.
const char* txplatform::ResultWords(HRESULT result) {
    for (const CodeWords& entry : kCodeWords)
        if (entry.code == result) return entry.words;
    // thread_local keeps threads from overwriting each other's text, but one thread reuses the
    // buffer on every unknown code.
    thread_local char unknown[48];
    std::snprintf(unknown, sizeof unknown, "unknown result 0x%08X",
                  static_cast<unsigned>(result));
    return unknown;
}

// Public entry point: it returns exactly what ResultWords gives, with the same lifetime rules.
const char* TxGetErrorString(HRESULT result) {
    return txplatform::ResultWords(result);
}

// Returns the words that this thread recorded with FailWith, FailWithList or PrefixFailure, or ""
// when none were recorded since the last ClearFailure. The pointer goes stale once this thread
// records, prefixes or clears again.
const char* TxGetLastErrorString() {
    return txplatform::FailureWords();
}
