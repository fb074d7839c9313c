// What txconv tells of one written file: the file as its reader describes it,
// what was changed on the way without being asked for, and a word on the
// uncompressed default.
#pragma once

#include <tx.h>

#include <string>

#include "tools/txconv/conversion.h"

namespace txtools {

struct OutputReport {
    // "DXT1 768x512, 10 levels", "R8G8B8 64x48", "X8R8G8B8 768x768 cube, 10
    // levels": the written file's own format, size and level count.
    std::string description;
    // What differs from the sources or from the options without having been
    // asked for, in words, "; " between two ("resized from 768x512 to
    // 512x512: ..."); empty when nothing was.
    std::string changes;
    // Without -f a DDS file keeps uncompressed pixels: the hint to compress.
    std::string remark;
};

// Describes `job.output`, just written with `options`. `fallback` is the
// description used when the written file cannot be read back.
OutputReport ReportOutput(IDirect3DDevice8* device, const ConvertJob& job,
                          const ConvertOptions& options, const std::string& fallback);

} // namespace txtools
