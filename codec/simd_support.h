// Vector instruction sets of the codecs beyond the build's baseline, chosen
// at run time.
#pragma once

#include "mathlib/processor_internal.h"

// SSE2, part of every x86-64 processor, is in the build's baseline.
#if defined(__SSE2__)
#define TX_CODEC_SSE2 1
#endif

#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#define TX_CODEC_AVX2 1
// Marks a function that contains AVX2 code. Such functions are only called
// after UseAvx2() said yes, and each does a whole row (or a whole pixel
// search), so that the call costs nothing per pixel.
#define TX_TARGET_AVX2 __attribute__((target("avx2")))

namespace txlib {

// Whether the processor and the operating system run AVX2 code; asked once,
// of the one processor probe that the math dispatch asks too.
inline bool CpuHasAvx2() {
    static const bool has = txmath::ProcessorRunsAvx2();
    return has;
}
#endif

// Switch for tests, so that the SSE2 paths can be compared with the others on
// a processor that has AVX2. On by default.
inline bool& Avx2AllowedForCodecs() {
    static bool allowed = true;
    return allowed;
}

inline bool UseAvx2() {
#if TX_CODEC_AVX2
    return Avx2AllowedForCodecs() && CpuHasAvx2();
#else
    return false;
#endif
}

} // namespace txlib
