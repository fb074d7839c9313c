// Win32-style window classes, windows and message queue over SDL2.
//
// The records in win32_ui_state.h are the truth: a window keeps its size,
// title and picture even where SDL has no display, so programs and tests run
// the same with or without a screen. The on-screen SDL window follows the
// record.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/win32/win32_ui_state.h"

namespace txwin32 {

using txplatform::ui::DesktopHandle;
using txplatform::ui::LookupWindow;
using txplatform::ui::PackWords;
using txplatform::ui::Sdl;
using txplatform::ui::State;
using txplatform::ui::UiState;
using txplatform::ui::Window;
using txplatform::ui::WindowClass;

namespace {

// The size of the class record on the 32-bit platform the interface comes
// from; programs written for it pass this value.
const UINT kLegacyClassRecordSize = 48;

// The modifier keys held, as SDL saw them last; none before SDL is loaded.
SDL_Keymod ModifierKeys() {
    // Before SDL is loaded no modifier is reported, so in that state Ctrl with a letter produces
    // no control character.
    const txplatform::ui::SdlLibrary* sdl = txplatform::ui::LoadedSdl();
    return sdl ? sdl->SDL_GetModState() : KMOD_NONE;
}

// CreateWindowExA uses these defaults when it is given CW_USEDEFAULT.
const int kDefaultX = 64;
const int kDefaultY = 64;
const int kDefaultWidth = 640;
const int kDefaultHeight = 480;

// SetWindowPos checks this flag after SWP_SHOWWINDOW, so a call passing both flags leaves the
// window hidden.
const UINT kSwpHideWindow = 0x0080u;

// Virtual-key codes that TranslateMessage turns into characters itself: SDL
// reports no text for them.
const WPARAM kVkBack = 0x08;
const WPARAM kVkTab = 0x09;
const WPARAM kVkReturn = 0x0D;
const WPARAM kVkEscape = 0x1B;

// What WM_CREATE points at. Its first member is the creation data, as
// programs reading the creation parameter expect.
struct CreationRecord {
    LPVOID param;
    HINSTANCE instance;
    HMENU menu;
    HWND parent;
    // Height comes before width and y before x. CreateWindowExA fills the record in this order
    // from its raw arguments, so a handler sees the values as passed, CW_USEDEFAULT included.
    int cy;
    int cx;
    int y;
    int x;
    LONG style;
    LPCSTR name;
    LPCSTR className;
    DWORD exStyle;
};

bool IsAtom(LPCSTR name) {
    // A value below 0x10000 is a class atom passed in pointer form rather than a string, for
    // example the value RegisterClassExA returned, cast to LPCSTR.
    return reinterpret_cast<uintptr_t>(name) < 0x10000;
}

std::string ClassKey(LPCSTR name) {
    // Class names compare case-insensitively: "MyClass" and "MYCLASS" both become the key
    // "myclass".
    std::string key(name);
    for (char& c : key)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return key;
}

// Finds a class by name or by atom; returns its key or empty.
std::string FindClassKey(LPCSTR name) {
    UiState& state = State();
    if (!name) return {};
    // An atom is found by a linear search over the registered classes.
    if (IsAtom(name)) {
        const ATOM atom = static_cast<ATOM>(reinterpret_cast<uintptr_t>(name));
        for (const auto& entry : state.classes)
            if (entry.second.atom == atom) return entry.first;
        return {};
    }
    std::string key = ClassKey(name);
    // RegisterClassExA refuses empty names, so the empty string returned on a miss can never be a
    // real key.
    return state.classes.count(key) ? key : std::string();
}

// Window titles are single-byte text; SDL wants UTF-8.
std::string Latin1ToUtf8(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        // Each byte of 0x80 or more becomes two bytes. For example 0xE9 gives 0xC0|3 = 0xC3, then
        // 0x80|0x29 = 0xA9.
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

void Raise(Window& window) {
    // The counter only grows, so the window raised most recently has the highest stackOrder.
    window.stackOrder = State().nextStackOrder++;
}

bool FilterAccepts(const MSG& msg, HWND filterWindow, UINT filterMin, UINT filterMax) {
    // A filter of -1 selects only messages that carry no window. A null filter accepts every
    // window.
    if (filterWindow == reinterpret_cast<HWND>(-1)) {
        if (msg.hwnd) return false;
    } else if (filterWindow && msg.hwnd != filterWindow) {
        return false;
    }
    // Both bounds at zero means no range filter. Otherwise the range is inclusive, so min = max =
    // WM_QUIT takes only the quit message.
    if (filterMin == 0 && filterMax == 0) return true;
    return msg.message >= filterMin && msg.message <= filterMax;
}

DWORD MessageTime() {
    using namespace std::chrono;
    // Steady-clock milliseconds are truncated to 32 bits, so message times wrap roughly every 49.7
    // days.
    return static_cast<DWORD>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

MSG MakeMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    MSG msg{};
    msg.hwnd = window;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    msg.time = MessageTime();
    return msg;
}

// Takes the next message that the filter accepts: posted messages first, then
// WM_QUIT, then WM_PAINT for windows that need painting.
bool TakeMessage(MSG* msg, HWND filterWindow, UINT filterMin, UINT filterMax, bool remove) {
    UiState& state = State();
    // The queue is scanned in order. The first message the filter accepts is taken even if it is
    // not at the front; rejected messages keep their places.
    for (auto it = state.queue.begin(); it != state.queue.end(); ++it) {
        if (!FilterAccepts(*it, filterWindow, filterMin, filterMax)) continue;
        *msg = *it;
        // The erased iterator is not used again, because the function returns at once.
        if (remove) state.queue.erase(it);
        return true;
    }
    // Quit is a flag, not a queued message. Several PostQuitMessage calls yield one WM_QUIT
    // carrying the latest code, and it comes only after every accepted posted message.
    if (state.quitPending) {
        MSG quit = MakeMessage(nullptr, WM_QUIT, static_cast<WPARAM>(state.quitCode), 0);
        if (FilterAccepts(quit, filterWindow, filterMin, filterMax)) {
            *msg = quit;
            if (remove) state.quitPending = false;
            return true;
        }
    }
    for (auto& entry : state.windows) {
        Window& window = *entry.second;
        // Hidden windows and windows being destroyed never get WM_PAINT, even while they are
        // marked as needing it.
        if (!window.visible || !window.needsPaint || window.destroying) continue;
        MSG paint = MakeMessage(window.handle, WM_PAINT, 0, 0);
        if (!FilterAccepts(paint, filterWindow, filterMin, filterMax)) continue;
        *msg = paint;
        // There is no BeginPaint here to validate the window, so taking the
        // message validates it; otherwise an unhandled WM_PAINT would starve
        // a loop that draws when the queue is idle.
        if (remove) window.needsPaint = false;
        return true;
    }
    return false;
}

bool FilterWindowValid(HWND filterWindow) {
    return !filterWindow || filterWindow == reinterpret_cast<HWND>(-1) ||
           LookupWindow(filterWindow);
}

} // namespace

} // namespace txwin32

using namespace txwin32;

namespace txplatform {
namespace ui {

void Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // No handle check is made here; PostMessageA validates the handle before calling this.
    State().queue.push_back(MakeMessage(window, message, wParam, lParam));
}

} // namespace ui
} // namespace txplatform

