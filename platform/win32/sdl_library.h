// SDL2 as the window layer uses it: loaded with dlopen when the layer first
// needs the video subsystem, not linked. A program that makes no window (the
// tools, windowless devices, anything that links libtx.so for its textures)
// then neither needs SDL2 installed nor loads it with the sound, input and
// display libraries it brings along. The SDL headers give the types and the
// constants; every call goes through the table below.
#pragma once

#include <SDL2/SDL.h>

namespace txplatform {
namespace ui {

// Every SDL function the window layer calls, declared once: the table has a
// pointer of the function's own type for each, and the loader resolves each
// by its name. (SDL_BlitScaled is a macro for SDL_UpperBlitScaled.)
#define TX_SDL_FUNCTIONS(X)                                                                        \
    X(SDL_ConvertPixels)                                                                           \
    X(SDL_CreateRGBSurfaceWithFormatFrom)                                                          \
    X(SDL_CreateWindow)                                                                            \
    X(SDL_DestroyWindow)                                                                           \
    X(SDL_FillRect)                                                                                \
    X(SDL_FreeSurface)                                                                             \
    X(SDL_GetCurrentVideoDriver)                                                                   \
    X(SDL_GetDisplayBounds)                                                                        \
    X(SDL_GetModState)                                                                             \
    X(SDL_GetWindowBordersSize)                                                                    \
    X(SDL_GetWindowID)                                                                             \
    X(SDL_GetWindowPosition)                                                                       \
    X(SDL_GetWindowSize)                                                                           \
    X(SDL_GetWindowSurface)                                                                        \
    X(SDL_HideWindow)                                                                              \
    X(SDL_InitSubSystem)                                                                           \
    X(SDL_MapRGB)                                                                                  \
    X(SDL_PollEvent)                                                                               \
    X(SDL_QuitSubSystem)                                                                           \
    X(SDL_SetHint)                                                                                 \
    X(SDL_SetHintWithPriority)                                                                     \
    X(SDL_SetWindowFullscreen)                                                                     \
    X(SDL_SetWindowPosition)                                                                       \
    X(SDL_SetWindowSize)                                                                           \
    X(SDL_SetWindowTitle)                                                                          \
    X(SDL_ShowWindow)                                                                              \
    X(SDL_UpdateWindowSurface)                                                                     \
    X(SDL_UpperBlitScaled)                                                                         \
    X(SDL_WaitEventTimeout)                                                                        \
    X(SDL_WasInit)

struct SdlLibrary {
#define TX_SDL_POINTER(name) decltype(&::name) name = nullptr;
    TX_SDL_FUNCTIONS(TX_SDL_POINTER)
#undef TX_SDL_POINTER
};

// The shared library loaded: SDL2's runtime name, which needs no -dev
// package.
extern const char kSdlLibraryName[];

// Loads SDL2 on the first call and keeps it loaded; null when the library or
// one of the functions cannot be found, SdlLoadFailure telling why. Later
// calls answer the same without trying again.
const SdlLibrary* LoadSdl();

// The table when SDL2 is loaded already, else null; never loads it.
const SdlLibrary* LoadedSdl();

// The table of a loaded SDL2, for code that only runs once the video
// subsystem is up (an SDL window exists, or EnsureVideo succeeded).
const SdlLibrary& Sdl();

// Why LoadSdl failed ("libSDL2-2.0.so.0: cannot open shared object file: No
// such file or directory"); "" when it has not failed.
const char* SdlLoadFailure();

} // namespace ui
} // namespace txplatform
