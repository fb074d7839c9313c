/*
 * Finds where test inputs live, from environment variables with build-time fallbacks, reads and
 * writes whole files, and provides a self-removing temporary folder plus a fixture that compares
 * the runtime's live-object count across each test. Corpus lookups return an empty string instead
 * of failing, which lets TX_REQUIRE_CORPUS_FILE skip a test.
 */
#include "support/test_support.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/runtime/runtime_control.h"

// The project's internals, used unqualified.
using namespace txlib;
using namespace txwin32;

namespace txtest {

namespace fs = std::filesystem;

const char* PresentedProcessor() {
    const char* name = std::getenv("TX_TEST_PROCESSOR");
    // An empty variable counts as unset, so TX_TEST_PROCESSOR set to nothing means no presented
    // processor.
    return name && *name ? name : nullptr;
}

std::string CorpusDir() {
    const char* fromEnv = std::getenv("TX_CORPUS_DIR");
    const std::string dir = (fromEnv && *fromEnv) ? fromEnv : TX_SOURCE_CORPUS_DIR;
    std::error_code ec;
    // The non-throwing overload turns a missing or unreadable folder into an empty result rather
    // than an exception.
    return fs::is_directory(dir, ec) ? dir : std::string();
}

std::string CorpusPath(const std::string& relative) {
    const std::string dir = CorpusDir();
    if (dir.empty()) return {};
    const std::string path = dir + "/" + relative;
    std::error_code ec;
    return fs::exists(path, ec) ? path : std::string();
}

std::string TestDataPath(const std::string& relative) {
    return std::string(TX_TEST_DATA_DIR) + "/" + relative;
}

std::vector<unsigned char> ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in),
                                      std::istreambuf_iterator<char>());
}

bool WriteFileBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    // An error while opening or advancing the iterator ends the loop quietly, keeping whatever
    // names were already read.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        names.push_back(it->path().filename().string());
    // directory_iterator yields entries in no specified order, so sorting makes results
    // comparable.
    std::sort(names.begin(), names.end());
    return names;
}

TempDir::TempDir() {
    std::string pattern = (fs::temp_directory_path() / "txtest-XXXXXX").string();
    // mkdtemp creates the folder and fills in the XXXXXX in place; on failure path_ stays empty,
    // which the destructor takes as nothing to remove.
    if (char* made = mkdtemp(pattern.data())) path_ = made;
}

TempDir::~TempDir() {
    if (path_.empty()) return;
    std::error_code ec;
    fs::remove_all(path_, ec);
}

void LiveObjectTest::SetUp() {
    // Taken per test, so only the change across the test body is checked.
    liveAtStart_ = txplatform::LiveObjectCount();
}

void LiveObjectTest::TearDown() {
    EXPECT_EQ(txplatform::LiveObjectCount(), liveAtStart_)
        << "runtime objects were left alive by the test";
}

} // namespace txtest
