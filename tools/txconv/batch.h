// Running many conversions: each in a process of its own, up to `parallel`
// at a time.
#pragma once

#include <vector>

#include "tools/txconv/conversion.h"
#include "tools/txconv/progress.h"

namespace txtools {

// Converts every job and tells `progress` about each. A single job runs in
// this process; several run each in a child process forked from this one
// (which holds no threads), so that the library's process-wide state is
// never shared between conversions and a file that brings a conversion down
// fails alone. Returns the number of jobs that failed.
size_t RunJobs(const std::vector<ConvertJob>& jobs, const ConvertOptions& options,
               unsigned parallel, Progress* progress);

} // namespace txtools
