// TX_TEST_PROCESSOR runs a test program as if on another processor: every
// test starts with the named processor presented to the library (its MMX,
// SSE, SSE2, 3DNow! and AVX2 bits) and with the processor detection, the
// math dispatch table and the codecs' and the blit's slot tables back at
// their start, so that the math sets, the codecs' and filters' variants and
// the JPEG reader's transform are those that processor would get. Tests that
// present a processor of their own still do so.
//
//   TX_TEST_PROCESSOR=sse ctest --test-dir build/release
//
// Names: x86 (none of the five), mmx, sse, sse2 (MMX, SSE and SSE2, no
// AVX2), avx2 (those and AVX2, where the real processor has it), 3dnow (MMX
// and 3DNow!), 3dnow-sse (both sets' features: the 3DNow! set wins), no-cpuid
// (the identification instruction faults). Without SSE2 the codecs run their
// plain variants.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "blit/blit_slots.h"
#include "codec/codec_slots.h"
#include "mathlib/math_slots.h"
#include "mathlib/processor_internal.h"
#include "tx/win32_system.h"

namespace txtest {
namespace {

struct PresentedProcessor {
    const char* name;
    txplatform::ProcessorOverride processor; // mmx, sse, sse2, 3DNow!, faults, AVX2
};

constexpr PresentedProcessor kProcessors[] = {
    {"x86", {false, false, false, false, false, false}},
    {"mmx", {true, false, false, false, false, false}},
    {"sse", {true, true, false, false, false, false}},
    {"sse2", {true, true, true, false, false, false}},
    {"avx2", {true, true, true, false, false, true}},
    {"3dnow", {true, false, false, true, false, false}},
    {"3dnow-sse", {true, true, true, true, false, false}},
    {"no-cpuid", {false, false, false, false, true, false}},
};

class PresentProcessorAtEveryTest : public ::testing::EmptyTestEventListener {
public:
    explicit PresentProcessorAtEveryTest(const txplatform::ProcessorOverride& processor)
        : processor_(processor) {}

    void OnTestStart(const ::testing::TestInfo&) override {
        txplatform::SetProcessorOverride(processor_);
        txmath::ResetProcessorDetection();
        txmath::ResetMathDispatch();
        txlib::ResetCodecSlots();
        txlib::ResetBlitSlots();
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
