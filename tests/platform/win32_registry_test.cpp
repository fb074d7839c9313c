// The registry: the file it is loaded from, the query semantics and the key
// handles.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tx/win32_system.h"
#include "support/test_support.h"

// The project's internals, used unqualified.
using namespace txlib;
using namespace txwin32;

namespace {

// The one key path these tests query. It opens whether or not the loaded file mentions it
// (Direct3DKeyExistsWithoutAFile).
const char kD3dKey[] = "Software\\Direct3D";

// Points TX_REGISTRY_FILE at a file of the test's making and puts the
// variable and the store back afterwards.
class RegistryTest : public ::testing::Test {
protected:
    // Saves the caller's TX_REGISTRY_FILE, then unsets it and resets the store, so no file named
    // by the environment shapes the test.
    void SetUp() override {
        const char* previous = std::getenv("TX_REGISTRY_FILE");
        hadPrevious_ = previous != nullptr;
        if (hadPrevious_) previous_ = previous;
        unsetenv("TX_REGISTRY_FILE");
        txplatform::RegistryReset();
    }
    // Puts back the saved variable, or leaves it unset, then resets again so values set through
    // the controls or loaded from a test's file do not outlive that test.
    void TearDown() override {
        if (hadPrevious_) {
            setenv("TX_REGISTRY_FILE", previous_.c_str(), 1);
        } else {
            unsetenv("TX_REGISTRY_FILE");
        }
        txplatform::RegistryReset();
    }

    // The file takes effect through the reset that follows setting the variable. A failed write
    // returns from this helper alone, and the test then runs on without the file.
    void LoadText(const std::string& text) {
        const std::string path = dir_.File("registry.txt");
        ASSERT_TRUE(
            txtest::WriteFileBytes(path, std::vector<unsigned char>(text.begin(), text.end())));
        setenv("TX_REGISTRY_FILE", path.c_str(), 1);
        txplatform::RegistryReset();
    }

    // Opening uses EXPECT, not ASSERT, so a failed open still returns its null key. Later calls on
    // that key then fail with ERROR_INVALID_HANDLE.
    HKEY OpenD3d() {
        HKEY key = nullptr;
        EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kD3dKey, 0, KEY_READ, &key), ERROR_SUCCESS);
        return key;
    }

    // The value under Software\Direct3D: status, type and bytes.
    LONG Query(const char* name, DWORD* type, std::vector<BYTE>* data) {
        // The 256-byte buffer bounds what can be read. A larger value would return ERROR_MORE_DATA
        // and leave data untouched, because data is filled only on success.
        HKEY key = OpenD3d();
        BYTE buffer[256];
        DWORD size = sizeof(buffer);
        const LONG status = RegQueryValueExA(key, name, nullptr, type, buffer, &size);
        RegCloseKey(key);
        if (status == ERROR_SUCCESS) data->assign(buffer, buffer + size);
        return status;
    }

    // Returns 0 unless the value is exactly four bytes, so a bad value is reported by the EXPECTs
    // and never read out of range.
    DWORD QueryDword(const char* name) {
        DWORD type = REG_NONE;
        std::vector<BYTE> data;
        EXPECT_EQ(Query(name, &type, &data), ERROR_SUCCESS) << name;
        EXPECT_EQ(type, REG_DWORD) << name;
        DWORD value = 0;
        if (data.size() == sizeof(value)) std::memcpy(&value, data.data(), sizeof(value));
        return value;
    }

    txtest::TempDir dir_;

private:
    // Tells an unset variable apart from one set to an empty string, so TearDown restores exactly
    // what SetUp found.
    bool hadPrevious_ = false;
    std::string previous_;
};

// REG_SZ data as the store returns it: the text plus its terminating zero byte, so "abcdef"
// becomes 7 bytes.
std::vector<BYTE> StringBytes(const std::string& text) {
    std::vector<BYTE> bytes(text.begin(), text.end());
    bytes.push_back(0);
    return bytes;
}

