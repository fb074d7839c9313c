#include "platform/runtime/debug_output.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tx/runtime_control.h"
#include "errors/failure_words.h"

namespace txruntime {

namespace {

// -1 until first asked: the environment decides unless a program has chosen.
int gOutputSwitch = -1;
bool gMuted = false;
// Nesting depth of QuietFailures.
int gQuietDepth = 0;

bool OutputOn() {
    if (gOutputSwitch < 0) {
        const char* value = std::getenv("TX_D3D_DEBUG");
        gOutputSwitch = (value && std::strcmp(value, "1") == 0) ? 1 : 0;
    }
    return gOutputSwitch == 1 && !gMuted && gQuietDepth == 0;
}

void WriteLine(const char* call, const char* format, va_list args) {
    char reason[512];
    std::vsnprintf(reason, sizeof reason, format, args);
    std::fprintf(stderr, "d3d8: %s: %s\n", call, reason);
    std::fflush(stderr);
}

} // namespace

HRESULT Fail(HRESULT result, const char* call, const char* format, ...) {
    // The words of a failure that the caller expects (muted) or that an
    // outer call reports in its own (quiet) are not the program's business.
    if (gMuted || gQuietDepth > 0) return result;
    char reason[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(reason, sizeof reason, format, args);
    va_end(args);
    txplatform::FailWith(result, "%s: %s", call, reason);
    if (OutputOn()) {
        std::fprintf(stderr, "d3d8: %s: %s\n", call, reason);
        std::fflush(stderr);
    }
    return result;
}

void DebugLine(const char* call, const char* format, ...) {
    if (!OutputOn()) return;
    va_list args;
    va_start(args, format);
    WriteLine(call, format, args);
    va_end(args);
}

void Warn(const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::fprintf(stderr, "d3d8: warning: %s\n", text);
    std::fflush(stderr);
}

QuietFailures::QuietFailures() {
    ++gQuietDepth;
}
QuietFailures::~QuietFailures() {
    --gQuietDepth;
}

void SetDebugMuted(bool mute) {
    gMuted = mute;
}
void ResetDebugOutput() {
    gOutputSwitch = -1;
}

bool DebugMuted() {
    return gMuted;
}
bool DebugOutputEnabled() {
    return OutputOn();
}

} // namespace txruntime

namespace txplatform {

void SetDebugOutput(bool enabled) {
    txruntime::gOutputSwitch = enabled ? 1 : 0;
}

} // namespace txplatform
