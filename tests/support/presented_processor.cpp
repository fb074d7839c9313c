// TX_TEST_PROCESSOR runs a test program as if on another processor: every
// test starts with the named processor presented to the library (its MMX,
// SSE, SSE2 and 3DNow! bits) and with the processor detection and the math
// dispatch table back at their start, so that the math sets, the box
// filter's routines and the JPEG reader's transform are those that processor
// would get. Tests that present a processor of their own still do so.
//
//   TX_TEST_PROCESSOR=sse ctest --test-dir build/release
//
// Names: x86 (none of the four), mmx, sse, sse2, 3dnow (MMX and 3DNow!),
// 3dnow-sse (both sets' features: the 3DNow! set wins), no-cpuid (the
// identification instruction faults).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "mathlib/math_slots.h"
#include "mathlib/processor_internal.h"
#include "platform/win32/win32_system.h"

namespace txtest {
namespace {

struct PresentedProcessor {
    const char* name;
    txplatform::ProcessorOverride processor; // mmx, sse, sse2, 3DNow!, faults
};

constexpr PresentedProcessor kProcessors[] = {
    {"x86", {false, false, false, false, false}},
    {"mmx", {true, false, false, false, false}},
    {"sse", {true, true, false, false, false}},
    {"sse2", {true, true, true, false, false}},
    {"3dnow", {true, false, false, true, false}},
    {"3dnow-sse", {true, true, true, true, false}},
    {"no-cpuid", {false, false, false, false, true}},
};

class PresentProcessorAtEveryTest : public ::testing::EmptyTestEventListener {
public:
    explicit PresentProcessorAtEveryTest(const txplatform::ProcessorOverride& processor)
        : processor_(processor) {}

    void OnTestStart(const ::testing::TestInfo&) override {
        txplatform::SetProcessorOverride(processor_);
        txmath::ResetProcessorDetection();
        txmath::ResetMathDispatch();
    }

private:
    txplatform::ProcessorOverride processor_;
};

// Registered while the program starts, before gtest_main runs the tests.
const bool gRegistered = [] {
    const char* wanted = std::getenv("TX_TEST_PROCESSOR");
    if (!wanted || !*wanted) return false;
    for (const PresentedProcessor& p : kProcessors) {
        if (std::strcmp(p.name, wanted) == 0) {
            ::testing::UnitTest::GetInstance()->listeners().Append(
                new PresentProcessorAtEveryTest(p.processor));
            return true;
        }
    }
    std::fprintf(stderr, "TX_TEST_PROCESSOR=%s: unknown; one of", wanted);
    for (const PresentedProcessor& p : kProcessors) std::fprintf(stderr, " %s", p.name);
    std::fprintf(stderr, "\n");
    std::exit(2);
}();

} // namespace
} // namespace txtest
