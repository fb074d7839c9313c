/*
 * Closing the window posts quit code 0, which RunMessageLoop returns; typed characters reach
 * RunKeyCommand before the default handling.
 */
#include "viewer/window_proc.h"

#include "viewer/key_commands.h"

namespace txviewer {

LRESULT ViewerWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    case WM_CHAR:
        RunKeyCommand(wParam);
        break;
    default:
        break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

} // namespace txviewer
