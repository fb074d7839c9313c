// The in-process share-mode bookkeeping of open files.
#include <unistd.h>

#include <map>
#include <mutex>
#include <new>
#include <vector>

#include "platform/win32/file_objects.h"

namespace txplatform::detail {
namespace {

// One registered open of a file, holding its GENERIC_* access bits and its FILE_SHARE_* bits.
struct OpenRecord {
    DWORD access;
    DWORD share;
};

// A file's entry stays in the map while it has opens or mapped views, and DropIfUnused removes it
// once both are gone.
struct FileState {
    std::vector<OpenRecord> opens;
    unsigned long views = 0;
};

std::mutex& SharingMutex() {
    static std::mutex mutex;
    return mutex;
}

std::map<FileIdentity, FileState>& Files() {
    static auto* files = new std::map<FileIdentity, FileState>();
    return *files;
}

// The check runs both ways: what the earlier open shares must allow the new access, and the new
// open must share what the earlier one uses. For example, an earlier read open that shares only
// FILE_SHARE_READ refuses a new GENERIC_WRITE open, and a new open that shares nothing is refused
// while any earlier open reads.
bool Conflicts(const OpenRecord& earlier, DWORD access, DWORD share) {
    if ((access & GENERIC_READ) && !(earlier.share & FILE_SHARE_READ)) return true;
    if ((access & GENERIC_WRITE) && !(earlier.share & FILE_SHARE_WRITE)) return true;
    if ((earlier.access & GENERIC_READ) && !(share & FILE_SHARE_READ)) return true;
    if ((earlier.access & GENERIC_WRITE) && !(share & FILE_SHARE_WRITE)) return true;
    return false;
}

void DropIfUnused(std::map<FileIdentity, FileState>::iterator it) {
    if (it->second.opens.empty() && it->second.views == 0) Files().erase(it);
}

} // namespace

bool operator<(const FileIdentity& a, const FileIdentity& b) {
    return a.device != b.device ? a.device < b.device : a.inode < b.inode;
}

DWORD RegisterOpen(const FileIdentity& id, DWORD access, DWORD share, bool truncates) {
    std::lock_guard<std::mutex> lock(SharingMutex());
    try {
        // try_emplace may add an empty entry; if memory runs out after that, the handler below
        // drops the entry again.
        const auto it = Files().try_emplace(id).first;
        FileState& state = it->second;
        for (const OpenRecord& earlier : state.opens) {
            if (Conflicts(earlier, access, share)) return ERROR_SHARING_VIOLATION;
        }
        // Sharing conflicts are checked first, so a truncating open that also conflicts reports
        // ERROR_SHARING_VIOLATION.
        if (truncates && state.views != 0) return ERROR_USER_MAPPED_FILE;
        state.opens.push_back({access, share});
        return ERROR_SUCCESS;
    } catch (const std::bad_alloc&) {
        const auto it = Files().find(id);
        if (it != Files().end()) DropIfUnused(it);
        return ERROR_NOT_ENOUGH_MEMORY;
    }
}

void UnregisterOpen(const FileIdentity& id, DWORD access, DWORD share) {
    std::lock_guard<std::mutex> lock(SharingMutex());
    const auto it = Files().find(id);
    if (it == Files().end()) return;
    auto& opens = it->second.opens;
    // Only one record with the same access and share is removed. Equal records cannot be told
    // apart, so it does not matter which one goes.
    for (auto open = opens.begin(); open != opens.end(); ++open) {
        if (open->access == access && open->share == share) {
            opens.erase(open);
            break;
        }
    }
    DropIfUnused(it);
}

DWORD CheckDeleteAllowed(const FileIdentity& id) {
    std::lock_guard<std::mutex> lock(SharingMutex());
    const auto it = Files().find(id);
    if (it == Files().end()) return ERROR_SUCCESS;
    for (const OpenRecord& open : it->second.opens) {
        // Every open must share delete. A file with mapped views but no opens may still be
        // deleted.
        if (!(open.share & FILE_SHARE_DELETE)) return ERROR_SHARING_VIOLATION;
    }
    return ERROR_SUCCESS;
}

bool AddMappedView(const FileIdentity& id) {
    std::lock_guard<std::mutex> lock(SharingMutex());
    try {
        ++Files()[id].views;
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

void RemoveMappedView(const FileIdentity& id) {
    std::lock_guard<std::mutex> lock(SharingMutex());
    const auto it = Files().find(id);
    // An unbalanced removal is ignored instead of wrapping the count below zero.
    if (it == Files().end() || it->second.views == 0) return;
    --it->second.views;
    DropIfUnused(it);
}

FileObject::~FileObject() {
    UnregisterOpen(id_, access_, share_);
    close(fd_);
}

} // namespace txplatform::detail
