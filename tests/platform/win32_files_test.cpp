// Files, mappings and handles of the system services.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tx/win32_system.h"
#include "support/test_support.h"

// The project's internals, used unqualified.
using namespace txlib;
using namespace txwin32;

namespace {

using txtest::ReadFileBytes;
using txtest::WriteFileBytes;

// Copies the characters of text into a byte vector, with no terminating zero, so it can be
// compared with ReadFileBytes results.
std::vector<unsigned char> Bytes(const std::string& text) {
    return std::vector<unsigned char>(text.begin(), text.end());
}

// Fixture for file tests. Each test gets its own fixture instance, and with it its own TempDir;
// Path names a file inside it.
class FilesTest : public ::testing::Test {
protected:
    std::string Path(const std::string& name) const { return dir_.File(name); }

    // Wraps CreateFileA with no security attributes, normal attributes and no template. On failure
    // it returns INVALID_HANDLE_VALUE and leaves the cause in GetLastError.
    HANDLE Open(const std::string& name, DWORD access, DWORD share, DWORD disposition) {
        return CreateFileA(Path(name).c_str(), access, share, nullptr, disposition,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    }

    // Everything a file handle offers, read through ReadFile.
    std::string ReadAll(HANDLE file) {
        // Reads until ReadFile fails or reports zero bytes, which marks the end of the file. A
        // failure ends the loop quietly, returning whatever was read so far. The 43-byte sentence
        // in the first test takes six reads of 7, one of 1, then a read of 0.
        std::string out;
        char buffer[7]; // small, so that several calls are needed
        DWORD got = 0;
        while (ReadFile(file, buffer, sizeof(buffer), &got, nullptr) && got != 0)
            out.append(buffer, got);
        return out;
    }

    // One per fixture instance, so tests do not see each other's files.
    txtest::TempDir dir_;
};

TEST_F(FilesTest, WrittenBytesReadBackThroughHandleAndMapping) {
    const std::string text = "The quick brown fox jumps over the lazy dog";
    HANDLE out = Open("a.bin", GENERIC_WRITE, 0, CREATE_NEW);
    ASSERT_NE(out, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr));
    EXPECT_EQ(written, text.size());
    ASSERT_TRUE(CloseHandle(out));
    EXPECT_EQ(ReadFileBytes(Path("a.bin")), Bytes(text));