namespace txwin32 {

ATOM RegisterClassExA(const WNDCLASSEXA* windowClass) {
    if (!windowClass) return 0;
    // Both the size of this build's record and the 48-byte legacy size are accepted; any other
    // cbSize fails with 0.
    if (windowClass->cbSize != sizeof(WNDCLASSEXA) && windowClass->cbSize != kLegacyClassRecordSize)
        return 0;
    // The name must be a non-empty string, not an atom, because the lowercased string becomes the
    // map key.
    if (!windowClass->lpfnWndProc || !windowClass->lpszClassName ||
        IsAtom(windowClass->lpszClassName) || !*windowClass->lpszClassName)
        return 0;
    UiState& state = State();
    const std::string key = ClassKey(windowClass->lpszClassName);
    // A name already registered, compared without regard to case, is refused with 0.
    if (state.classes.count(key)) return 0;
    // Zero is also the failure return, so once the counter reads 0 no further class can be
    // registered.
    if (state.nextAtom == 0) return 0; // every atom handed out
    WindowClass record;
    record.name = windowClass->lpszClassName;
    record.proc = windowClass->lpfnWndProc;
    record.style = windowClass->style;
    record.instance = windowClass->hInstance;
    record.atom = state.nextAtom++;
    state.classes[key] = record;
    return record.atom;
}

BOOL UnregisterClassA(LPCSTR className, HINSTANCE instance) {
    UiState& state = State();
    const std::string key = FindClassKey(className);
    if (key.empty()) return FALSE;
    // The instance must match the one given at registration, and liveWindows, which
    // CreateWindowExA raises and DestroyWindow lowers, keeps a class in use from being removed.
    const WindowClass& record = state.classes[key];
    if (record.instance != instance || record.liveWindows > 0) return FALSE;
    state.classes.erase(key);
    return TRUE;
}

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                     LPVOID param) {
    UiState& state = State();
    const std::string key = FindClassKey(className);
    if (key.empty()) return nullptr;
    // A desktop parent is accepted and stored as null, so top-level windows have no parent.
    if (parent && parent != DesktopHandle() && !LookupWindow(parent)) return nullptr;

    auto window = std::make_unique<Window>();
    // Handles step by 4 from a counter that this code only increases, so this code never hands out
    // the same handle value twice.
    window->handle = reinterpret_cast<HWND>(state.nextHandle);
    state.nextHandle += 4;
    window->parent = parent == DesktopHandle() ? nullptr : parent;
    window->classKey = key;
    window->proc = state.classes[key].proc;
    window->style = style;
    window->exStyle = exStyle;
    window->title = windowName ? windowName : "";
    window->x = x == CW_USEDEFAULT ? kDefaultX : x;
    window->y = x == CW_USEDEFAULT ? kDefaultY : y;
    // Negative sizes clamp to 0 in the record, while the SDL window below is given at least 1x1.
    window->clientWidth = width == CW_USEDEFAULT ? kDefaultWidth : std::max(0, width);
    window->clientHeight = width == CW_USEDEFAULT ? kDefaultHeight : std::max(0, height);

    if (txplatform::ui::EnsureVideo()) {
        // The SDL window starts hidden. It appears only when ShowWindow runs, after WM_CREATE,
        // WM_SIZE and WM_MOVE.
        Uint32 flags = SDL_WINDOW_HIDDEN;
        if (style & WS_THICKFRAME) flags |= SDL_WINDOW_RESIZABLE;
        if (!(style & WS_CAPTION)) flags |= SDL_WINDOW_BORDERLESS;
        window->sdl = Sdl().SDL_CreateWindow(Latin1ToUtf8(window->title).c_str(), window->x,
                                             window->y, std::max(1, window->clientWidth),
                                             std::max(1, window->clientHeight), flags);
        // Without an SDL window the record still works; only the screen
        // shows nothing.
    }

    HWND handle = window->handle;
    // The record is raised and stored before WM_CREATE, so the procedure can already look up its
    // own handle and call the other functions on it.
    Raise(*window);
    state.windows[reinterpret_cast<uintptr_t>(handle)] = std::move(window);
    state.classes[key].liveWindows++;

    CreationRecord creation{
        param,      instance,  menu,   parent, height, width, y, x, static_cast<LONG>(style),
        windowName, className, exStyle};
    // A WM_CREATE result of -1 aborts creation: the window is destroyed and null is returned.
    if (SendMessageA(handle, WM_CREATE, 0, reinterpret_cast<LPARAM>(&creation)) == -1) {
        DestroyWindow(handle);
        return nullptr;
    }
    // After every SendMessageA the record is looked up again, because any handler may have
    // destroyed the window.
    Window* created = LookupWindow(handle);
    if (!created) return nullptr; // destroyed by its own WM_CREATE handler
    SendMessageA(handle, WM_SIZE, 0, PackWords(created->clientWidth, created->clientHeight));
    if ((created = LookupWindow(handle)) != nullptr)
        SendMessageA(handle, WM_MOVE, 0, PackWords(created->x, created->y));
    // Showing goes through ShowWindow, so a window created with WS_VISIBLE also receives
    // WM_SHOWWINDOW.
    if (style & WS_VISIBLE) ShowWindow(handle, SW_SHOW);
    return LookupWindow(handle) ? handle : nullptr;
}

