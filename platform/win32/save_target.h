// What a save to a file name writes to on the host: the name with its
// symbolic links followed, and whether the file there may be replaced by a
// new one or must be written where it is.
#pragma once

#include <string>

#include "tx/win32_system.h"

namespace txplatform {

enum class SaveTargetKind {
    Missing,     // nothing by that name yet
    Replaceable, // a regular file that has no other name
    InPlace,     // a file with further hard links, or a device, FIFO or socket
    Directory,
};

struct SaveTarget {
    SaveTargetKind kind = SaveTargetKind::Missing;
    std::string path; // the name with every symbolic link followed
};

// Follows `name` through its symbolic links (a relative link from the folder
// that holds it), up to a dangling link's missing target, and describes what
// is there. False, with the last error set, when a link cannot be read, the
// links go round or run deeper than 40, or the name cannot be examined. Wide
// names are converted to UTF-8 as the file calls do.
bool FindSaveTarget(LPCSTR name, SaveTarget* target);
bool FindSaveTarget(LPCWSTR name, SaveTarget* target);

// Gives the file open as `file` the owner, group and permission bits of the
// file at `model` (a host path), so that a replacement keeps what the file it
// replaces was. False, with the last error set, when the host refuses: an
// ordinary user cannot give a file to another user or to a group of which
// they are no member.
bool CopyOwnerAndMode(HANDLE file, const std::string& model);

} // namespace txplatform
