// Presentation services of the window layer for the runtime.
#include "platform/win32/window_host.h"

#include <algorithm>
#include <cstring>

#include "platform/win32/win32_ui_state.h"

namespace txplatform {

using ui::LookupWindow;
using ui::Sdl;
using ui::Window;

// Always true here: every call below works on the window records, whether or not SDL puts them on
// a screen.
bool WindowsAvailable() {
    return true;
}

bool ShowWindowImage(HWND handle, const uint32_t* pixels, int width, int height,
                     size_t rowPitchBytes) {
    Window* window = LookupWindow(handle);
    if (!window || !pixels || width <= 0 || height <= 0) return false;
    // The kept picture is packed at width times height pixels, so a 640 by 480 picture holds
    // 307200 entries whatever the caller's pitch.
    window->image.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    const unsigned char* source = reinterpret_cast<const unsigned char*>(pixels);
    // Each row is read at the caller's pitch and written packed: with width 3 and pitch 16, 12
    // bytes are copied per row and the last 4 are skipped.
    for (int y = 0; y < height; ++y)
        std::memcpy(&window->image[static_cast<size_t>(y) * static_cast<size_t>(width)],
                    source + static_cast<size_t>(y) * rowPitchBytes,
                    static_cast<size_t>(width) * 4);
    window->imageWidth = width;
    window->imageHeight = height;
    // The kept picture is now current, so the window no longer waits for a paint; the repaint
    // below stretches it if the on-screen surface has another size.
    window->needsPaint = false;
    ui::RepaintSdlWindow(*window);
    return true;
}

// Copies the kept picture out; a window that never showed one yields an empty vector and sizes 0
// by 0.
bool ReadWindowImage(HWND handle, std::vector<uint32_t>* pixels, int* width, int* height) {
    Window* window = LookupWindow(handle);
    if (!window || !pixels || !width || !height) return false;
    *pixels = window->image;
    *width = window->imageWidth;
    *height = window->imageHeight;
    return true;
}

bool WindowClientOrigin(HWND handle, POINT* origin) {
    Window* window = LookupWindow(handle);
    if (!window || !origin) return false;
    int left, top, right, bottom;
    // The origin is the frame corner moved past the left and top borders: x 100 with a 4-pixel
    // border gives 104. Borders read as zero in full screen or without an SDL window.
    ui::FrameBorders(*window, &left, &top, &right, &bottom);
    origin->x = window->x + left;
    origin->y = window->y + top;
    return true;
}

bool EnterFullScreen(HWND handle) {
    Window* window = LookupWindow(handle);
    if (!window) return false;
    // Entering twice must not save the full-screen geometry over the windowed one that
    // LeaveFullScreen restores.
    if (window->fullScreen) return true;
    window->savedX = window->x;
    window->savedY = window->y;
    window->savedWidth = window->clientWidth;
    window->savedHeight = window->clientHeight;
    int width, height;
    ui::DesktopSize(&width, &height);
    window->fullScreen = true;
    window->x = 0;
    window->y = 0;
    window->clientWidth = width;
    window->clientHeight = height;
    window->needsPaint = true;
    if (window->sdl) Sdl().SDL_SetWindowFullscreen(window->sdl, SDL_WINDOW_FULLSCREEN_DESKTOP);
    // Sent, not posted, so the window procedure sees the desktop size before this returns.
    SendMessageA(handle, WM_SIZE, 0, ui::PackWords(width, height));
    return true;
}

bool LeaveFullScreen(HWND handle) {
    Window* window = LookupWindow(handle);
    if (!window) return false;
    if (!window->fullScreen) return true;
    // Cleared before SyncSdlGeometry, which does nothing to a window still marked full screen.
    window->fullScreen = false;
    window->x = window->savedX;
    window->y = window->savedY;
    window->clientWidth = window->savedWidth;
    window->clientHeight = window->savedHeight;
    window->needsPaint = true;
    if (window->sdl) Sdl().SDL_SetWindowFullscreen(window->sdl, 0);
    ui::SyncSdlGeometry(*window);
    ui::RepaintSdlWindow(*window);
    SendMessageA(handle, WM_SIZE, 0, ui::PackWords(window->savedWidth, window->savedHeight));
    return true;
}

bool IsFullScreen(HWND handle) {
    Window* window = LookupWindow(handle);
    return window && window->fullScreen;
}

bool HasRealDisplay() {
    // Asking must not start the video subsystem: programs without windows
    // (tools, off-screen devices) stay away from the display.
    if (ui::State().video != ui::VideoStatus::Ready) return false;
    // SDL's off-screen and dummy drivers keep windows in memory only, so they do not count as a
    // display.
    const char* driver = Sdl().SDL_GetCurrentVideoDriver();
    return driver && std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0;
}

const char* WindowSystemFailure() {
    const char* loading = ui::SdlLoadFailure();
    // A failure to load SDL takes precedence over a display that could not be opened.
    return *loading ? loading : ui::State().displayFailure.c_str();
}

bool DisplaySize(int* width, int* height) {
    if (!width || !height || !HasRealDisplay()) return false;
    ui::DesktopSize(width, height);
    return true;
}

// Windows are painted in ascending stackOrder, so the most recently raised lands on top; hidden
// and destroying windows are skipped.
void ComposeScreen(uint32_t* pixels, int width, int height, size_t rowPitchBytes) {
    if (!pixels || width <= 0 || height <= 0) return;
    unsigned char* base = reinterpret_cast<unsigned char*>(pixels);
    for (int y = 0; y < height; ++y) {
        uint32_t* row = reinterpret_cast<uint32_t*>(base + static_cast<size_t>(y) * rowPitchBytes);
        std::fill(row, row + width, 0xFF000000u);
    }
    std::vector<const Window*> shown;
    for (const auto& entry : ui::State().windows)
        if (entry.second->visible && !entry.second->destroying) shown.push_back(entry.second.get());
    std::sort(shown.begin(), shown.end(),
              [](const Window* a, const Window* b) { return a->stackOrder < b->stackOrder; });
    for (const Window* window : shown) {
        POINT origin;
        WindowClientOrigin(window->handle, &origin);
        const int w = window->clientWidth;
        const int h = window->clientHeight;
        const bool hasImage = !window->image.empty();
        // Parts outside the target are clipped: a window at origin x -30 starts its columns at 30,
        // and rows stop at the target's bottom edge.
        for (int y = std::max(0, -origin.y); y < h && origin.y + y < height; ++y) {
            uint32_t* row = reinterpret_cast<uint32_t*>(base + static_cast<size_t>(origin.y + y) *
                                                                   rowPitchBytes);
            // A picture of another size than the client area is stretched,
            // as on the screen.
            const int sy = hasImage ? static_cast<int>(static_cast<int64_t>(y) *
                                                       window->imageHeight / std::max(1, h))
                                    : 0;
            for (int x = std::max(0, -origin.x); x < w && origin.x + x < width; ++x) {
                uint32_t color = 0xFF000000u;
                if (hasImage) {
                    // Nearest-pixel stretch: a 200-wide client showing a 100-wide picture reads
                    // source column 75 for x 150.
                    const int sx =
                        static_cast<int>(static_cast<int64_t>(x) * window->imageWidth / w);
                    color = window->image[static_cast<size_t>(sy) *
                                              static_cast<size_t>(window->imageWidth) +
                                          static_cast<size_t>(sx)];
                }
                // Alpha is forced opaque, so the composed screen never carries the picture's own
                // alpha.
                row[origin.x + x] = color | 0xFF000000u;
            }
        }
    }
}

uint32_t SdlWindowId(HWND handle) {
    Window* window = LookupWindow(handle);
    // Zero for an unknown handle or a window kept only in memory.
    return window && window->sdl ? Sdl().SDL_GetWindowID(window->sdl) : 0;
}

} // namespace txplatform
