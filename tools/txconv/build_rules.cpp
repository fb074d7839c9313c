/*
 * Answers what build systems ask of txconv. It checks whether an output is at least as new as
 * every input, and it writes Makefile rules that list each output's inputs. It also writes a text
 * file in one piece: first to a temporary file beside the target, which is then renamed over it.
 */
#include "tools/txconv/build_rules.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace txtools {

namespace {

// Modification time in nanoseconds of a file (not a folder); false when
// there is none.
bool ModifiedAt(const std::string& path, long long* nanoseconds) {
    struct stat status = {};
    // A folder counts as having no time, so IsUpToDate returns false and the folder goes on to
    // conversion, where it fails.
    if (stat(path.c_str(), &status) != 0 || S_ISDIR(status.st_mode)) return false;
    *nanoseconds =
        static_cast<long long>(status.st_mtim.tv_sec) * 1000000000LL + status.st_mtim.tv_nsec;
    return true;
}

// A file name as a Makefile rule holds it: spaces and '#' escaped with a
// backslash, '$' doubled (Ninja's depfile reader takes the same).
std::string MakeEscaped(const std::string& name) {
    std::string out;
    for (char c : name) {
        if (c == ' ' || c == '#') out += '\\';
        if (c == '$') out += '$';
        out += c;
    }
    return out;
}

} // namespace

bool IsUpToDate(const ConvertJob& job) {
    long long output = 0;
    if (!ModifiedAt(job.output, &output)) return false;
    for (const std::string& input : job.inputs) {
        long long source = 0;
        // An input with the same time as the output counts as up to date; only a strictly newer
        // one does not. A missing input also forces conversion, so that the conversion reports it.
        if (!ModifiedAt(input, &source) || source > output) return false;
    }
    return true;
}

std::string DependencyRules(const std::vector<ConvertJob>& jobs) {
    std::string text;
    for (const ConvertJob& job : jobs) {
        text += MakeEscaped(job.output) + ":";
        for (const std::string& input : job.inputs)
            text += " \\\n  " + MakeEscaped(input);
        text += "\n";
    }
    return text;
}

bool WriteWholeFile(const std::string& path, const std::string& text, std::string* error) {
    // The temporary file sits in the target's own folder, so the rename stays within one file
    // system.
    const std::string temporary = path + ".~txconv";
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file) {
        *error = path + ": cannot create: " + std::strerror(errno);
        return false;
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // errno is saved before fclose can overwrite it. A short fwrite reports its own errno;
    // otherwise fclose's errno is reported.
    const int savedErrno = errno;
    if (std::fclose(file) != 0 || !written) {
        *error = path + ": cannot write: " + std::strerror(written ? errno : savedErrno);
        // Removing the temporary file leaves no half-written file behind, and whatever already was
        // at `path` is left untouched.
        unlink(temporary.c_str());
        return false;
    }
    // The rename replaces `path` in a single step, so a reader sees either the old file or the
    // whole new one.
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        *error = path + ": cannot replace: " + std::strerror(errno);
        unlink(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace txtools
