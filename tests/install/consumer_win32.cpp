// The consumer's own Win32-style layer: a program that links libtx may
// define CreateFileA, GetLastError and RegOpenKeyExA itself (or link another
// layer that does), in C or in C++, and both its calls and the library's
// reach their own definitions. The library's services live in namespace
// txwin32, so neither the archive nor libtx.so defines these global names.
#include "consumer_win32.h"

namespace {

int outsideCalls = 0;

} // namespace

// As a layer written in C defines them.
extern "C" HANDLE CreateFileA(LPCSTR, DWORD, DWORD, void*, DWORD, DWORD, HANDLE) {
    ++outsideCalls;
    return reinterpret_cast<HANDLE>(kOutsideHandle);
}

extern "C" DWORD GetLastError() {
    ++outsideCalls;
    return kOutsideLastError;
}

// As a layer written in C++ defines it: the library's own declaration has the
// same parameters, in its namespace.
LONG RegOpenKeyExA(HKEY, LPCSTR, DWORD, DWORD, HKEY* result) {
    ++outsideCalls;
    if (result) *result = nullptr;
    return kOutsideRegistryResult;
}

int OutsideWin32Calls() {
    return outsideCalls;
}
