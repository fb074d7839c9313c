// A clean start for tests of the processor detection and the math dispatch
// table: no registry file, an empty registry, the MMX flag untested and the
// dispatch table back to its initialising stubs; the real system, the real
// processor and the stubs again afterwards.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "mathlib/math_slots.h"
#include "mathlib/processor_internal.h"
#include "tx/win32_system.h"
#include "support/test_support.h"

// The project's internals, used unqualified.
using namespace txlib;
using namespace txwin32;

namespace mathtest {

inline const char kD3dKey[] = "Software\\Direct3D";

class MathEnvironmentTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* file = std::getenv("TX_REGISTRY_FILE");
        hadFile_ = file != nullptr;
        if (hadFile_) file_ = file;
        unsetenv("TX_REGISTRY_FILE");
        txplatform::RegistryReset();
        txmath::ResetProcessorDetection();
        txmath::ResetMathDispatch();
    }
    void TearDown() override {
        txplatform::ClearVersionOverride();
        txplatform::ClearProcessorOverride();
        if (hadFile_) {
            setenv("TX_REGISTRY_FILE", file_.c_str(), 1);
        } else {
            unsetenv("TX_REGISTRY_FILE");
        }
        txplatform::RegistryReset();
        txmath::ResetProcessorDetection();
        txmath::ResetMathDispatch();
    }

    // Loads the registry from a file holding `text`, as TX_REGISTRY_FILE
    // names it.
    void UseRegistryFile(const std::string& text) {
        const std::string path = registryDir_.File("registry.txt");
        ASSERT_TRUE(
            txtest::WriteFileBytes(path, std::vector<unsigned char>(text.begin(), text.end())));
        setenv("TX_REGISTRY_FILE", path.c_str(), 1);
        txplatform::RegistryReset();
    }

private:
    bool hadFile_ = false;
    std::string file_;
    txtest::TempDir registryDir_;
};

// Tests of what the plain variants compute, through the public entries.
class PlainMathTest : public ::testing::Test {
protected:
    void SetUp() override { TxCpuOptimizations(0); }
    void TearDown() override { txmath::ResetMathDispatch(); }
};

} // namespace mathtest
