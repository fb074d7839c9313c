// What a save does to the name it writes: links, modes, owners, hard links,
// devices, FIFOs and folders stay what they were. Run as root (as CI does),
// the ordinary-user cases run in a child that drops to an unprivileged user;
// run as an ordinary user, the cases that need root to set up are skipped.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "imagefile/image_file.h"
#include "support/test_support.h"
#include "tx/texture.h"

// The project's internals, used unqualified.
using namespace txlib;
using namespace txwin32;

namespace {

using Bytes = std::vector<unsigned char>;

// The unprivileged user and group the root-run tests drop to.
constexpr uid_t kOrdinaryUser = 65534;
constexpr gid_t kOrdinaryGroup = 65534;
// What SaveAsOrdinaryUser answers when the child could not become that user,
// or gave no answer.
constexpr HRESULT kNotDropped = static_cast<HRESULT>(0x80070005u);
constexpr HRESULT kNoAnswer = static_cast<HRESULT>(0x8000FFFFu);

bool IsRoot() {
    return geteuid() == 0;
}

std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

struct stat Lstat(const std::string& path) {
    struct stat st = {};
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path << ": " << std::strerror(errno);
    return st;
}

class SaveTarget : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(dir_.path().empty());
        // Reachable by the ordinary user the root-run cases become.
        ASSERT_EQ(chmod(dir_.path().c_str(), 0777), 0);
        const std::string reference = dir_.File("reference.bmp");
        ASSERT_EQ(Save(reference), S_OK);
        expected_ = txtest::ReadFileBytes(reference);
        ASSERT_EQ(expected_.size(), 54u + 2 * 8 + 2);
        ASSERT_EQ(unlink(reference.c_str()), 0);
    }

    // Saves a 2x2 picture; the image is made afresh each time, since a save
    // converts it in place.
    HRESULT Save(const std::string& path) {
        BYTE pixels[2][6] = {{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}};
        PixelBlock block = {};
        block.data = pixels;
        block.format = D3DFMT_R8G8B8;
        block.rowPitch = 6;
        block.box = block.bounds = D3DBOX{0, 0, 2, 2, 0, 1};
        ImageFile image;
        image.InitFromBlock(block);
        return image.Save(path.c_str(), TX_IFF_BMP, FALSE);
    }

    // Saves as an ordinary user: as root in a child that drops to
    // kOrdinaryUser first, otherwise in this process.
    HRESULT SaveAsOrdinaryUser(const std::string& path) {
        if (!IsRoot()) return Save(path);
        int channel[2];
        if (pipe(channel) != 0) return kNoAnswer;
        const pid_t child = fork();
        if (child == 0) {
            close(channel[0]);
            HRESULT hr = kNotDropped;
            if (setgroups(0, nullptr) == 0 && setgid(kOrdinaryGroup) == 0 &&
                setuid(kOrdinaryUser) == 0)
                hr = Save(path);
            const ssize_t written = write(channel[1], &hr, sizeof hr);
            _exit(written == sizeof hr ? 0 : 1);
        }
        close(channel[1]);
        HRESULT hr = kNoAnswer;
        if (child < 0 || read(channel[0], &hr, sizeof hr) != sizeof hr) hr = kNoAnswer;
        close(channel[0]);
        int status = 0;
        if (child > 0) waitpid(child, &status, 0);
        return hr;
    }

    // A file the ordinary user owns, with old content and `mode`.
    std::string OrdinaryUsersFile(const std::string& name, mode_t mode) {
        const std::string path = dir_.File(name);
        EXPECT_TRUE(txtest::WriteFileBytes(path, old_));
        if (IsRoot()) {
            EXPECT_EQ(chown(path.c_str(), kOrdinaryUser, kOrdinaryGroup), 0);
        }
        EXPECT_EQ(chmod(path.c_str(), mode), 0);
        return path;
    }

    txtest::TempDir dir_;
    Bytes expected_;
    const Bytes old_ = Bytes(300, 0x5A);
};

