// The worker count and the threads of RunInParts.
#include "codec/work_split.h"

#include <atomic>
#include <cfenv>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "codec/dxt_levels.h"
#include "errors/failure_words.h"

namespace txlib {

namespace {

std::atomic<UINT> gWorkers{1};
std::atomic<UINT64> gPartsDoneElsewhere{0};

// Set on every thread while it runs a part, the caller's included.
thread_local bool tInsidePart = false;

struct PartResult {
    HRESULT code = S_OK;
    std::string words;
};

// What belongs to the calling thread and goes along to every part.
struct CallerState {
    fenv_t environment;       // the rounding mode among it
    DxtLevelOptions dxtLevel; // TxSetCompressionOptions
};

// Runs one part as the caller would: its floating-point environment and
// compression options, and the failure's words kept for the caller.
void RunPart(const std::function<HRESULT(UINT)>& part, UINT index, const CallerState& caller,
             PartResult* result) {
    fenv_t ownEnvironment;
    std::fegetenv(&ownEnvironment);
    std::fesetenv(&caller.environment);
    const DxtLevelOptions ownLevel = ThreadDxtLevelOptions();
    ThreadDxtLevelOptions() = caller.dxtLevel;
    const bool wasInside = tInsidePart;
    tInsidePart = true;
    result->code = part(index);
    if (FAILED(result->code)) result->words = txplatform::FailureWords();
    tInsidePart = wasInside;
    ThreadDxtLevelOptions() = ownLevel;
    std::fesetenv(&ownEnvironment);
}

} // namespace

UINT64 PartsDoneElsewhere() {
    return gPartsDoneElsewhere.load();
}

UINT WorkerCount() {
    return gWorkers.load(std::memory_order_relaxed);
}

void SetWorkerCount(UINT count) {
    gWorkers.store(count, std::memory_order_relaxed);
}

UINT PartsFor(UINT64 units, UINT64 minimumUnits) {
    const UINT workers = WorkerCount();
    if (workers <= 1 || tInsidePart) return 1;
    const UINT64 most = minimumUnits == 0 ? units : units / minimumUnits;
    return most < 2 ? 1 : UINT(most < workers ? most : workers);
}

HRESULT RunInParts(UINT parts, const std::function<HRESULT(UINT)>& part) {
    if (parts == 0) return S_OK;
    CallerState caller;
    std::fegetenv(&caller.environment);
    caller.dxtLevel = ThreadDxtLevelOptions();
    std::vector<PartResult> results(parts);
    std::vector<std::thread> threads;
    threads.reserve(parts - 1);
    std::vector<UINT> onCaller;
    for (UINT p = 1; p < parts; ++p) {
        try {
            threads.emplace_back([&, p] {
                RunPart(part, p, caller, &results[p]);
                if (SUCCEEDED(results[p].code)) ++gPartsDoneElsewhere;
            });
        } catch (const std::system_error&) {
            onCaller.push_back(p); // no thread to be had: the same work here
        }
    }
    RunPart(part, 0, caller, &results[0]);
    for (UINT p : onCaller)
        RunPart(part, p, caller, &results[p]);
    for (std::thread& thread : threads)
        thread.join();
    for (const PartResult& result : results) {
        if (FAILED(result.code)) {
            if (result.words.empty()) return result.code;
            return txplatform::FailWith(result.code, "%s", result.words.c_str());
        }
    }
    return S_OK;
}

} // namespace txlib
