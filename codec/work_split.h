// One large piece of work on several threads, opt-in. The process-wide
// worker count (TxSetWorkerCount, 1 unless changed) says how many threads a
// call may use; the library stays on the caller's thread at 1. The work is
// split into parts that each give the bytes they would give on one thread
// (whole DXT block rows, bands of destination rows), so the result does not
// depend on the count. Threads live only inside the call that made them.
//
// What belongs to a thread goes along to the parts: the caller's
// floating-point environment (rounding mode) and DXT compression options
// (TxSetCompressionOptions), and the words of a failure come back to the
// caller's thread.
#pragma once

#include <functional>

#include "tx/win32_types.h"

namespace txlib {

// The most threads one call uses.
constexpr UINT kMaxWorkers = 64;

UINT WorkerCount();
// count 1 .. kMaxWorkers.
void SetWorkerCount(UINT count);

// How many parts to make of `units` units of work of which each part should
// get at least `minimumUnits`: 1 inside a part (parts do not split again)
// or when the worker count is 1.
UINT PartsFor(UINT64 units, UINT64 minimumUnits);

// Runs part(0) .. part(parts - 1), part 0 on the calling thread and the
// others on threads of their own (or on the calling thread when no thread
// can be made), and waits for all. Returns S_OK, or the code of the lowest
// failing part with its words recorded on the calling thread.
HRESULT RunInParts(UINT parts, const std::function<HRESULT(UINT part)>& part);

// How many parts have succeeded on threads other than their caller's since
// the process started: tests see by it that work was split.
UINT64 PartsDoneElsewhere();

} // namespace txlib
