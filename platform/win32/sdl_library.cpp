#include "platform/win32/sdl_library.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace txplatform {
namespace ui {

const char kSdlLibraryName[] = "libSDL2-2.0.so.0";

namespace {

// Plain data, alive to the very end: the window records' destructor still
// calls SDL at exit, after function-local objects made later are gone.
struct Loader {
    bool tried = false;
    bool loaded = false;
    SdlLibrary table;
    char failure[512] = "";
};

// One thread owns the window layer (win32_ui_state.h): no lock.
Loader gLoader;

void SetFailure(const std::string& words) {
    std::snprintf(gLoader.failure, sizeof gLoader.failure, "%s", words.c_str());
}

} // namespace

const SdlLibrary* LoadSdl() {
    Loader& loader = gLoader;
    if (loader.tried) return loader.loaded ? &loader.table : nullptr;
    loader.tried = true;
    // Never closed: SDL keeps threads and handlers of its own while it lives.
    void* library = dlopen(kSdlLibraryName, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* words = dlerror();
        SetFailure(words ? words : std::string(kSdlLibraryName) + ": cannot be loaded");
        return nullptr;
    }
    SdlLibrary table;
    std::string missing;
#define TX_SDL_RESOLVE(name)                                                                       \
    table.name = reinterpret_cast<decltype(table.name)>(dlsym(library, #name));                    \
    if (!table.name && missing.empty()) missing = #name;
    TX_SDL_FUNCTIONS(TX_SDL_RESOLVE)
#undef TX_SDL_RESOLVE
    if (!missing.empty()) {
        SetFailure(std::string(kSdlLibraryName) + ": no function " + missing);
        return nullptr;
    }
    loader.table = table;
    loader.loaded = true;
    return &loader.table;
}

const SdlLibrary* LoadedSdl() {
    return gLoader.loaded ? &gLoader.table : nullptr;
}

const SdlLibrary& Sdl() {
    const SdlLibrary* table = LoadedSdl();
    // Only reached behind a window or a video subsystem that SDL made.
    if (!table) std::abort();
    return *table;
}

const char* SdlLoadFailure() {
    return gLoader.failure;
}

} // namespace ui
} // namespace txplatform
