// The version query, the processor identification instruction and the
// processor-feature query, with the test overrides.
#include <cstring>
#include <string>
#include <vector>

#include "tx/win32_system.h"
#include "support/test_support.h"

// The project's internals, used unqualified.
using namespace txlib;
using namespace txwin32;

namespace {

// Feature bits as the identification instruction reports them: MMX, SSE and SSE2 sit in EDX of
// leaf 1, and the 3DNow! bit sits in EDX of leaf 0x80000001. The test below reads them there.
constexpr uint32_t kMmx = 1u << 23, kSse = 1u << 25, kSse2 = 1u << 26, k3dNow = 1u << 31;
constexpr uint32_t kAvx2 = 1u << 5; // leaf 7, EBX

// Restores the real version and processor whatever a test presented.
class PresentedSystemTest : public ::testing::Test {
protected:
    // Clearing both overrides after every test stops a presented version or processor from leaking
    // into later tests, including ones that assert the host's real values.
    void TearDown() override {
        txplatform::ClearVersionOverride();
        txplatform::ClearProcessorOverride();
    }
};

// The record is filled with a byte pattern first, so a field the query leaves unwritten shows up
// as that pattern instead of passing as zero. Only the size field is set, because the query checks
// it (see WrongRecordSizeIsRefused).
OSVERSIONINFOA QueryVersion(BOOL* ok) {
    OSVERSIONINFOA info;
    std::memset(&info, 0xCD, sizeof(info));
    info.dwOSVersionInfoSize = sizeof(info);
    *ok = GetVersionExA(&info);
    return info;
}

// Without an override the query reports an NT platform at 5.1 build 2600 with an empty
// service-pack string. An override replaces the platform, both version numbers and the build
// number, and clearing it mid-test brings the NT answer back before TearDown runs.
TEST_F(PresentedSystemTest, VersionIsNtUnlessOverridden) {
    BOOL ok = FALSE;
    OSVERSIONINFOA info = QueryVersion(&ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(info.dwPlatformId, VER_PLATFORM_WIN32_NT);
    EXPECT_EQ(info.dwMajorVersion, 5u);
    EXPECT_EQ(info.dwMinorVersion, 1u);
    EXPECT_EQ(info.dwBuildNumber, 2600u);
    EXPECT_EQ(info.szCSDVersion[0], '\0');

    // The build number is checked back whole, so it must pass through with its high bits intact.
    txplatform::SetVersionOverride(VER_PLATFORM_WIN32_WINDOWS, 4, 10, 0x040A07CE);
    info = QueryVersion(&ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(info.dwPlatformId, VER_PLATFORM_WIN32_WINDOWS);
    EXPECT_EQ(info.dwMajorVersion, 4u);
    EXPECT_EQ(info.dwMinorVersion, 10u);
    EXPECT_EQ(info.dwBuildNumber, 0x040A07CEu);

    txplatform::ClearVersionOverride();
    info = QueryVersion(&ok);
    EXPECT_EQ(info.dwPlatformId, VER_PLATFORM_WIN32_NT);
}

TEST(Version, WrongRecordSizeIsRefused) {
    static_assert(sizeof(OSVERSIONINFOA) == 148, "the size callers pass");
    // 148 is the one size accepted. Zero, one byte short, one byte over and 156, the size of the
    // extended record OSVERSIONINFOEXA, must each fail with ERROR_INVALID_PARAMETER.
    for (DWORD size : {0u, 147u, 149u, 156u}) {
        OSVERSIONINFOA info{};
        info.dwOSVersionInfoSize = size;
        // Clearing the last error first means the expected ERROR_INVALID_PARAMETER must come from
        // this refused call.
        SetLastError(ERROR_SUCCESS);
        EXPECT_FALSE(GetVersionExA(&info)) << size;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << size;
        // The record starts zeroed, so a platform id of zero shows the refusal wrote nothing into
        // it.
        EXPECT_EQ(info.dwPlatformId, 0u) << "filled in despite the refusal";
    }
    // A null record is refused with the same error.
    EXPECT_FALSE(GetVersionExA(nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

// Presents each processor in the table and checks that the identification leaves and the feature
// query agree with its flags. Every other bit must still match the real processor, which is read
// beforehand with the override cleared.
TEST_F(PresentedSystemTest, OverrideReplacesOnlyTheFourFeatureBits) {
    // The real processor's answers, not those of a processor the test
    // program may present (TX_TEST_PROCESSOR).
    txplatform::ClearProcessorOverride();
    txplatform::CpuidRegisters real1{}, realExt{};
    const bool haveReal1 = txplatform::Cpuid(1, &real1);
    const bool haveRealExt = txplatform::Cpuid(0x80000001u, &realExt);
    txplatform::CpuidRegisters real7{};
    // Leaf 7 is asked only when leaf 0 reports 7 or more as its highest leaf. real7 first holds
    // leaf 0's answer and is then overwritten by leaf 7's.
    const bool haveReal7 =
        txplatform::Cpuid(0, &real7) && real7.eax >= 7 && txplatform::Cpuid(7, &real7);

    // The fifth field is false in every row, so identification answers throughout;
    // FaultingIdentificationMeansNoFeatures is where it is set.
    const txplatform::ProcessorOverride processors[] = {
        {false, false, false, false, false, false}, {true, false, false, false, false, false},
        {true, true, false, false, false, false},   {true, true, true, false, false, false},
        {true, false, false, true, false, false},   {false, false, true, true, false, false},
        {true, true, true, false, false, true},
    };
    for (const auto& p : processors) {
        txplatform::SetProcessorOverride(p);
        // Labels each failure with the four flags under test, in field order.
        const std::string row =
            testing::PrintToString(std::vector<bool>{p.mmx, p.sse, p.sse2, p.amd3dNow});

        txplatform::CpuidRegisters r{};
        ASSERT_TRUE(txplatform::Cpuid(0, &r)) << row;
        EXPECT_GE(r.eax, 1u) << row;
        ASSERT_TRUE(txplatform::Cpuid(1, &r)) << row;
        EXPECT_EQ((r.edx & kMmx) != 0, p.mmx) << row;
        EXPECT_EQ((r.edx & kSse) != 0, p.sse) << row;
        EXPECT_EQ((r.edx & kSse2) != 0, p.sse2) << row;
        // The comparison with real values runs only when the real leaf answered, since otherwise
        // there is nothing to compare against.
        if (haveReal1) {
            // Masking out the three presented bits shows the override changes no other EDX bit,
            // and ECX must pass through whole.
            EXPECT_EQ(r.edx & ~(kMmx | kSse | kSse2), real1.edx & ~(kMmx | kSse | kSse2)) << row;
            EXPECT_EQ(r.ecx, real1.ecx) << row;
        }
        // Under an override the extended range must reach 0x80000001 whatever the host reports,
        // since the 3DNow! flag lives there.
        ASSERT_TRUE(txplatform::Cpuid(0x80000000u, &r)) << row;
        EXPECT_GE(r.eax, 0x80000001u) << row;
        ASSERT_TRUE(txplatform::Cpuid(0x80000001u, &r)) << row;
        EXPECT_EQ((r.edx & k3dNow) != 0, p.amd3dNow) << row;
        if (haveRealExt) {
            EXPECT_EQ(r.edx & ~k3dNow, realExt.edx & ~k3dNow) << row;
        }

        // AVX2 only goes away: a presented processor never claims what the
        // real one would fault on.
        if (haveReal7) {
            ASSERT_TRUE(txplatform::Cpuid(7, &r)) << row;
            // Presented AVX2 is the AND of the row's flag and the real bit, so a row asking for
            // AVX2 on a host without it still reads absent.
            EXPECT_EQ((r.ebx & kAvx2) != 0, p.avx2 && (real7.ebx & kAvx2) != 0) << row;
            EXPECT_EQ(r.ebx & ~kAvx2, real7.ebx & ~kAvx2) << row;
        }

        // Each feature query answer must match the presented flag, not the host's.
        EXPECT_EQ(IsProcessorFeaturePresent(PF_MMX_INSTRUCTIONS_AVAILABLE) != 0, p.mmx) << row;
        EXPECT_EQ(IsProcessorFeaturePresent(PF_XMMI_INSTRUCTIONS_AVAILABLE) != 0, p.sse) << row;
        EXPECT_EQ(IsProcessorFeaturePresent(PF_XMMI64_INSTRUCTIONS_AVAILABLE) != 0, p.sse2) << row;
        EXPECT_EQ(IsProcessorFeaturePresent(PF_3DNOW_INSTRUCTIONS_AVAILABLE) != 0, p.amd3dNow)
            << row;
    }
}

// With the fifth field set, every identification leaf asked here fails. Each feature query then
// reads absent, including RDTSC and compare-exchange-double, which no flag controls.
TEST_F(PresentedSystemTest, FaultingIdentificationMeansNoFeatures) {
    txplatform::SetProcessorOverride({true, true, true, true, true, false});
    txplatform::CpuidRegisters r{};
    for (uint32_t leaf : {0u, 1u, 0x80000000u, 0x80000001u})
        EXPECT_FALSE(txplatform::Cpuid(leaf, &r)) << leaf;
    for (DWORD feature : {PF_MMX_INSTRUCTIONS_AVAILABLE, PF_XMMI_INSTRUCTIONS_AVAILABLE,
                          PF_XMMI64_INSTRUCTIONS_AVAILABLE, PF_3DNOW_INSTRUCTIONS_AVAILABLE,
                          PF_RDTSC_INSTRUCTION_AVAILABLE, PF_COMPARE_EXCHANGE_DOUBLE})
        EXPECT_FALSE(IsProcessorFeaturePresent(feature)) << feature;
}

TEST(Processor, RealFeaturesFollowTheHost) {
    // Skipped when the test program presents a processor, because the checks below expect the
    // host's own answers.
    if (txtest::PresentedProcessor()) GTEST_SKIP() << "another processor is presented";
    txplatform::CpuidRegisters r{};
    // A null register record makes the call fail.
    EXPECT_FALSE(txplatform::Cpuid(0, nullptr));
#if defined(__x86_64__)
    // Every x86-64 processor has these.
    ASSERT_TRUE(txplatform::Cpuid(1, &r));
    // These five must be present on any x86-64 host. 3DNow! need only agree with the real extended
    // leaf, and reads absent when that leaf fails.
    for (DWORD feature : {PF_MMX_INSTRUCTIONS_AVAILABLE, PF_XMMI_INSTRUCTIONS_AVAILABLE,
                          PF_XMMI64_INSTRUCTIONS_AVAILABLE, PF_RDTSC_INSTRUCTION_AVAILABLE,
                          PF_COMPARE_EXCHANGE_DOUBLE})
        EXPECT_TRUE(IsProcessorFeaturePresent(feature)) << feature;
    txplatform::CpuidRegisters ext{};
    const bool has3dNow = txplatform::Cpuid(0x80000001u, &ext) && (ext.edx & k3dNow) != 0;
    EXPECT_EQ(IsProcessorFeaturePresent(PF_3DNOW_INSTRUCTIONS_AVAILABLE) != 0, has3dNow);
#elif !defined(__i386__)
    EXPECT_FALSE(txplatform::Cpuid(1, &r));
    EXPECT_FALSE(IsProcessorFeaturePresent(PF_MMX_INSTRUCTIONS_AVAILABLE));
#endif
    // Questions without an answer here read as "absent".
    for (DWORD feature : {PF_FLOATING_POINT_PRECISION_ERRATA, PF_FLOATING_POINT_EMULATED, 4u, 5u,
                          9u, 99u, 0xFFFFFFFFu})
        EXPECT_FALSE(IsProcessorFeaturePresent(feature)) << feature;
}

} // namespace
