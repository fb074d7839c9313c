/*
 * Runs the viewer from start to end: ViewerMain opens the window, reports a missing display,
 * applies the configuration, shows the window, then loops until WM_QUIT and releases everything.
 * OpenViewerWindow must come first, because it stores the window in viewerState, and the later
 * steps read it from there. The loop draws with the device in viewerState whenever the queue is
 * empty. When there is no device, it blocks in GetMessageA instead.
 */
#include "viewer/shell.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/win32/win32_system.h"
#include "platform/win32/window_host.h"
#include "viewer/configuration.h"
#include "viewer/frame.h"
#include "viewer/viewer_state.h"
#include "viewer/window_proc.h"

namespace txviewer {

const char kViewerClassName[] = "D3D Tutorial";

namespace {

// The class record's size on the platform the interface comes from.
const UINT kClassRecordSize = 48;
const int kWindowX = 100;
const int kWindowY = 100;
const int kInitialSize = 100;

void Dispatch(const MSG& msg) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
}

// A missing display is then expected, so NoteMissingDisplay stays silent.
bool OffScreenDriverRequested() {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    return driver && (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0);
}

} // namespace

HWND OpenViewerWindow(HINSTANCE instance) {
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = kClassRecordSize;
    windowClass.style = CS_CLASSDC;
    windowClass.lpfnWndProc = ViewerWindowProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = kViewerClassName;
    RegisterClassExA(&windowClass);

    viewerState.window =
        CreateWindowExA(0, kViewerClassName, "Varnek", WS_OVERLAPPEDWINDOW, kWindowX, kWindowY,
                        kInitialSize, kInitialSize, GetDesktopWindow(), nullptr, instance, nullptr);
    return viewerState.window;
}

int RunMessageLoop() {
    MSG msg{};
    for (;;) {
        // PM_REMOVE takes each message off the queue so that it is handled once; a frame is drawn
        // only when the queue is empty.
        if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) break;
            Dispatch(msg);
        } else if (viewerState.device) {
            DrawFrame();
        } else {
            // Nothing to draw with after a failed reconfiguration: wait for
            // the next command instead of spinning.
            if (GetMessageA(&msg, nullptr, 0, 0) <= 0) break;
            Dispatch(msg);
        }
    }
    // When GetMessageA returns 0, it has placed WM_QUIT in msg, so the quit code still comes from
    // wParam. When it returns -1, the loop ends with some other message in msg, and the result is
    // 0.
    return msg.message == WM_QUIT ? static_cast<int>(msg.wParam) : 0;
}

void NoteMissingDisplay(std::FILE* out) {
    if (!viewerState.window || txplatform::HasRealDisplay() || OffScreenDriverRequested()) return;
    const char* failure = txplatform::WindowSystemFailure();
    // A non-empty text is the window system's own failure, which names the cause more closely than
    // the general wording below.
    if (*failure) {
        std::fprintf(out,
                     "varnek: no window can be shown: %s; running without one (the window exists "
                     "only in memory)\n",
                     failure);
        return;
    }
    std::fputs("varnek: no display could be opened; running without one (the window exists "
               "only in memory)\n",
               out);
}

void CloseViewer(HINSTANCE instance) {
    ReleaseViewerObjects();
    UnregisterClassA(kViewerClassName, instance);
}

int ViewerMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    const HINSTANCE instance = GetModuleHandleA(nullptr);
    OpenViewerWindow(instance);
    NoteMissingDisplay(stderr);
    ApplyConfiguration();
    ShowWindow(viewerState.window, SW_SHOWDEFAULT);
    UpdateWindow(viewerState.window);
    RunMessageLoop();
    CloseViewer(instance);
    return 0;
}

} // namespace txviewer