    HANDLE in = Open("a.bin", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    ASSERT_NE(in, INVALID_HANDLE_VALUE);
    // high is preset to 123, so the check below shows that GetFileSize really wrote 0 into it
    // rather than leaving it alone.
    DWORD high = 123;
    EXPECT_EQ(GetFileSize(in, &high), text.size());
    EXPECT_EQ(high, 0u);
    EXPECT_EQ(ReadAll(in), text);

    // A maximum size of 0, 0 maps the whole file as it now stands.
    HANDLE mapping = CreateFileMappingA(in, nullptr, PAGE_READONLY, 0, 0, nullptr);
    ASSERT_NE(mapping, nullptr);
    // The mapping keeps the file open once the file handle is gone.
    ASSERT_TRUE(CloseHandle(in));
    const void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
    ASSERT_NE(view, nullptr);
    // The mapping handle is closed before the view is read; the view alone must keep the mapped
    // bytes reachable.
    ASSERT_TRUE(CloseHandle(mapping));
    EXPECT_EQ(std::memcmp(view, text.data(), text.size()), 0);
    EXPECT_TRUE(UnmapViewOfFile(view));

    // Resetting the last error keeps a stale value from passing the check. A second unmap of the
    // same address fails with ERROR_INVALID_PARAMETER.
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(UnmapViewOfFile(view));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(FilesTest, EmptyFileCannotBeMapped) {
    ASSERT_TRUE(WriteFileBytes(Path("empty"), {}));
    HANDLE in = Open("empty", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    ASSERT_NE(in, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetFileSize(in, nullptr), 0u);
    // Mapping the whole of a zero-byte file is refused with ERROR_FILE_INVALID rather than
    // yielding an empty mapping.
    EXPECT_EQ(CreateFileMappingA(in, nullptr, PAGE_READONLY, 0, 0, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_INVALID));
    EXPECT_TRUE(CloseHandle(in));
}

TEST_F(FilesTest, ViewsRespectTheMappingBounds) {
    // Two allocation units plus a little, each unit filled with its number.
    std::vector<unsigned char> bytes(2 * 65536 + 10);
    // Byte i holds i / 65536. Bytes 0 to 65535 read 0, bytes 65536 to 131071 read 1, and the last
    // ten, up to index 131081, read 2.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<unsigned char>(i / 65536);
    ASSERT_TRUE(WriteFileBytes(Path("big"), bytes));
    HANDLE in = Open("big", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    ASSERT_NE(in, INVALID_HANDLE_VALUE);
    HANDLE mapping = CreateFileMappingA(in, nullptr, PAGE_READONLY, 0, 0, nullptr);
    ASSERT_NE(mapping, nullptr);

    // The view starts at file offset 65536, so second[0] is file byte 65536 (value 1).
    // second[65545] is file byte 131081, the last one (value 2).
    const auto* second = static_cast<const unsigned char*>(
        MapViewOfFile(mapping, FILE_MAP_READ, 0, 65536, 0)); // to the end
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second[0], 1);
    EXPECT_EQ(second[65536 + 9], 2);
    EXPECT_TRUE(UnmapViewOfFile(second));

    // Offset 100 is not a multiple of 65536. Offset 196608 lies beyond the 131082-byte file.
    // Offset 65536 plus 65547 bytes ends at 131083, one byte past the end. A read-only mapping
    // refuses the case marked write access.
    const struct {
        DWORD access;
        DWORD offset;
        size_t bytes;
        DWORD error;
    } refused[] = {
        {FILE_MAP_READ, 100, 10, ERROR_INVALID_PARAMETER},       // not on a unit boundary
        {FILE_MAP_READ, 3 * 65536, 0, ERROR_INVALID_PARAMETER},  // past the end
        {FILE_MAP_READ, 65536, 65536 + 11, ERROR_ACCESS_DENIED}, // runs past the end
        {FILE_MAP_READ | 0x0002u, 0, 0, ERROR_ACCESS_DENIED},    // write access
    };
    for (const auto& c : refused) {
        // The reset lets each case show the error its own call set.
        SetLastError(ERROR_SUCCESS);
        EXPECT_EQ(MapViewOfFile(mapping, c.access, 0, c.offset, c.bytes), nullptr)
            << "offset " << c.offset << " bytes " << c.bytes;
        EXPECT_EQ(GetLastError(), c.error) << "offset " << c.offset << " bytes " << c.bytes;
    }
    // A mapping larger than a read-only file would fault past its end.
    EXPECT_EQ(CreateFileMappingA(in, nullptr, PAGE_READONLY, 0, 3 * 65536, nullptr), nullptr);
    EXPECT_TRUE(CloseHandle(mapping));
    EXPECT_TRUE(CloseHandle(in));
}

TEST_F(FilesTest, OpenFailuresNameTheirCause) {
    // A real directory, so opening it as a file can be seen to fail with ERROR_ACCESS_DENIED.
    ASSERT_EQ(mkdir(Path("folder").c_str(), 0755), 0);
    const struct {
        std::string name;
        DWORD access;
        DWORD disposition;
        DWORD error;
    } cases[] = {
        {Path("missing"), GENERIC_READ, OPEN_EXISTING, ERROR_FILE_NOT_FOUND},
        {Path("missing"), GENERIC_WRITE, TRUNCATE_EXISTING, ERROR_FILE_NOT_FOUND},
        {Path("no-such-folder/file"), GENERIC_WRITE, CREATE_ALWAYS, ERROR_PATH_NOT_FOUND},
        {"", GENERIC_READ, OPEN_EXISTING, ERROR_PATH_NOT_FOUND},
        {Path("folder"), GENERIC_READ, OPEN_EXISTING, ERROR_ACCESS_DENIED},
        {Path("missing"), GENERIC_READ, TRUNCATE_EXISTING, ERROR_INVALID_PARAMETER},
        {Path("missing"), GENERIC_READ, 0, ERROR_INVALID_PARAMETER},
        {Path("missing"), GENERIC_READ, 6, ERROR_INVALID_PARAMETER},
    };
    for (const auto& c : cases) {
        SetLastError(ERROR_SUCCESS);
        EXPECT_EQ(CreateFileA(c.name.c_str(), c.access, 0, nullptr, c.disposition, 0, nullptr),
                  INVALID_HANDLE_VALUE)
            << c.name;
        EXPECT_EQ(GetLastError(), c.error) << c.name << " disposition " << c.disposition;
    }
    EXPECT_EQ(CreateFileA(nullptr, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // Nothing was created on the way.
    struct stat st;
    // None of the refused opens of "missing" may have created it.
    EXPECT_NE(stat(Path("missing").c_str(), &st), 0);
}

TEST_F(FilesTest, DispositionsOnExistingAndMissingFiles) {
    const struct {
        DWORD disposition;
        bool exists;
        bool opens;
        std::string contentAfter; // of the file, when it opens
        DWORD lastError;
    } cases[] = {
        {CREATE_NEW, true, false, "", ERROR_FILE_EXISTS},
        {CREATE_NEW, false, true, "", ERROR_SUCCESS},
        {CREATE_ALWAYS, true, true, "", ERROR_ALREADY_EXISTS},
        {CREATE_ALWAYS, false, true, "", ERROR_SUCCESS},
        {OPEN_ALWAYS, true, true, "old", ERROR_ALREADY_EXISTS},
        {OPEN_ALWAYS, false, true, "", ERROR_SUCCESS},
        {OPEN_EXISTING, true, true, "old", ERROR_SUCCESS},
        {OPEN_EXISTING, false, false, "", ERROR_FILE_NOT_FOUND},
        {TRUNCATE_EXISTING, true, true, "", ERROR_SUCCESS},
        {TRUNCATE_EXISTING, false, false, "", ERROR_FILE_NOT_FOUND},
    };
    int index = 0;
    for (const auto& c : cases) {
        // A separate name per case keeps a file made by one case from counting as existing in the
        // next.
        const std::string name = "f" + std::to_string(index++);
        if (c.exists) {
            ASSERT_TRUE(WriteFileBytes(Path(name), Bytes("old")));
        }
        // Cleared first, so a case that expects ERROR_SUCCESS passes only if the open set no other
        // error.
        SetLastError(ERROR_SUCCESS);
        HANDLE file = Open(name, GENERIC_READ | GENERIC_WRITE, 0, c.disposition);
        EXPECT_EQ(GetLastError(), c.lastError) << name;
        if (!c.opens) {
            EXPECT_EQ(file, INVALID_HANDLE_VALUE) << name;
            // A refused CREATE_NEW leaves the existing file alone.
            if (c.exists) {
                EXPECT_EQ(ReadFileBytes(Path(name)), Bytes("old")) << name;
            }
            continue;
        }
        ASSERT_NE(file, INVALID_HANDLE_VALUE) << name;
        EXPECT_EQ(ReadAll(file), c.contentAfter) << name;
        EXPECT_TRUE(CloseHandle(file));
    }
}

TEST_F(FilesTest, ExclusiveCreateDoesNotFollowALinkToAFile) {
    // A link planted where a new file is to be made must not redirect the
    // write to the file it points at, whether or not that file exists.
    ASSERT_TRUE(WriteFileBytes(Path("victim"), Bytes("precious")));
    ASSERT_EQ(symlink(Path("victim").c_str(), Path("link").c_str()), 0);
    // The dangling link points at a name that does not exist. CREATE_NEW through it must neither
    // succeed nor create "nowhere", which the final stat checks.
    ASSERT_EQ(symlink(Path("nowhere").c_str(), Path("dangling").c_str()), 0);
    EXPECT_EQ(Open("link", GENERIC_WRITE, 0, CREATE_NEW), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
    EXPECT_EQ(Open("dangling", GENERIC_WRITE, 0, CREATE_NEW), INVALID_HANDLE_VALUE);
    EXPECT_EQ(ReadFileBytes(Path("victim")), Bytes("precious"));
    struct stat st;
    EXPECT_NE(stat(Path("nowhere").c_str(), &st), 0);
}

TEST_F(FilesTest, BogusAndClosedHandlesAreRefused) {
    ASSERT_TRUE(WriteFileBytes(Path("a"), Bytes("abc")));
    HANDLE closed = Open("a", GENERIC_READ | GENERIC_WRITE, 0, OPEN_EXISTING);
    ASSERT_NE(closed, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(CloseHandle(closed));
    // A handle opened after the close must not bring the old value back to
    // life (a table that reused values would hand it to the new file).
    HANDLE current = Open("a", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
    ASSERT_NE(current, INVALID_HANDLE_VALUE);
    EXPECT_NE(current, closed);

    char buffer[4] = {};
    // count starts at 99, so the first refused WriteFile must set it to 0 for the check below to
    // pass.
    DWORD count = 99;
    // The closed handle, null, INVALID_HANDLE_VALUE and a value never handed out. Every call on
    // each of them must fail with ERROR_INVALID_HANDLE.
    for (HANDLE bogus : {closed, static_cast<HANDLE>(nullptr), INVALID_HANDLE_VALUE,
                         reinterpret_cast<HANDLE>(static_cast<uintptr_t>(0x12345))}) {
        SetLastError(ERROR_SUCCESS);
        EXPECT_FALSE(CloseHandle(bogus));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
        SetLastError(ERROR_SUCCESS);
        EXPECT_FALSE(WriteFile(bogus, "x", 1, &count, nullptr));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
        EXPECT_EQ(count, 0u);
        SetLastError(ERROR_SUCCESS);
        EXPECT_FALSE(ReadFile(bogus, buffer, sizeof(buffer), &count, nullptr));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
        SetLastError(ERROR_SUCCESS);
        EXPECT_EQ(GetFileSize(bogus, nullptr), INVALID_FILE_SIZE);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
        SetLastError(ERROR_SUCCESS);
        EXPECT_EQ(CreateFileMappingA(bogus, nullptr, PAGE_READONLY, 0, 0, nullptr), nullptr);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
        SetLastError(ERROR_SUCCESS);
        EXPECT_EQ(MapViewOfFile(bogus, FILE_MAP_READ, 0, 0, 0), nullptr);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    }

    EXPECT_TRUE(CloseHandle(current));

    // A mapping is not a file, nor a file a mapping.
    HANDLE in = Open("a", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    ASSERT_NE(in, INVALID_HANDLE_VALUE);
    HANDLE mapping = CreateFileMappingA(in, nullptr, PAGE_READONLY, 0, 0, nullptr);
    ASSERT_NE(mapping, nullptr);
    // Handle kinds are checked: reading from a mapping handle and mapping a view of a file handle
    // both fail with ERROR_INVALID_HANDLE.
    EXPECT_FALSE(ReadFile(mapping, buffer, sizeof(buffer), &count, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(MapViewOfFile(in, FILE_MAP_READ, 0, 0, 0), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_TRUE(CloseHandle(mapping));
    EXPECT_TRUE(CloseHandle(in));
}

TEST_F(FilesTest, HandlesOnlyDoWhatTheyWereOpenedFor) {
    ASSERT_TRUE(WriteFileBytes(Path("a"), Bytes("abc")));
    char buffer[4] = {};
    DWORD count = 0;
    HANDLE reader = Open("a", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(WriteFile(reader, "x", 1, &count, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));

    HANDLE writer = Open("a", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(ReadFile(writer, buffer, sizeof(buffer), &count, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    // A write-only handle cannot back a read-only mapping, because the mapping would have to read
    // through it.
    EXPECT_EQ(CreateFileMappingA(writer, nullptr, PAGE_READONLY, 0, 0, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));

    // CREATE_ALWAYS truncates even for a reader, which still may not write.
    HANDLE truncated = Open("a", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, CREATE_ALWAYS);
    ASSERT_NE(truncated, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetFileSize(truncated, nullptr), 0u);
    EXPECT_FALSE(WriteFile(truncated, "x", 1, &count, nullptr));
    // The reader and writer are still open when the truncating open succeeds, since all three
    // share both read and write.
    for (HANDLE h : {reader, writer, truncated})
        EXPECT_TRUE(CloseHandle(h));
}

TEST_F(FilesTest, WriteToAFullDeviceFails) {
    struct stat st;
    // /dev/full is the Linux device whose writes always fail for lack of space. The test expects
    // that failure as ERROR_DISK_FULL with nothing counted.
    if (stat("/dev/full", &st) != 0) GTEST_SKIP() << "/dev/full absent";
    HANDLE full = CreateFileA("/dev/full", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(full, INVALID_HANDLE_VALUE);
    DWORD written = 99;
    EXPECT_FALSE(WriteFile(full, "data", 4, &written, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
    EXPECT_EQ(written, 0u);
    EXPECT_TRUE(CloseHandle(full));
}

// A file-size limit makes the host take only part of a write and refuse the
// rest: the part taken is counted and the refusal reported.
class FileSizeLimitTest : public FilesTest {
protected:
    // SIGXFSZ is ignored first, because exceeding RLIMIT_FSIZE otherwise delivers it and ends the
    // process by default. With it ignored, the host takes a short write instead. Only the soft
    // limit drops to 4096; the hard limit stays, so TearDown can raise the soft one back.
    void SetUp() override {
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved_), 0);
        previousHandler_ = signal(SIGXFSZ, SIG_IGN);
        rlimit limited = saved_;
        limited.rlim_cur = kLimit;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    }
    // Restores the limit before the handler, the reverse of SetUp, so no write can exceed a
    // lowered limit while the default handler is back.
    void TearDown() override {
        setrlimit(RLIMIT_FSIZE, &saved_);
        signal(SIGXFSZ, previousHandler_);
    }
    // Bytes a file may reach while the limit is in force.
    static constexpr rlim_t kLimit = 4096;

private:
    // The limits in force before SetUp, put back by TearDown.
    rlimit saved_{};
    // The SIGXFSZ handler in place before SetUp, put back by TearDown.
    void (*previousHandler_)(int) = nullptr;
};

TEST_F(FileSizeLimitTest, ShortWriteIsAFailureWithTheCountTaken) {
    HANDLE out = Open("limited", GENERIC_WRITE, 0, CREATE_NEW);
    ASSERT_NE(out, INVALID_HANDLE_VALUE);
    const std::vector<char> data(10000, 'z');
    DWORD written = 0;
    // The 10000-byte write stops at 4096. WriteFile returns FALSE with ERROR_DISK_FULL, and
    // written still reports the 4096 bytes that reached the file.
    EXPECT_FALSE(WriteFile(out, data.data(), static_cast<DWORD>(data.size()), &written, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
    EXPECT_EQ(written, kLimit);
    EXPECT_TRUE(CloseHandle(out));
    EXPECT_EQ(ReadFileBytes(Path("limited")).size(), kLimit);
}

TEST_F(FilesTest, SizesPastFourGigabytesUseTheHighWord) {
    HANDLE out = Open("sparse", GENERIC_WRITE, 0, CREATE_NEW);
    ASSERT_NE(out, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(CloseHandle(out));
    // The size is 2^32 + 2^30 bytes: the low word holds 2^30 (1073741824) and the high word holds
    // 1. truncate makes the file that long without writing its bytes; the test is skipped where
    // the file system will not.
    const off_t size = (off_t{1} << 32) + (off_t{1} << 30); // 5 GiB, sparse
    if (truncate(Path("sparse").c_str(), size) != 0) GTEST_SKIP() << "no room for a sparse file";

    HANDLE in = Open("sparse", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    ASSERT_NE(in, INVALID_HANDLE_VALUE);
    DWORD high = 0;
    EXPECT_EQ(GetFileSize(in, &high), 1u << 30);
    EXPECT_EQ(high, 1u);
    // Without a place for the high word the low word alone would be a wrong
    // size reported as a right one.
    EXPECT_EQ(GetFileSize(in, nullptr), INVALID_FILE_SIZE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_TRUE(CloseHandle(in));
}

TEST_F(FilesTest, WideNamesReachTheFileOfTheSameName) {
    const struct {
        // The wide and UTF-8 spellings give the same name. The third name needs a surrogate pair
        // in UTF-16.
        std::u16string wide;
        std::string utf8;
    } names[] = {
        {u"caf\u00e9.bmp", "caf\xc3\xa9.bmp"},
        {u"\u753b\u50cf.dds", "\xe7\x94\xbb\xe5\x83\x8f.dds"},
        {u"smile\U0001F600.png", "smile\xf0\x9f\x98\x80.png"},
    };
    for (const auto& n : names) {
        // Each byte of the directory path becomes one UTF-16 unit, which matches the path only
        // while it is ASCII.
        const std::u16string wide =
            std::u16string(dir_.path().begin(), dir_.path().end()) + u"/" + n.wide;
        HANDLE out = CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
        ASSERT_NE(out, INVALID_HANDLE_VALUE) << n.utf8;
        DWORD written = 0;
        EXPECT_TRUE(
            WriteFile(out, n.utf8.data(), static_cast<DWORD>(n.utf8.size()), &written, nullptr));
        EXPECT_TRUE(CloseHandle(out));
        // Each file holds its own UTF-8 name. Reading it back through the narrow path shows that
        // the wide name reached the same file.
        EXPECT_EQ(ReadFileBytes(Path(n.utf8)), Bytes(n.utf8)) << n.utf8;

        // Renaming, then deleting, through wide names must reach the same files. The stat confirms
        // that the renamed file is gone.
        const std::u16string moved = wide + u"~";
        EXPECT_TRUE(MoveFileExW(wide.c_str(), moved.c_str(), 0)) << n.utf8;
        EXPECT_EQ(ReadFileBytes(Path(n.utf8 + "~")), Bytes(n.utf8)) << n.utf8;
        EXPECT_TRUE(DeleteFileW(moved.c_str())) << n.utf8;
        struct stat st;
        EXPECT_NE(stat(Path(n.utf8 + "~").c_str(), &st), 0) << n.utf8;
    }
}

TEST_F(FilesTest, WideNamesWithUnpairedSurrogatesAreRefused) {
    // Replacing the surrogate would open some other file than the one named.
    const std::u16string base(dir_.path().begin(), dir_.path().end());
    // A lone high surrogate at the end, a lone low surrogate at the start, and a high surrogate
    // followed by 'A'. None forms a pair, so each is refused with ERROR_INVALID_NAME.
    for (const std::u16string& bad :
         {base + u"/a\xD800", base + u"/\xDC00z", base + u"/\xD800\x0041"}) {
        EXPECT_EQ(CreateFileW(bad.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr),
                  INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_NAME));
        EXPECT_FALSE(DeleteFileW(bad.c_str()));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_NAME));
    }
    EXPECT_EQ(CreateFileW(nullptr, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // Nothing may have been written under the name a replacement character would have produced.
    EXPECT_TRUE(ReadFileBytes(dir_.path() + "/a?").empty());
}

TEST_F(FilesTest, DeleteAndMove) {
    ASSERT_TRUE(WriteFileBytes(Path("a"), Bytes("first")));
    ASSERT_TRUE(WriteFileBytes(Path("b"), Bytes("second")));
    ASSERT_EQ(mkdir(Path("folder").c_str(), 0755), 0);

    // Without MOVEFILE_REPLACE_EXISTING, moving onto an existing name fails and leaves both files
    // as they were.
    EXPECT_FALSE(MoveFileExA(Path("a").c_str(), Path("b").c_str(), 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_EQ(ReadFileBytes(Path("a")), Bytes("first"));
    EXPECT_EQ(ReadFileBytes(Path("b")), Bytes("second"));

    EXPECT_TRUE(MoveFileExA(Path("a").c_str(), Path("b").c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(ReadFileBytes(Path("b")), Bytes("first"));
    // From here on only "c" (holding "first") and the folder exist, which the failure cases below
    // rely on.
    EXPECT_TRUE(MoveFileExA(Path("b").c_str(), Path("c").c_str(), 0));
    EXPECT_EQ(ReadFileBytes(Path("c")), Bytes("first"));

    const struct {
        const char* what;
        // Each lambda captures by reference and calls Path only when the loop runs it.
        std::function<BOOL()> call;
        DWORD error;
    } failures[] = {
        {"move missing", [&] { return MoveFileExA(Path("a").c_str(), Path("d").c_str(), 0); },
         ERROR_FILE_NOT_FOUND},
        {"move into missing folder",
         [&] { return MoveFileExA(Path("c").c_str(), Path("x/d").c_str(), 0); },
         ERROR_PATH_NOT_FOUND},
        {"replace a folder",
         [&] {
             return MoveFileExA(Path("c").c_str(), Path("folder").c_str(),
                                MOVEFILE_REPLACE_EXISTING);
         },
         ERROR_ACCESS_DENIED},
        {"unknown flag", [&] { return MoveFileExA(Path("c").c_str(), Path("d").c_str(), 0x4); },
         ERROR_INVALID_PARAMETER},
        {"no new name", [&] { return MoveFileExA(Path("c").c_str(), nullptr, 0); },
         ERROR_INVALID_PARAMETER},
        {"delete missing", [&] { return DeleteFileA(Path("a").c_str()); }, ERROR_FILE_NOT_FOUND},
        {"delete in missing folder", [&] { return DeleteFileA(Path("x/a").c_str()); },
         ERROR_PATH_NOT_FOUND},
        {"delete a folder", [&] { return DeleteFileA(Path("folder").c_str()); },
         ERROR_ACCESS_DENIED},
        {"delete null", [&] { return DeleteFileA(nullptr); }, ERROR_INVALID_PARAMETER},
    };
    for (const auto& f : failures) {
        SetLastError(ERROR_SUCCESS);
        EXPECT_FALSE(f.call()) << f.what;
        EXPECT_EQ(GetLastError(), f.error) << f.what;
    }
    // None of the failed calls touched "c".
    EXPECT_EQ(ReadFileBytes(Path("c")), Bytes("first"));

    EXPECT_TRUE(DeleteFileA(Path("c").c_str()));
    struct stat st;
    EXPECT_NE(stat(Path("c").c_str(), &st), 0);
}

TEST_F(FilesTest, SharingIsEnforcedBetweenHandlesOfThisProcess) {
    ASSERT_TRUE(WriteFileBytes(Path("a"), Bytes("shared")));
    HANDLE reader = Open("a", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);

    // A second reader is welcome; a writer, a reader that will not share, or
    // a delete is not.
    HANDLE second = Open("a", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    EXPECT_NE(second, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(CloseHandle(second));
    // A writer is refused because the first handle shares only reading. A reader with share mode 0
    // is refused because a reader already holds the file. Delete and move are refused because
    // neither handle allows deletion.
    EXPECT_EQ(Open("a", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_EQ(Open("a", GENERIC_READ, 0, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_FALSE(DeleteFileA(Path("a").c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_FALSE(MoveFileExA(Path("a").c_str(), Path("b").c_str(), 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_EQ(ReadFileBytes(Path("a")), Bytes("shared"));

    EXPECT_TRUE(CloseHandle(reader));
    // With the reader closed, even an exclusive writer opens.
    HANDLE writer = Open("a", GENERIC_WRITE, 0, OPEN_EXISTING);
    EXPECT_NE(writer, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(CloseHandle(writer));

    HANDLE deletable = Open("a", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, OPEN_EXISTING);
    ASSERT_NE(deletable, INVALID_HANDLE_VALUE);
    // FILE_SHARE_DELETE lets the file be deleted while this handle still holds it open.
    EXPECT_TRUE(DeleteFileA(Path("a").c_str()));
    EXPECT_TRUE(CloseHandle(deletable));
}

TEST_F(FilesTest, MappedFileCannotBeTruncated) {
    // Truncating a file under a view would make reading the view crash.
    const DWORD all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    ASSERT_TRUE(WriteFileBytes(Path("a"), Bytes("mapped bytes")));
    HANDLE in = Open("a", GENERIC_READ, all, OPEN_EXISTING);
    ASSERT_NE(in, INVALID_HANDLE_VALUE);
    HANDLE mapping = CreateFileMappingA(in, nullptr, PAGE_READONLY, 0, 0, nullptr);
    ASSERT_NE(mapping, nullptr);
    const void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
    ASSERT_NE(view, nullptr);
    // Both handles close while the view stays mapped. The refusal below must therefore follow the
    // live view, not the handles.
    EXPECT_TRUE(CloseHandle(mapping));
    EXPECT_TRUE(CloseHandle(in));

    for (DWORD disposition : {CREATE_ALWAYS, TRUNCATE_EXISTING}) {
        // Both truncating dispositions fail with ERROR_USER_MAPPED_FILE, and the view still reads
        // the original bytes.
        EXPECT_EQ(Open("a", GENERIC_WRITE, all, disposition), INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_USER_MAPPED_FILE));
    }
    EXPECT_EQ(std::memcmp(view, "mapped bytes", 12), 0);
    EXPECT_TRUE(UnmapViewOfFile(view));

    // Once the view is unmapped, CREATE_ALWAYS succeeds and empties the file.
    HANDLE out = Open("a", GENERIC_WRITE, all, CREATE_ALWAYS);
    EXPECT_NE(out, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(CloseHandle(out));
    EXPECT_TRUE(ReadFileBytes(Path("a")).empty());
}

TEST(LastError, IsKeptPerThread) {
    SetLastError(ERROR_DISK_FULL);
    DWORD seenByOther = 1;
    // A new thread starts with ERROR_SUCCESS rather than the main thread's ERROR_DISK_FULL. Its
    // ERROR_ACCESS_DENIED stays with it. join completes before seenByOther is read.
    std::thread other([&] {
        seenByOther = GetLastError();
        SetLastError(ERROR_ACCESS_DENIED);
    });
    other.join();
    EXPECT_EQ(seenByOther, static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
}

} // namespace