BOOL DestroyWindow(HWND handle) {
    UiState& state = State();
    Window* window = LookupWindow(handle);
    if (!window) return FALSE;
    // The destroying flag makes a nested call, for example from a WM_DESTROY handler, return TRUE
    // without running the teardown again.
    if (window->destroying) return TRUE;
    window->destroying = true;
    // Hiding first and clearing visible means TakeMessage produces no WM_PAINT for this window
    // while the handlers run.
    if (window->sdl) Sdl().SDL_HideWindow(window->sdl);
    window->visible = false;

    SendMessageA(handle, WM_DESTROY, 0, 0);

    // Windows owned by this one go with it.
    std::vector<HWND> owned;
    // Handles are gathered first because each nested DestroyWindow erases from state.windows,
    // which would break iteration over it.
    for (auto& entry : state.windows)
        if (entry.second->parent == handle) owned.push_back(entry.second->handle);
    for (HWND child : owned)
        DestroyWindow(child);

    window = LookupWindow(handle);
    if (!window) return TRUE;
    if (window->sdl) Sdl().SDL_DestroyWindow(window->sdl);
    auto cls = state.classes.find(window->classKey);
    if (cls != state.classes.end()) cls->second.liveWindows--;
    // Posted messages still waiting for this handle are dropped, so none is dispatched to a window
    // that is gone.
    state.queue.erase(std::remove_if(state.queue.begin(), state.queue.end(),
                                     [handle](const MSG& msg) { return msg.hwnd == handle; }),
                      state.queue.end());
    state.windows.erase(reinterpret_cast<uintptr_t>(handle));
    return TRUE;
}

