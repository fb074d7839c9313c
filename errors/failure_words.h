// The words of the last failure on this thread: why a call failed, named by
// its cause, for TxGetLastErrorString. The result codes stay what they are;
// the words are told beside them.
//
// Whoever knows the cause records it, in one line, where it returns the code:
//
//     return txplatform::FailWith(E_NOTIMPL, "BMP: 16-bit masks 0x%X/0x%X/0x%X/0x%X match "
//                                            "no format", red, green, blue, alpha);
//
// Callers that only pass a failure on leave the words alone, or put what
// they know in front (the file name) with PrefixFailure. The public
// operations clear the words when they start. Recording is cheap and takes
// no lock: the words belong to the thread.
#pragma once

#include <cstdarg>

#include "tx/win32_types.h"

namespace txplatform {

// Records the words (printf-style; cut at 1023 bytes) and returns `result`.
HRESULT FailWith(HRESULT result, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The same for the arguments of a caller's own printf-style function.
HRESULT FailWithList(HRESULT result, const char* format, va_list args)
    __attribute__((format(printf, 2, 0)));

// Forgets the words.
void ClearFailure();

// The words recorded since the last clear; "" when none.
const char* FailureWords();
bool HasFailureWords();

// Puts "<prefix>: " in front of the recorded words; records "<prefix>" alone
// when there were none.
void PrefixFailure(const char* prefix);

// The name and meaning of a result code, as TxGetErrorString tells them.
const char* ResultWords(HRESULT result);

// Words for a Win32 error code of the system services ("No such file or
// directory" for ERROR_FILE_NOT_FOUND); "error <code>" for others.
const char* SystemErrorWords(DWORD error);

} // namespace txplatform
