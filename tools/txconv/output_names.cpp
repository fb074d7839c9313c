/*
 * Counts the jobs writing each output path, then renames each single-file job whose path is shared
 * by two or more jobs.
 */
#include "tools/txconv/output_names.h"

#include <filesystem>
#include <map>

namespace fs = std::filesystem;

namespace txtools {

void KeepSourceExtensionsWhereOutputsMeet(std::vector<ConvertJob>* jobs) {
    std::map<std::string, size_t> writers;
    for (const ConvertJob& job : *jobs)
        ++writers[job.output];
    for (ConvertJob& job : *jobs) {
        if (job.kind != JobKind::FromFile || writers[job.output] < 2) continue;
        const fs::path output(job.output);
        // An output a/b.dds made from x/a.png becomes a/a.png.dds: the input's whole file name,
        // then the output's extension.
        job.output = (output.parent_path() / (fs::path(job.inputs.front()).filename().string() +
                                              output.extension().string()))
                         .string();
    }
}

} // namespace txtools
