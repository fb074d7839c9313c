// Every input that ever crashed, hung, over-allocated or broke a promise of
// a fuzz target, fed again to the same target body (tests/data/crashers/
// <target>/). The bodies make their own checks: in this build a broken
// promise fails the test, and a crash or sanitizer report ends it.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "fuzz_targets.h"
#include "support/test_support.h"

namespace {

using Body = int (*)(const uint8_t* data, size_t size);

struct Target {
    const char* folder;
    Body body;
};

const Target kTargets[] = {
    {"reader_chain", txfuzz::FuzzReaderChain},
    {"texture_create", txfuzz::FuzzTextureCreate},
    {"surface_load", txfuzz::FuzzSurfaceLoad},
    {"save_roundtrip", txfuzz::FuzzSaveRoundTrip},
};

// A broken promise leaves the body at once, as the abort of the fuzzer
// would, and names itself to the test.
void ThrowFinding(const char* what) {
    throw std::runtime_error(what);
}

class CrasherReplay : public ::testing::TestWithParam<Target> {
protected:
    void SetUp() override { txfuzz::SetFailureHandler(ThrowFinding); }
    void TearDown() override { txfuzz::SetFailureHandler(nullptr); }
};

TEST_P(CrasherReplay, EveryCrasherRunsClean) {
    const std::string folder = txtest::TestDataPath(std::string("crashers/") + GetParam().folder);
    const std::vector<std::string> names = txtest::FilesIn(folder);
    if (names.empty()) GTEST_SKIP() << "no crashers in " << folder;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const std::vector<unsigned char> input = txtest::ReadFileBytes(folder + "/" + name);
        try {
            EXPECT_EQ(GetParam().body(input.data(), input.size()), 0);
        } catch (const std::exception& finding) {
            ADD_FAILURE() << finding.what();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, CrasherReplay, ::testing::ValuesIn(kTargets),
                         [](const ::testing::TestParamInfo<Target>& target) {
                             return std::string(target.param.folder);
                         });

} // namespace
