// The viewer's process entry: window class and window, the message loop that
// draws whenever no message waits, and the release of everything at the end.
#pragma once

#include <cstdio>

#include "platform/win32/win32_ui.h"

namespace txviewer {

extern const char kViewerClassName[];

// The entry point. Its arguments are ignored; it returns 0.
int ViewerMain(HINSTANCE instance, HINSTANCE previousInstance, LPSTR commandLine, int showCommand);

// The steps of ViewerMain, for programs and tests that drive the viewer
// themselves.

// Registers the window class and creates the 100 by 100 window titled
// "Varnek"; stores the window in viewerState and returns it.
HWND OpenViewerWindow(HINSTANCE instance);

// Says once on `out` that the viewer runs without a display, when its window
// found none (or SDL2 could not be loaded, with the loader's words) and the
// caller did not ask for SDL's off-screen drivers.
void NoteMissingDisplay(std::FILE* out);

// Dispatches every waiting message and draws a frame whenever none waits,
// until WM_QUIT. Returns the quit code.
int RunMessageLoop();

// Releases the Direct3D objects and unregisters the window class.
void CloseViewer(HINSTANCE instance);

} // namespace txviewer