// Even with no file, HKLM Software\Direct3D opens and lacks DisableMMX. Other paths, and the same
// path under HKEY_CURRENT_USER, do not exist.
TEST_F(RegistryTest, Direct3DKeyExistsWithoutAFile) {
    // The variable names a file that is not there: an empty store.
    setenv("TX_REGISTRY_FILE", dir_.File("absent.txt").c_str(), 1);
    txplatform::RegistryReset();
    HKEY key = OpenD3d();
    DWORD type = 0;
    // Null data and size pointers ask only whether the value exists.
    EXPECT_EQ(RegQueryValueExA(key, "DisableMMX", nullptr, &type, nullptr, nullptr),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);

    HKEY other = nullptr;
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Elsewhere", 0, KEY_READ, &other),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kD3dKey, 0, KEY_READ, &other), ERROR_FILE_NOT_FOUND);
}

// Walks the parser through each accepted form and each rejected one. A rejected line is dropped on
// its own while its neighbours still load.
TEST_F(RegistryTest, FileIsParsedAndMalformedLinesAreSkipped) {
    LoadText("; a comment\r\n"
             "\"Orphan\"=dword:00000001\n" // before any header
             "# another comment\n"
             "[hkey_local_machine\\SOFTWARE\\direct3d]\r\n"
             "\"DisableMMX\"=dword:00000001\r\n"
             "  \"DisableV3ODUVAR\" = DWORD:FfFf0002  \n"
             "\"Name\"=\"say \\\"hi\\\" \\\\ bye\"\n"
             "\"Bytes\"=hex:01,2,ff\n"
             "@=\"default\"\n"
             "\"TooLong\"=dword:123456789\n"
             "\"NotHex\"=dword:12g4\n"
             "\"Empty\"=dword:\n"
             "\"Open\"=\"no closing quote\n"
             "\"BadEscape\"=\"a\\nb\"\n"
             "\"Trailing\"=\"text\" junk\n"
             "\"NoEquals\" dword:00000001\n"
             "\"BadHex\"=hex:01,,02\n"
             "NoQuotes=dword:00000001\n"
             "[HKEY_NOWHERE\\Software\\Direct3D]\n"
             "\"Lost\"=dword:00000001\n"
             "[HKLM\\Software\\Direct3D\n"
             "\"AlsoLost\"=dword:00000001\n"
             "[HKLM\\Software\\Other]\n"
             "\"Elsewhere\"=dword:00000007\n"
             "[HKLM\\Software\\Direct3D]\n"
             "\"Later\"=dword:0000000a");

    // Header roots, key paths, the dword prefix, hex digits and value names all match without
    // regard to case. Spaces around the name, the equals sign and the value, and CRLF endings, are
    // ignored.
    EXPECT_EQ(QueryDword("DisableMMX"), 1u);
    EXPECT_EQ(QueryDword("disablev3oduvar"), 0xFFFF0002u);
    // Later comes from a second section for the same key, on the file's last line with no newline,
    // and joins the values of the first section.
    EXPECT_EQ(QueryDword("LATER"), 10u);

    DWORD type = 0;
    std::vector<BYTE> data;
    ASSERT_EQ(Query("Name", &type, &data), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(data, StringBytes("say \"hi\" \\ bye"));
    ASSERT_EQ(Query("Bytes", &type, &data), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_BINARY);
    // Hex list items may be a single digit, so "2" reads as 0x02.
    EXPECT_EQ(data, (std::vector<BYTE>{0x01, 0x02, 0xFF}));
    // A null value name reaches the @ default value.
    ASSERT_EQ(Query(nullptr, &type, &data), ERROR_SUCCESS);
    EXPECT_EQ(data, StringBytes("default"));

    // Orphan comes before any header, TooLong has nine digits, an empty item rejects BadHex and
    // NoQuotes has an unquoted name. An unknown root and an unclosed bracket each lose the lines
    // under them, and Elsewhere belongs to another key.
    for (const char* skipped :
         {"Orphan", "TooLong", "NotHex", "Empty", "Open", "BadEscape", "Trailing", "NoEquals",
          "BadHex", "NoQuotes", "Lost", "AlsoLost", "Elsewhere"}) {
        EXPECT_EQ(Query(skipped, &type, &data), ERROR_FILE_NOT_FOUND) << skipped;
    }
    // Key paths also match without case, so software\other finds the section whose header used the
    // HKLM short root.
    HKEY other = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "software\\other", 0, KEY_READ, &other),
              ERROR_SUCCESS);
    DWORD size = sizeof(DWORD);
    DWORD value = 0;
    EXPECT_EQ(RegQueryValueExA(other, "elsewhere", nullptr, &type, reinterpret_cast<BYTE*>(&value),
                               &size),
              ERROR_SUCCESS);
    EXPECT_EQ(value, 7u);
    RegCloseKey(other);
}

