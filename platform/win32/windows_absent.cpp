// The window layer of a libtx built without windows (TX_WITH_WINDOWS=OFF, no
// SDL2): no window can be made, so devices are windowless, and every window
// call fails as it does for a window that does not exist, with words that
// say why.
#include <algorithm>

#include "platform/win32/failure_words.h"
#include "platform/win32/screen_capture.h"
#include "platform/win32/win32_system.h"
#include "platform/win32/win32_ui.h"
#include "platform/win32/window_host.h"

namespace txwin32 {

namespace {

constexpr const char* kNoWindows = "this libtx is built without windows (TX_WITH_WINDOWS=OFF)";

// Fails a call that needs the window layer.
template <class Result>
Result Unavailable(const char* call, Result result) {
    SetLastError(ERROR_NOT_SUPPORTED);
    txplatform::FailWith(E_NOTIMPL, "%s: %s", call, kNoWindows);
    return result;
}

} // namespace

ATOM RegisterClassExA(const WNDCLASSEXA*) {
    return Unavailable("RegisterClassExA", ATOM(0));
}
BOOL UnregisterClassA(LPCSTR, HINSTANCE) {
    return FALSE;
}
HWND CreateWindowExA(DWORD, LPCSTR, LPCSTR, DWORD, int, int, int, int, HWND, HMENU, HINSTANCE,
                     LPVOID) {
    return Unavailable("CreateWindowExA", HWND(nullptr));
}
BOOL DestroyWindow(HWND) {
    return FALSE;
}
BOOL IsWindow(HWND) {
    return FALSE;
}
HWND GetDesktopWindow() {
    return nullptr;
}
BOOL ShowWindow(HWND, int) {
    return FALSE;
}
BOOL UpdateWindow(HWND) {
    return FALSE;
}
BOOL PeekMessageA(MSG*, HWND, UINT, UINT, UINT) {
    return FALSE;
}
// As for a queue that cannot be read: -1.
BOOL GetMessageA(MSG*, HWND, UINT, UINT) {
    return Unavailable("GetMessageA", BOOL(-1));
}
BOOL TranslateMessage(const MSG*) {
    return FALSE;
}
LRESULT DispatchMessageA(const MSG*) {
    return 0;
}
LRESULT DefWindowProcA(HWND, UINT, WPARAM, LPARAM) {
    return 0;
}
LRESULT SendMessageA(HWND, UINT, WPARAM, LPARAM) {
    return 0;
}
BOOL PostMessageA(HWND, UINT, WPARAM, LPARAM) {
    return FALSE;
}
void PostQuitMessage(int) {}
BOOL SetWindowTextA(HWND, LPCSTR) {
    return FALSE;
}
int GetWindowTextA(HWND, LPSTR text, int maxCount) {
    if (text && maxCount > 0) text[0] = '\0';
    return 0;
}
BOOL SetWindowPos(HWND, HWND, int, int, int, int, UINT) {
    return FALSE;
}
BOOL GetClientRect(HWND, RECT*) {
    return FALSE;
}
BOOL GetWindowRect(HWND, RECT*) {
    return FALSE;
}

} // namespace txwin32

namespace txplatform {

bool WindowsAvailable() {
    return false;
}
bool ShowWindowImage(HWND, const uint32_t*, int, int, size_t) {
    return false;
}
bool ReadWindowImage(HWND, std::vector<uint32_t>*, int*, int*) {
    return false;
}
bool WindowClientOrigin(HWND, POINT*) {
    return false;
}
bool EnterFullScreen(HWND) {
    return false;
}
bool LeaveFullScreen(HWND) {
    return false;
}
bool IsFullScreen(HWND) {
    return false;
}
bool HasRealDisplay() {
    return false;
}
bool DisplaySize(int*, int*) {
    return false;
}
const char* WindowSystemFailure() {
    return "";
}
// The screen is the black desktop alone.
void ComposeScreen(uint32_t* pixels, int width, int height, size_t rowPitchBytes) {
    if (!pixels || width <= 0 || height <= 0) return;
    auto* base = reinterpret_cast<unsigned char*>(pixels);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(base + static_cast<size_t>(y) * rowPitchBytes);
        std::fill(row, row + width, 0xFF000000u);
    }
}
uint32_t SdlWindowId(HWND) {
    return 0;
}
bool ReadX11Screen(uint32_t*, int, int, size_t) {
    return false;
}

} // namespace txplatform
