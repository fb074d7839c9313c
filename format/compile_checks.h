// What GCC's undefined-behaviour checks (a TX_SANITIZE build) keep it from
// doing at compile time: folding the comparison of an external function's
// address with null, and unrolling loops whose shifts they guard with
// branches (a loop annotation it cannot follow is a warning, an error with
// -Werror). The normal builds keep both.
#pragma once

#define TX_PRAGMA_TEXT(text) _Pragma(#text)

#if defined(TX_SANITIZED) && !defined(__clang__)
// A function given to a table is there; the normal builds check it.
#define TX_FUNCTION_PRESENT(function) true
#define TX_UNROLL(count)
#else
#define TX_FUNCTION_PRESENT(function) ((function) != nullptr)
// The loop that follows unrolled `count` times, so that every field of a
// block is read at a constant place.
#define TX_UNROLL(count) TX_PRAGMA_TEXT(GCC unroll count)
#endif
