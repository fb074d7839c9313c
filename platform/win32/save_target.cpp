#include "platform/win32/save_target.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>
#include <vector>

#include "platform/win32/file_objects.h"
#include "platform/win32/kernel_objects.h"
#include "platform/win32/posix_errors.h"
#include "platform/win32/utf_convert.h"

namespace txplatform {
namespace {

using detail::FileObject;
using detail::SetLastErrorFromErrno;

// As deep as the host itself follows links.
constexpr int kMaxLinks = 40;

// The target of the link at `path`, read as a path from the link's folder.
bool ReadLink(const std::string& path, std::string* next) {
    std::vector<char> buffer(256);
    for (;;) {
        const ssize_t length = readlink(path.c_str(), buffer.data(), buffer.size());
        if (length < 0) {
            SetLastErrorFromErrno(errno);
            return false;
        }
        if (static_cast<size_t>(length) < buffer.size()) {
            std::string target(buffer.data(), static_cast<size_t>(length));
            const size_t slash = path.find_last_of('/');
            if (target.empty() || target[0] == '/' || slash == std::string::npos) {
                *next = std::move(target);
            } else {
                *next = path.substr(0, slash + 1) + target;
            }
            return true;
        }
        buffer.resize(buffer.size() * 2);
    }
}

bool FindSaveTargetUtf8(std::string path, SaveTarget* target) {
    for (int links = 0; links <= kMaxLinks; ++links) {
        struct stat st;
        if (lstat(path.c_str(), &st) != 0) {
            if (errno != ENOENT) {
                SetLastErrorFromErrno(errno);
                return false;
            }
            // Nothing there, or a dangling link's target: a new file. A
            // missing folder shows when the file is created.
            target->kind = SaveTargetKind::Missing;
            target->path = std::move(path);
            return true;
        }
        if (S_ISLNK(st.st_mode)) {
            if (!ReadLink(path, &path)) return false;
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            target->kind = SaveTargetKind::Directory;
        } else if (S_ISREG(st.st_mode) && st.st_nlink <= 1) {
            target->kind = SaveTargetKind::Replaceable;
        } else {
            target->kind = SaveTargetKind::InPlace;
        }
        target->path = std::move(path);
        return true;
    }
    SetLastErrorFromErrno(ELOOP);
    return false;
}

} // namespace

bool FindSaveTarget(LPCSTR name, SaveTarget* target) {
    if (name == nullptr || target == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    try {
        return FindSaveTargetUtf8(name, target);
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
}

bool FindSaveTarget(LPCWSTR name, SaveTarget* target) {
    if (name == nullptr || target == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    try {
        std::string path;
        if (!detail::Utf16ToUtf8Strict(name, &path)) {
            SetLastError(ERROR_INVALID_NAME);
            return false;
        }
        return FindSaveTargetUtf8(std::move(path), target);
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
}

bool CopyOwnerAndMode(HANDLE file, const std::string& model) {
    const auto object = detail::FindKernelObjectAs<FileObject>(file);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    struct stat wanted, current;
    if (stat(model.c_str(), &wanted) != 0 || fstat(object->fd(), &current) != 0) {
        SetLastErrorFromErrno(errno);
        return false;
    }
    // Owner first: a change of owner may clear the set-user-ID and
    // set-group-ID bits, which the mode then puts back.
    if ((current.st_uid != wanted.st_uid || current.st_gid != wanted.st_gid) &&
        fchown(object->fd(), wanted.st_uid, wanted.st_gid) != 0) {
        SetLastErrorFromErrno(errno);
        return false;
    }
    if (fchmod(object->fd(), wanted.st_mode & 07777) != 0) {
        SetLastErrorFromErrno(errno);
        return false;
    }
    return true;
}

} // namespace txplatform
