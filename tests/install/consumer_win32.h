// The consumer's own Win32-style functions (consumer_win32.cpp) and what
// they answer, so that the program can tell its definitions from the
// library's.
#pragma once

#include <tx.h>

#include <cstdint>

constexpr uintptr_t kOutsideHandle = 0x0DD1;
constexpr uint32_t kOutsideLastError = 0xC0FFEE;
constexpr int32_t kOutsideRegistryResult = 1234;

extern "C" HANDLE CreateFileA(LPCSTR fileName, DWORD desiredAccess, DWORD shareMode, void* security,
                              DWORD creation, DWORD flags, HANDLE templateFile);
extern "C" DWORD GetLastError();
LONG RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD options, DWORD samDesired, HKEY* result);

// How often the functions above were called.
int OutsideWin32Calls();