// The link stays a link, its target gets the content, and the temporary file
// went beside the target, in whichever folder that is.
TEST_F(SaveTarget, SymbolicLinksAreFollowed) {
    const std::string links = dir_.File("links"), files = dir_.File("files");
    ASSERT_EQ(mkdir(links.c_str(), 0777), 0);
    ASSERT_EQ(mkdir(files.c_str(), 0777), 0);
    struct Case {
        const char* name;
        const char* link;       // in `links`
        std::string pointsTo;   // as stored in the link
        const char* targetName; // in `files`
        bool targetExists;
    };
    const Case cases[] = {
        {"Relative", "relative.bmp", "../files/a.bmp", "a.bmp", true},
        {"Absolute", "absolute.bmp", files + "/b.bmp", "b.bmp", true},
        {"Dangling", "dangling.bmp", "../files/c.bmp", "c.bmp", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string link = links + "/" + c.link;
        const std::string target = files + "/" + c.targetName;
        if (c.targetExists) {
            ASSERT_TRUE(txtest::WriteFileBytes(target, old_));
            ASSERT_EQ(chmod(target.c_str(), 0640), 0);
        }
        ASSERT_EQ(symlink(c.pointsTo.c_str(), link.c_str()), 0);
        ASSERT_EQ(Save(link), S_OK);
        EXPECT_TRUE(S_ISLNK(Lstat(link).st_mode));
        EXPECT_EQ(std::filesystem::read_symlink(link).string(), c.pointsTo);
        EXPECT_TRUE(S_ISREG(Lstat(target).st_mode));
        EXPECT_EQ(txtest::ReadFileBytes(target), expected_);
        if (c.targetExists) {
            EXPECT_EQ(Lstat(target).st_mode & 07777, 0640u);
        }
    }
    // A chain of links reaches the file at its end.
    ASSERT_EQ(symlink("relative.bmp", (links + "/chain.bmp").c_str()), 0);
    ASSERT_TRUE(txtest::WriteFileBytes(files + "/a.bmp", old_));
    ASSERT_EQ(Save(links + "/chain.bmp"), S_OK);
    EXPECT_EQ(txtest::ReadFileBytes(files + "/a.bmp"), expected_);

    EXPECT_EQ(FilesIn(links), (std::vector<std::string>{"absolute.bmp", "chain.bmp", "dangling.bmp",
                                                        "relative.bmp"}));
    EXPECT_EQ(FilesIn(files), (std::vector<std::string>{"a.bmp", "b.bmp", "c.bmp"}));
}

TEST_F(SaveTarget, FoldersAndLinkLoopsAreRefused) {
    const std::string folder = dir_.File("folder");
    ASSERT_EQ(mkdir(folder.c_str(), 0777), 0);
    ASSERT_EQ(symlink("folder", dir_.File("to-folder").c_str()), 0);
    ASSERT_EQ(symlink("loop-b", dir_.File("loop-a").c_str()), 0);
    ASSERT_EQ(symlink("loop-a", dir_.File("loop-b").c_str()), 0);
    for (const char* name : {"folder", "to-folder", "loop-a"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Save(dir_.File(name)), TXERR_INVALIDDATA);
    }
    EXPECT_TRUE(S_ISDIR(Lstat(folder).st_mode));
    EXPECT_TRUE(FilesIn(folder).empty());
    EXPECT_EQ(FilesIn(dir_.path()),
              (std::vector<std::string>{"folder", "loop-a", "loop-b", "to-folder"}));
}

// A private file stays private; no mode is replaced by that of a new file.
TEST_F(SaveTarget, ModeIsKept) {
    for (mode_t mode : {0600, 0640, 0604, 0755, 0444}) {
        SCOPED_TRACE(testing::Message() << std::oct << mode);
        // A file the caller may not write is not written (root may).
        if (mode == 0444 && !IsRoot()) continue;
        const std::string path = dir_.File("private.bmp");
        ASSERT_TRUE(txtest::WriteFileBytes(path, old_));
        ASSERT_EQ(chmod(path.c_str(), mode), 0);
        ASSERT_EQ(Save(path), S_OK);
        EXPECT_EQ(Lstat(path).st_mode & 07777, mode);
        EXPECT_EQ(txtest::ReadFileBytes(path), expected_);
        ASSERT_EQ(unlink(path.c_str()), 0);
    }
    EXPECT_TRUE(FilesIn(dir_.path()).empty());
}

// Every name of the file sees the new content: it is the same file.
TEST_F(SaveTarget, HardLinkedFilesAreWrittenInPlace) {
    const std::string first = dir_.File("first.bmp"), second = dir_.File("second.bmp");
    ASSERT_TRUE(txtest::WriteFileBytes(first, old_));
    ASSERT_EQ(link(first.c_str(), second.c_str()), 0);
    const ino_t inode = Lstat(first).st_ino;
    ASSERT_EQ(Save(first), S_OK);
    EXPECT_EQ(txtest::ReadFileBytes(first), expected_);
    EXPECT_EQ(txtest::ReadFileBytes(second), expected_);
    EXPECT_EQ(Lstat(first).st_ino, inode);
    EXPECT_EQ(Lstat(second).st_nlink, 2u);
    EXPECT_EQ(FilesIn(dir_.path()), (std::vector<std::string>{"first.bmp", "second.bmp"}));
}

TEST_F(SaveTarget, FifosAreWrittenInPlace) {
    const std::string fifo = dir_.File("pipe.bmp");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Without a reader the save fails at once rather than waiting for one.
    EXPECT_EQ(Save(fifo), TXERR_INVALIDDATA);
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    ASSERT_EQ(Save(fifo), S_OK);
    Bytes got(expected_.size() + 16);
    const ssize_t count = read(reader, got.data(), got.size());
    close(reader);
    ASSERT_GE(count, 0);
    got.resize(static_cast<size_t>(count));
    EXPECT_EQ(got, expected_);
    EXPECT_TRUE(S_ISFIFO(Lstat(fifo).st_mode));
    EXPECT_EQ(FilesIn(dir_.path()), std::vector<std::string>{"pipe.bmp"});
}

// A device node (made here, never one of the system's) stays a device: a
// full one reports the failed write, an empty one takes it.
TEST_F(SaveTarget, DevicesAreWrittenInPlace) {
    if (!IsRoot()) GTEST_SKIP() << "making device nodes needs root";
    const std::string full = dir_.File("full.bmp"), null = dir_.File("null.bmp");
    if (mknod(full.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0)
        GTEST_SKIP() << "device nodes cannot be made here: " << std::strerror(errno);
    ASSERT_EQ(mknod(null.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
    EXPECT_EQ(Save(full), E_FAIL);
    EXPECT_EQ(Save(null), S_OK);
    for (const std::string& device : {full, null}) {
        const struct stat st = Lstat(device);
        EXPECT_TRUE(S_ISCHR(st.st_mode)) << device;
    }
    EXPECT_EQ(FilesIn(dir_.path()), (std::vector<std::string>{"full.bmp", "null.bmp"}));
}

TEST_F(SaveTarget, OwnerIsKept) {
    if (!IsRoot()) GTEST_SKIP() << "giving a file to another user needs root";
    const std::string path = dir_.File("theirs.bmp");
    ASSERT_TRUE(txtest::WriteFileBytes(path, old_));
    ASSERT_EQ(chown(path.c_str(), kOrdinaryUser, kOrdinaryGroup), 0);
    ASSERT_EQ(chmod(path.c_str(), 0600), 0);
    ASSERT_EQ(Save(path), S_OK);
    const struct stat st = Lstat(path);
    EXPECT_EQ(st.st_uid, kOrdinaryUser);
    EXPECT_EQ(st.st_gid, kOrdinaryGroup);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(txtest::ReadFileBytes(path), expected_);
}

// What an ordinary user's save does: their own file is replaced with its
// mode kept; a file they may not write is left alone; where no replacement
// can be made (a folder they cannot add to) the file is written in place.
TEST_F(SaveTarget, OrdinaryUsersWriteWhatTheyMayWrite) {
    const std::string own = OrdinaryUsersFile("own.bmp", 0600);
    EXPECT_EQ(SaveAsOrdinaryUser(own), S_OK);
    EXPECT_EQ(txtest::ReadFileBytes(own), expected_);
    EXPECT_EQ(Lstat(own).st_mode & 07777, 0600u);

    const std::string readOnly = OrdinaryUsersFile("read-only.bmp", 0444);
    EXPECT_EQ(SaveAsOrdinaryUser(readOnly), TXERR_INVALIDDATA);
    EXPECT_EQ(txtest::ReadFileBytes(readOnly), old_);

    const std::string closed = dir_.File("closed");
    ASSERT_EQ(mkdir(closed.c_str(), 0777), 0);
    if (IsRoot()) {
        ASSERT_EQ(chown(closed.c_str(), kOrdinaryUser, kOrdinaryGroup), 0);
    }
    const std::string inClosed = OrdinaryUsersFile("closed/kept.bmp", 0640);
    ASSERT_EQ(chmod(closed.c_str(), 0555), 0);
    const HRESULT hr = SaveAsOrdinaryUser(inClosed);
    ASSERT_EQ(chmod(closed.c_str(), 0777), 0);
    EXPECT_EQ(hr, S_OK);
    EXPECT_EQ(txtest::ReadFileBytes(inClosed), expected_);
    EXPECT_EQ(Lstat(inClosed).st_mode & 07777, 0640u);
    EXPECT_EQ(FilesIn(closed), std::vector<std::string>{"kept.bmp"});
    EXPECT_EQ(FilesIn(dir_.path()),
              (std::vector<std::string>{"closed", "own.bmp", "read-only.bmp"}));
}

// A file of another user that the ordinary user may write: the replacement
// could not be given its owner, so the file is written in place and stays
// theirs.
TEST_F(SaveTarget, OrdinaryUsersWriteOthersFilesInPlace) {
    if (!IsRoot()) GTEST_SKIP() << "setting up another user's file needs root";
    const std::string path = dir_.File("shared.bmp");
    ASSERT_TRUE(txtest::WriteFileBytes(path, old_));
    ASSERT_EQ(chmod(path.c_str(), 0666), 0);
    const ino_t inode = Lstat(path).st_ino;
    EXPECT_EQ(SaveAsOrdinaryUser(path), S_OK);
    const struct stat st = Lstat(path);
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(st.st_gid, 0u);
    EXPECT_EQ(st.st_ino, inode);
    EXPECT_EQ(st.st_mode & 07777, 0666u);
    EXPECT_EQ(txtest::ReadFileBytes(path), expected_);
    EXPECT_EQ(FilesIn(dir_.path()), std::vector<std::string>{"shared.bmp"});
}

} // namespace