// Since 7919 is odd, i*7919 mod 256 runs through every byte value once per 256 bytes, zero,
// newline and brackets included. The parser must survive all of it and still load the section
// after it.
TEST_F(RegistryTest, BinaryGarbageIsHarmless) {
    std::string garbage;
    for (int i = 0; i < 4096; ++i)
        garbage.push_back(static_cast<char>((i * 7919) % 256));
    LoadText(garbage + "\n[HKLM\\Software\\Direct3D]\n\"After\"=dword:00000003\n");
    EXPECT_EQ(QueryDword("After"), 3u);
}

TEST_F(RegistryTest, QueryFollowsTheSizeProtocol) {
    txplatform::RegistrySetString(HKEY_LOCAL_MACHINE, kD3dKey, "Name", "abcdef");
    HKEY key = OpenD3d();

    // Size query: no buffer, the size (terminator included) comes back.
    DWORD type = 0, size = 0;
    // 7 is the six letters of "abcdef" plus the terminator.
    EXPECT_EQ(RegQueryValueExA(key, "Name", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(size, 7u);

    // Too small: ERROR_MORE_DATA, the size needed, the buffer untouched.
    BYTE small[4] = {'#', '#', '#', '#'};
    size = sizeof(small);
    type = 0;
    // A short buffer still gets the type and the needed size written back, but no bytes of data.
    EXPECT_EQ(RegQueryValueExA(key, "Name", nullptr, &type, small, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 7u);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(small[0], '#');

    // Exactly enough.
    BYTE exact[7];
    size = sizeof(exact);
    // A null type pointer is allowed. The seven bytes include the terminator, so the buffer reads
    // as a C string.
    EXPECT_EQ(RegQueryValueExA(key, "Name", nullptr, nullptr, exact, &size), ERROR_SUCCESS);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(exact)), "abcdef");

    // Only whether it exists.
    EXPECT_EQ(RegQueryValueExA(key, "Name", nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(RegQueryValueExA(key, "Absent", nullptr, nullptr, nullptr, nullptr),
              ERROR_FILE_NOT_FOUND);

    // Bad calls.
    DWORD reserved = 0;
    // A non-null reserved argument is refused, and so is a data buffer given without a size to
    // bound it.
    EXPECT_EQ(RegQueryValueExA(key, "Name", &reserved, &type, nullptr, &size),
              ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegQueryValueExA(key, "Name", nullptr, &type, exact, nullptr),
              ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
}

// Handles name keys, not snapshots: a value set after they were opened is seen through them.
TEST_F(RegistryTest, KeyHandlesAreValidated) {
    HKEY software = nullptr;
    // A trailing backslash is tolerated, and the name is matched without case.
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\", 0, KEY_READ, &software),
              ERROR_SUCCESS);
    HKEY d3d = nullptr;
    ASSERT_EQ(RegOpenKeyExA(software, "direct3d", 0, KEY_READ, &d3d), ERROR_SUCCESS);
    HKEY same = nullptr;
    // A null subkey opens the same key again under a new handle, which must be closed on its own.
    ASSERT_EQ(RegOpenKeyExA(d3d, nullptr, 0, KEY_READ, &same), ERROR_SUCCESS);
    EXPECT_NE(same, d3d);
    // Set after same was opened, then read back through it under a lowercase name.
    txplatform::RegistrySetDword(HKEY_LOCAL_MACHINE, kD3dKey, "V", 5);
    DWORD value = 0, size = sizeof(value);
    EXPECT_EQ(RegQueryValueExA(same, "v", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(value, 5u);

    HKEY unused = nullptr;
    // A leading backslash, or an empty component between two backslashes, makes the path unknown
    // instead of being collapsed.
    for (const char* malformed : {"\\Software", "Software\\\\Direct3D"}) {
        EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, malformed, 0, KEY_READ, &unused),
                  ERROR_FILE_NOT_FOUND)
            << malformed;
    }
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kD3dKey, 0, KEY_READ, nullptr),
              ERROR_INVALID_PARAMETER);

    // Each handle closes once. After that, d3d, like a made-up value or null, fails every call
    // with ERROR_INVALID_HANDLE.
    for (HKEY key : {software, d3d, same})
        EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    const HKEY bogus = reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x4321));
    for (HKEY dead : {d3d, bogus, static_cast<HKEY>(nullptr)}) {
        EXPECT_EQ(RegCloseKey(dead), ERROR_INVALID_HANDLE);
        EXPECT_EQ(RegQueryValueExA(dead, "V", nullptr, nullptr, nullptr, nullptr),
                  ERROR_INVALID_HANDLE);
        EXPECT_EQ(RegOpenKeyExA(dead, nullptr, 0, KEY_READ, &unused), ERROR_INVALID_HANDLE);
    }
    // The predefined roots cannot be closed away.
    EXPECT_EQ(RegCloseKey(HKEY_LOCAL_MACHINE), ERROR_SUCCESS);
    // Closing the root reported success, yet the root still works as a parent.
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kD3dKey, 0, KEY_READ, &unused), ERROR_SUCCESS);
    RegCloseKey(unused);
}

