// What build systems need of txconv: whether an output is up to date with its
// inputs (--update), and the files each output was made from, written as a
// Makefile rule (--depfile), as compilers write theirs with -MD.
#pragma once

#include <string>
#include <vector>

#include "tools/txconv/conversion.h"

namespace txtools {

// True when the output exists and is not older than any of its inputs (all
// of which exist), as make decides. A folder is no output: it is converted
// and fails as such.
bool IsUpToDate(const ConvertJob& job);

// "out.dds: in.png\n", one rule per job with every input it reads, names
// escaped as make and Ninja read them.
std::string DependencyRules(const std::vector<ConvertJob>& jobs);

// Writes `text` to `path` whole (beside it first, then renamed over it);
// false with the cause in `error`.
bool WriteWholeFile(const std::string& path, const std::string& text, std::string* error);

} // namespace txtools
