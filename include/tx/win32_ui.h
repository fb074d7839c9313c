// Win32-style windows and message queue over SDL2.
//
// One thread owns the windows and the queue. Typed characters arrive as
// WM_CHAR with the character the keyboard layout produces; closing a window
// sends WM_CLOSE, whose default handling destroys the window (WM_DESTROY).
// Window sizes given to CreateWindowExA and SetWindowPos are client sizes.
#pragma once

#include "win32_types.h"

namespace txwin32 {

// The callback a window class names in lpfnWndProc; its four parameters are the first four fields
// of MSG, and its LRESULT is the type that SendMessageA and DispatchMessageA return.
typedef LRESULT (*WNDPROC)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Passed by pointer to RegisterClassExA, which reports through an ATOM, a 16-bit WORD;
// lpszClassName is the same kind of LPCSTR name that CreateWindowExA and UnregisterClassA take as
// className.
struct WNDCLASSEXA {
    UINT cbSize;
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
    HICON hIconSm;
};

// PeekMessageA and GetMessageA fill it through a pointer, and TranslateMessage and
// DispatchMessageA read it; wParam is unsigned and lParam signed, both pointer sized, so either
// can carry a pointer.
struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};

typedef WORD ATOM;

// Messages
#define WM_NULL 0x0000u
#define WM_CREATE 0x0001u
#define WM_DESTROY 0x0002u
#define WM_MOVE 0x0003u
#define WM_SIZE 0x0005u
#define WM_ACTIVATE 0x0006u
#define WM_SETFOCUS 0x0007u
#define WM_KILLFOCUS 0x0008u
#define WM_PAINT 0x000Fu
#define WM_CLOSE 0x0010u
#define WM_QUIT 0x0012u
#define WM_SHOWWINDOW 0x0018u
#define WM_KEYDOWN 0x0100u
#define WM_KEYUP 0x0101u
#define WM_CHAR 0x0102u
// Every message code defined above lies below this value; the highest of them is WM_CHAR at
// 0x0102.
#define WM_USER 0x0400u

// Class styles
#define CS_VREDRAW 0x0001u
#define CS_HREDRAW 0x0002u
#define CS_OWNDC 0x0020u
#define CS_CLASSDC 0x0040u

// Window styles
#define WS_OVERLAPPED 0x00000000u
#define WS_POPUP 0x80000000u
#define WS_VISIBLE 0x10000000u
#define WS_CAPTION 0x00C00000u
#define WS_SYSMENU 0x00080000u
#define WS_THICKFRAME 0x00040000u
#define WS_MINIMIZEBOX 0x00020000u
#define WS_MAXIMIZEBOX 0x00010000u
// WS_OVERLAPPED is zero, so this is just the caption, system-menu, thick-frame and both box bits,
// which together make 0x00CF0000.
#define WS_OVERLAPPEDWINDOW                                                                        \
    (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)

// 0x80000000 reinterpreted as int is the most negative 32-bit value, -2147483648, so it reads as
// negative if a coordinate or size is tested as a number.
#define CW_USEDEFAULT (static_cast<int>(0x80000000u))

// ShowWindow commands
#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_SHOW 5
#define SW_SHOWDEFAULT 10

// PeekMessage options
#define PM_NOREMOVE 0x0000u
// PM_NOREMOVE is zero, so PM_REMOVE is the only bit these options define for removeMessage.
#define PM_REMOVE 0x0001u

// SetWindowPos flags
#define SWP_NOSIZE 0x0001u
// The SWP_ values are single distinct bits that are ORed together into SetWindowPos's flags.
#define SWP_NOMOVE 0x0002u
#define SWP_NOZORDER 0x0004u
#define SWP_NOACTIVATE 0x0010u
#define SWP_SHOWWINDOW 0x0040u

TX_API ATOM RegisterClassExA(const WNDCLASSEXA* windowClass);
TX_API BOOL UnregisterClassA(LPCSTR className, HINSTANCE instance);
TX_API HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                     LPVOID param);
TX_API BOOL DestroyWindow(HWND window);
TX_API BOOL IsWindow(HWND window);
TX_API HWND GetDesktopWindow();
TX_API BOOL ShowWindow(HWND window, int command);
TX_API BOOL UpdateWindow(HWND window);
TX_API BOOL PeekMessageA(MSG* msg, HWND window, UINT filterMin, UINT filterMax, UINT removeMessage);
TX_API BOOL GetMessageA(MSG* msg, HWND window, UINT filterMin, UINT filterMax);
TX_API BOOL TranslateMessage(const MSG* msg);
TX_API LRESULT DispatchMessageA(const MSG* msg);
TX_API LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
TX_API LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
TX_API BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
TX_API void PostQuitMessage(int exitCode);
TX_API BOOL SetWindowTextA(HWND window, LPCSTR text);
TX_API int GetWindowTextA(HWND window, LPSTR text, int maxCount);
TX_API BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
TX_API BOOL GetClientRect(HWND window, RECT* rect);
TX_API BOOL GetWindowRect(HWND window, RECT* rect);

} // namespace txwin32