// Control calls edit the loaded store directly, and RegistryReset discards every such edit by
// rebuilding from the file.
TEST_F(RegistryTest, ControlsChangeTheStoreUntilReset) {
    LoadText("[HKEY_LOCAL_MACHINE\\Software\\Direct3D]\n\"DisableMMX\"=dword:00000001\n");
    EXPECT_EQ(QueryDword("DisableMMX"), 1u);

    // Value names in the controls also match without case, so DISABLEMMX overwrites DisableMMX
    // instead of adding a second value.
    txplatform::RegistrySetDword(HKEY_LOCAL_MACHINE, kD3dKey, "DISABLEMMX", 0);
    EXPECT_EQ(QueryDword("DisableMMX"), 0u);

    // A string where a number is expected keeps its own type.
    txplatform::RegistrySetString(HKEY_LOCAL_MACHINE, kD3dKey, "DisableMMX", "1");
    DWORD type = 0;
    std::vector<BYTE> data;
    ASSERT_EQ(Query("DisableMMX", &type, &data), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(data, StringBytes("1"));

    // Removal matches without case as well.
    txplatform::RegistryRemoveValue(HKEY_LOCAL_MACHINE, kD3dKey, "disablemmx");
    EXPECT_EQ(Query("DisableMMX", &type, &data), ERROR_FILE_NOT_FOUND);

    // New keys come into being with their first value, parents included.
    txplatform::RegistrySetDword(HKEY_CURRENT_USER, "A\\B", "X", 9);
    HKEY parent = nullptr;
    // Setting X under A\B also created A, which opens here by a lowercase name.
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "a", 0, KEY_READ, &parent), ERROR_SUCCESS);
    RegCloseKey(parent);

    txplatform::RegistryReset();
    // After the reset the file's value is back, and the HKEY_CURRENT_USER keys the controls made
    // are gone.
    EXPECT_EQ(QueryDword("DisableMMX"), 1u);
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "a", 0, KEY_READ, &parent), ERROR_FILE_NOT_FOUND);
}

} // namespace
