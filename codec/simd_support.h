// Vector instruction sets of the codecs and filters beyond the build's
// baseline. Which of their variants runs is the slot tables' choice
// (codec/codec_slots.h, blit/blit_slots.h), made once from the one processor
// probe.
#pragma once

// SSE2, part of every x86-64 processor, is in the build's baseline.
#if defined(__SSE2__)
#define TX_CODEC_SSE2 1
#endif

#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#define TX_CODEC_AVX2 1
// Marks a function that contains AVX2 code. Such functions are only reached
// through a slot table that installed them because AVX2 runs, and each does
// a whole row (or a whole pixel search), so that the call costs nothing per
// pixel.
#define TX_TARGET_AVX2 __attribute__((target("avx2")))
#endif
