// The filter word: how an operation resamples pixels from one size to
// another (bits 0-15, the kind), with mirroring and dithering modifiers.
#pragma once

// Filter kinds (bits 0-15 of a filter word).
#define TX_FILTER_NONE 0x00000001u
#define TX_FILTER_POINT 0x00000002u
#define TX_FILTER_LINEAR 0x00000003u
#define TX_FILTER_TRIANGLE 0x00000004u
#define TX_FILTER_BOX 0x00000005u
// Modifiers.
#define TX_FILTER_MIRROR_U 0x00010000u
#define TX_FILTER_MIRROR_V 0x00020000u
#define TX_FILTER_MIRROR_W 0x00040000u
#define TX_FILTER_MIRROR 0x00070000u
#define TX_FILTER_DITHER 0x00080000u

#define TX_FILTER_KIND_MASK 0x0000FFFFu
#define TX_FILTER_RESERVED_MASK 0xFFF00000u
