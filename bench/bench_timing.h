// Timing helpers shared by the benchmarks that compare against memcpy:
// processor time of the calling thread, cache eviction, and memcpy itself in
// the same cache state.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <vector>

#include "tx/direct3d8.h"

// The project's internals, used unqualified.
using namespace txlib;
using namespace txwin32;

namespace txbench {

// Processor time of this thread: the machine is shared, and time spent
// waiting for a processor would blur both sides of the ratio.
inline double ThreadSeconds() {
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + 1e-9 * double(now.tv_nsec);
}

// Evicts the caches (the last level holds 32 MiB here) by writing a buffer
// twice that size.
inline void EvictCaches() {
    static std::vector<BYTE> junk(64u << 20);
    for (size_t i = 0; i < junk.size(); i += 64)
        junk[i]++;
    benchmark::ClobberMemory();
}

// Best processor time of several memcpy of `bytes` bytes between touched
// buffers; with `cold`, the caches are evicted before each copy, as they are
// for the destination of a conversion of a whole large image.
inline double MemcpySeconds(size_t bytes, bool cold) {
    std::vector<BYTE> from(bytes, 1), to(bytes, 2);
    double best = 1e9;
    for (int i = 0; i < 10; ++i) {
        if (cold) EvictCaches();
        const double start = ThreadSeconds();
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
        best = std::min(best, ThreadSeconds() - start);
    }
    return best;
}

} // namespace txbench