BOOL IsWindow(HWND window) {
    // The desktop counts as a window even though it has no record.
    return window == DesktopHandle() || LookupWindow(window) ? TRUE : FALSE;
}

HWND GetDesktopWindow() {
    return DesktopHandle();
}

BOOL ShowWindow(HWND handle, int command) {
    Window* window = LookupWindow(handle);
    if (!window || window->destroying) return FALSE;
    const bool wasVisible = window->visible;
    // Any command other than SW_HIDE shows the window. The return value is the previous
    // visibility, so showing a hidden window returns FALSE.
    const bool show = command != SW_HIDE;
    if (show != wasVisible) {
        // WM_SHOWWINDOW is sent before the state changes. If its handler destroys the window, the
        // previous visibility is returned.
        SendMessageA(handle, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
        window = LookupWindow(handle);
        if (!window) return wasVisible ? TRUE : FALSE;
        window->visible = show;
        if (show) {
            Raise(*window);
            // Becoming visible marks the window as needing paint, so TakeMessage will produce a
            // WM_PAINT for it.
            window->needsPaint = true;
            if (window->sdl) {
                txplatform::ui::SyncSdlGeometry(*window);
                Sdl().SDL_ShowWindow(window->sdl);
            }
            txplatform::ui::RepaintSdlWindow(*window);
        } else if (window->sdl) {
            Sdl().SDL_HideWindow(window->sdl);
        }
    }
    return wasVisible ? TRUE : FALSE;
}

BOOL UpdateWindow(HWND handle) {
    Window* window = LookupWindow(handle);
    if (!window) return FALSE;
    // WM_PAINT is sent directly, bypassing the queue. The flag is cleared first, so a repaint
    // requested during the handler stays pending.
    if (window->visible && window->needsPaint) {
        window->needsPaint = false;
        SendMessageA(handle, WM_PAINT, 0, 0);
    }
    return TRUE;
}

BOOL PeekMessageA(MSG* msg, HWND window, UINT filterMin, UINT filterMax, UINT removeMessage) {
    if (!msg || !FilterWindowValid(window)) return FALSE;
    // SDL events are pumped before the queue is examined, on every attempt.
    txplatform::ui::PumpSdlEvents();
    return TakeMessage(msg, window, filterMin, filterMax, (removeMessage & PM_REMOVE) != 0) ? TRUE
                                                                                            : FALSE;
}

BOOL GetMessageA(MSG* msg, HWND window, UINT filterMin, UINT filterMax) {
    // The return values are -1 for bad arguments, FALSE for WM_QUIT and TRUE otherwise. The
    // WM_QUIT message is still copied into msg.
    if (!msg || !FilterWindowValid(window)) return -1;
    for (;;) {
        txplatform::ui::PumpSdlEvents();
        if (TakeMessage(msg, window, filterMin, filterMax, true))
            return msg->message == WM_QUIT ? FALSE : TRUE;
        // Nothing can arrive but SDL input: wait for it without spinning.
        if (State().video == txplatform::ui::VideoStatus::Ready)
            Sdl().SDL_WaitEventTimeout(nullptr, 100);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

BOOL TranslateMessage(const MSG* msg) {
    if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_KEYUP)) return FALSE;
    // A key-up produces no character but still reports TRUE.
    if (msg->message == WM_KEYUP) return TRUE;
    // Printable characters come from SDL's text input with the keyboard
    // layout applied; the keys that type control characters are made here,
    // and go to the front of the queue so that they follow their key.
    WPARAM character = 0;
    const WPARAM key = msg->wParam;
    if (key == kVkBack || key == kVkTab || key == kVkReturn || key == kVkEscape) {
        character = key;
    } else if (key >= 'A' && key <= 'Z' && (ModifierKeys() & KMOD_CTRL) &&
               !(ModifierKeys() & KMOD_ALT)) {
        // Ctrl+C gives 0x43 - 0x41 + 1 = 3. Combinations that also hold Alt produce nothing.
        character = key - 'A' + 1;
    }
    if (character)
        State().queue.push_front(MakeMessage(msg->hwnd, WM_CHAR, character, msg->lParam));
    return TRUE;
}

LRESULT DispatchMessageA(const MSG* msg) {
    // Messages without a window are not dispatched; the result is 0.
    if (!msg || !msg->hwnd) return 0;
    return SendMessageA(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

// Only WM_CLOSE and WM_PAINT have default behaviour; every other message returns 0.
LRESULT DefWindowProcA(HWND handle, UINT message, WPARAM, LPARAM) {
    switch (message) {
    case WM_CLOSE:
        DestroyWindow(handle);
        return 0;
    case WM_PAINT:
        if (Window* window = LookupWindow(handle)) window->needsPaint = false;
        return 0;
    default:
        return 0;
    }
}

LRESULT SendMessageA(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* window = LookupWindow(handle);
    // An unknown handle, the desktop included, gives 0, the same value a procedure may return.
    if (!window) return 0;
    // The procedure may destroy the window; keep nothing of the record.
    WNDPROC proc = window->proc;
    // The procedure runs synchronously, on the caller's stack.
    return proc(handle, message, wParam, lParam);
}

BOOL PostMessageA(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    // A null handle posts a message to the thread without any lookup. Only a null or -1 filter
    // will take it.
    if (handle) {
        Window* window = LookupWindow(handle);
        if (!window || window->destroying) return FALSE;
    }
    txplatform::ui::Post(handle, message, wParam, lParam);
    return TRUE;
}

void PostQuitMessage(int exitCode) {
    UiState& state = State();
    // Nothing is queued here; TakeMessage builds WM_QUIT from the flag once no posted message
    // matches.
    state.quitPending = true;
    state.quitCode = exitCode;
}

BOOL SetWindowTextA(HWND handle, LPCSTR text) {
    Window* window = LookupWindow(handle);
    if (!window) return FALSE;
    window->title = text ? text : "";
    // The record keeps the title bytes as given; only the copy handed to SDL is converted to
    // UTF-8.
    if (window->sdl) Sdl().SDL_SetWindowTitle(window->sdl, Latin1ToUtf8(window->title).c_str());
    return TRUE;
}

int GetWindowTextA(HWND handle, LPSTR text, int maxCount) {
    Window* window = LookupWindow(handle);
    if (!window || !text || maxCount <= 0) return 0;
    // With the title "Hello" and maxCount 4, "Hel" is copied, terminated, and 3 is returned.
    const size_t length = std::min(window->title.size(), static_cast<size_t>(maxCount - 1));
    std::memcpy(text, window->title.data(), length);
    text[length] = '\0';
    return static_cast<int>(length);
}

// The insert-after argument is ignored; without SWP_NOZORDER the window is simply raised to the
// top.
BOOL SetWindowPos(HWND handle, HWND, int x, int y, int cx, int cy, UINT flags) {
    Window* window = LookupWindow(handle);
    if (!window) return FALSE;
    // In full-screen mode only the saved geometry changes, and no WM_MOVE or WM_SIZE is sent.
    if (window->fullScreen) {
        // The device owns the screen; the window takes this place when it
        // returns to windowed mode.
        if (!(flags & SWP_NOMOVE)) {
            window->savedX = x;
            window->savedY = y;
        }
        if (!(flags & SWP_NOSIZE)) {
            window->savedWidth = std::max(0, cx);
            window->savedHeight = std::max(0, cy);
        }
    } else {
        // A move or resize to the current values counts as neither, so repeating a call sends no
        // messages.
        const bool moved = !(flags & SWP_NOMOVE) && (x != window->x || y != window->y);
        const bool sized = !(flags & SWP_NOSIZE) && (std::max(0, cx) != window->clientWidth ||
                                                     std::max(0, cy) != window->clientHeight);
        if (moved) {
            window->x = x;
            window->y = y;
        }
        if (sized) {
            window->clientWidth = std::max(0, cx);
            window->clientHeight = std::max(0, cy);
            window->needsPaint = true;
        }
        if (moved || sized) {
            txplatform::ui::SyncSdlGeometry(*window);
            txplatform::ui::RepaintSdlWindow(*window);
        }
        if (moved) SendMessageA(handle, WM_MOVE, 0, PackWords(x, y));
        // Looked up again because the WM_MOVE handler may have destroyed the window.
        window = LookupWindow(handle);
        if (window && sized)
            SendMessageA(handle, WM_SIZE, 0, PackWords(window->clientWidth, window->clientHeight));
    }
    window = LookupWindow(handle);
    if (!window) return TRUE;
    if (!(flags & SWP_NOZORDER)) Raise(*window);
    if (flags & SWP_SHOWWINDOW) ShowWindow(handle, SW_SHOW);
    if (flags & kSwpHideWindow) ShowWindow(handle, SW_HIDE);
    return TRUE;
}

BOOL GetClientRect(HWND handle, RECT* rect) {
    if (!rect) return FALSE;
    // The desktop has no record; its size comes from DesktopSize.
    if (handle == DesktopHandle()) {
        int width, height;
        txplatform::ui::DesktopSize(&width, &height);
        *rect = RECT{0, 0, width, height};
        return TRUE;
    }
    Window* window = LookupWindow(handle);
    if (!window) return FALSE;
    *rect = RECT{0, 0, window->clientWidth, window->clientHeight};
    return TRUE;
}

BOOL GetWindowRect(HWND handle, RECT* rect) {
    if (!rect) return FALSE;
    if (handle == DesktopHandle()) return GetClientRect(handle, rect);
    Window* window = LookupWindow(handle);
    if (!window) return FALSE;
    int left, top, right, bottom;
    // The outer rectangle is the client area plus the frame borders. With x 64, left border 8,
    // width 640 and right border 8, right is 64 + 8 + 640 + 8 = 720.
    txplatform::ui::FrameBorders(*window, &left, &top, &right, &bottom);
    *rect = RECT{window->x, window->y, window->x + left + window->clientWidth + right,
                 window->y + top + window->clientHeight + bottom};
    return TRUE;
}

} // namespace txwin32
