// Processor detection: the operating-system rules for SSE state, the feature
// bits, and the "DisableMMX" switch with the process-wide MMX flag.
#include "tx/processor.h"

#include <string>
#include <vector>

#include "math_environment.h"
#include "support/test_support.h"

// The project's internals, used unqualified.
using namespace txlib;
using namespace txwin32;

namespace {

using mathtest::kD3dKey;
constexpr DWORD kSse = 6, k3dNow = 7, kSse2 = 10;

// kEverything and kFaulting differ only in the fifth field, and every case built on kFaulting
// expects no features and no MMX, so that field alone turns all answers off whatever the rest say.
constexpr txplatform::ProcessorOverride kEverything{true, true, true, true, false, false};
constexpr txplatform::ProcessorOverride kNothing{false, false, false, false, false, false};
constexpr txplatform::ProcessorOverride kFaulting{true, true, true, true, true, false};

using ProcessorDetectionTest = mathtest::MathEnvironmentTest;

// One row of the table: the four version values go to SetVersionOverride as they stand, and the
// three ints are compared only as zero or nonzero.
struct SystemCase {
    const char* what;
    DWORD platform, major, minor, build;
    txplatform::ProcessorOverride processor;
    int sse, amd3dNow, sse2; // expected answers for features 6, 7, 10
};

TEST_F(ProcessorDetectionTest, FeaturesFollowProcessorAndSystem) {
    const DWORD nt = VER_PLATFORM_WIN32_NT, w9x = VER_PLATFORM_WIN32_WINDOWS;
    // On NT the answers follow the processor alone. On 9x, SSE and SSE2 also need a system that
    // keeps SSE state: 4.10 from build 1373, 4.90, or 5.0. Version 4.0 stays off even with build
    // 2000. 3DNow! ignores the 9x version. For 0x040A07CE the low word is 0x07CE = 1998, above
    // 1373, so SSE is on. For 0x040A055C it is 0x055C = 1372, so SSE is off.
    const SystemCase cases[] = {
        {"NT, everything", nt, 5, 1, 2600, kEverything, 1, 1, 1},
        {"NT, nothing", nt, 5, 1, 2600, kNothing, 0, 0, 0},
        {"NT 4, SSE only", nt, 4, 0, 1381, {true, true, false, false, false, false}, 1, 0, 0},
        {"NT, SSE2 and 3DNow!", nt, 5, 0, 2195, {true, false, true, true, false, false}, 0, 1, 1},
        {"9x 4.10.1998", w9x, 4, 10, 1998, kEverything, 1, 1, 1},
        {"9x 4.10.1373, first build that keeps SSE state", w9x, 4, 10, 1373, kEverything, 1, 1, 1},
        {"9x 4.10.1372", w9x, 4, 10, 1372, kEverything, 0, 1, 0},
        {"9x 4.0.950", w9x, 4, 0, 950, kEverything, 0, 1, 0},
        {"9x 4.0 with a large build", w9x, 4, 0, 2000, kEverything, 0, 1, 0},
        {"9x 4.90.3000", w9x, 4, 90, 3000, kEverything, 1, 1, 1},
        {"9x 5.0.0", w9x, 5, 0, 0, kEverything, 1, 1, 1},
        // The build's high word carries the version; only the low word counts.
        {"9x 4.10, build 1998 with version high word", w9x, 4, 10, 0x040A07CE, kEverything, 1, 1,
         1},
        {"9x 4.10, build 1372 with version high word", w9x, 4, 10, 0x040A055C, kEverything, 0, 1,
         0},
        {"9x 4.10.1998, SSE but no SSE2",
         w9x,
         4,
         10,
         1998,
         {true, true, false, false, false, false},
         1,
         0,
         0},
        {"9x 4.10.1998, nothing", w9x, 4, 10, 1998, kNothing, 0, 0, 0},
        {"Win32s", VER_PLATFORM_WIN32s, 3, 10, 0, kEverything, 0, 0, 0},
        {"unknown platform", 3, 6, 0, 0, kEverything, 0, 0, 0},
        {"NT, faulting identification", nt, 5, 1, 2600, kFaulting, 0, 0, 0},
        {"9x, faulting identification", w9x, 4, 10, 2222, kFaulting, 0, 0, 0},
    };
    // No detection reset happens between rows, yet each row expects its own answers, so
    // TxProcessorFeature must look again on every call rather than keep an earlier result.
    for (const SystemCase& c : cases) {
        txplatform::SetVersionOverride(c.platform, c.major, c.minor, c.build);
        txplatform::SetProcessorOverride(c.processor);
        EXPECT_EQ(TxProcessorFeature(kSse) != 0, c.sse != 0) << c.what;
        EXPECT_EQ(TxProcessorFeature(k3dNow) != 0, c.amd3dNow != 0) << c.what;
        EXPECT_EQ(TxProcessorFeature(kSse2) != 0, c.sse2 != 0) << c.what;
    }
}

// Only 6, 7 and 10 are ever answered. Every other number, down to the largest DWORD, gives 0 even
// with every processor feature present.
TEST_F(ProcessorDetectionTest, OtherFeatureNumbersAreNeverReported) {
    txplatform::SetProcessorOverride(kEverything);
    for (DWORD platform : {VER_PLATFORM_WIN32_NT, VER_PLATFORM_WIN32_WINDOWS}) {
        txplatform::SetVersionOverride(platform, 5, 1, 2600);
        for (DWORD feature : {0u, 2u, 3u, 8u, 9u, 11u, 0xFFFFFFFFu})
            EXPECT_EQ(TxProcessorFeature(feature), 0) << platform << " feature " << feature;
    }
}

// Unlike the feature queries, the MMX answer is cached after the first detection.
TEST_F(ProcessorDetectionTest, MmxIsDetectedOnceAndKept) {
    txplatform::SetProcessorOverride(kEverything);
    EXPECT_EQ(TxIsMMXProcessor(), 1);
    // The answer is kept for the process: a later change of processor (as
    // only a test can make) is not seen.
    txplatform::SetProcessorOverride(kNothing);
    EXPECT_EQ(TxIsMMXProcessor(), 1);

    // ResetProcessorDetection clears the cache. With kNothing the new answer is 0, and that 0 is
    // then kept just as the 1 was, even after the processor is switched back.
    txmath::ResetProcessorDetection();
    EXPECT_EQ(TxIsMMXProcessor(), 0);
    txplatform::SetProcessorOverride(kEverything);
    EXPECT_EQ(TxIsMMXProcessor(), 0);

    txmath::ResetProcessorDetection();
    // A faulting identification yields 0 rather than propagating a fault.
    txplatform::SetProcessorOverride(kFaulting);
    EXPECT_EQ(TxIsMMXProcessor(), 0);
}

TEST_F(ProcessorDetectionTest, DisableMmxWinsOnEveryCall) {
    txplatform::SetProcessorOverride(kEverything);
    ASSERT_EQ(TxIsMMXProcessor(), 1);

    // The switch is read on every call, so it overrides an MMX answer of 1 that is already cached.
    txplatform::RegistrySetDword(HKEY_LOCAL_MACHINE, kD3dKey, "DisableMMX", 1);
    EXPECT_EQ(TxIsMMXProcessor(), 0);
    // Switching it off again does not bring MMX back in this process.
    txplatform::RegistryRemoveValue(HKEY_LOCAL_MACHINE, kD3dKey, "DisableMMX");
    EXPECT_EQ(TxIsMMXProcessor(), 0);
}

// Each row resets both the registry and the detection cache, so neither a stored value nor a
// cached answer from an earlier row leaks into the next.
TEST_F(ProcessorDetectionTest, OnlyANonZeroDwordDisablesMmx) {
    txplatform::SetProcessorOverride(kEverything);
    const struct {
        const char* what;
        void (*store)();
        int expected;
    } cases[] = {
        {"absent", [] {}, 1},
        {"zero", [] { txplatform::RegistrySetDword(HKEY_LOCAL_MACHINE, kD3dKey, "DisableMMX", 0); },
         1},
        {"two", [] { txplatform::RegistrySetDword(HKEY_LOCAL_MACHINE, kD3dKey, "DisableMMX", 2); },
         0},
        {"other case",
         [] {
             // The key path and value name are spelled in other letter cases here, yet still
             // disable MMX, so the lookup ignores case. By the rows around it, only a nonzero
             // DWORD under HKEY_LOCAL_MACHINE counts: a string, a zero, or the same value under
             // HKEY_CURRENT_USER leaves MMX on.
             txplatform::RegistrySetDword(HKEY_LOCAL_MACHINE, "SOFTWARE\\DIRECT3D", "disablemmx",
                                          1);
         },
         0},
        {"a string",
         [] { txplatform::RegistrySetString(HKEY_LOCAL_MACHINE, kD3dKey, "DisableMMX", "1"); }, 1},
        {"another key",
         [] { txplatform::RegistrySetDword(HKEY_CURRENT_USER, kD3dKey, "DisableMMX", 1); }, 1},
    };
    for (const auto& c : cases) {
        txplatform::RegistryReset();
        txmath::ResetProcessorDetection();
        c.store();
        EXPECT_EQ(TxIsMMXProcessor(), c.expected) << c.what;
    }
}

TEST_F(ProcessorDetectionTest, DisableMmxFromTheRegistryFile) {
    // The value is loaded from registry-file text instead of being set directly. The key is
    // written in yet another casing and still matches.
    UseRegistryFile("[HKEY_LOCAL_MACHINE\\Software\\Direct3D]\n"
                    "\"DisableMMX\"=dword:00000001\n");
    txplatform::SetProcessorOverride(kEverything);
    EXPECT_EQ(TxIsMMXProcessor(), 0);
}

#if defined(__x86_64__)
TEST_F(ProcessorDetectionTest, RealX8664ProcessorHasMmxSseAndSse2) {
    // With no overrides the real processor answers. Every x86-64 processor has MMX, SSE and SSE2,
    // and the host reports itself as NT-family, so all three must be on unless the test
    // environment presents a different processor.
    if (txtest::PresentedProcessor()) GTEST_SKIP() << "another processor is presented";
    // No overrides: what an NT-family host with a real processor reports.
    EXPECT_EQ(TxIsMMXProcessor(), 1);
    EXPECT_NE(TxProcessorFeature(kSse), 0);
    EXPECT_NE(TxProcessorFeature(kSse2), 0);
}
#endif

} // namespace
