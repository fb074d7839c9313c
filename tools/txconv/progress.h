// What txconv tells while it works: a progress bar on a terminal, one line
// per file otherwise, nothing but failures and asked-for figures when quiet.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

#include "tools/txconv/conversion.h"

namespace txtools {

class Progress {
public:
    enum class Mode { kBar, kLines, kQuiet };

    // The bar when standard error is a terminal that draws (TERM not
    // "dumb"), else lines; quiet wins over both.
    static Mode ModeFor(bool quiet);

    Progress(Mode mode, size_t total);

    // A conversion began; the bar shows the latest one begun.
    void Started(const ConvertJob& job);
    // A conversion ended: its line (or its failure) and its figures.
    void Finished(const ConvertJob& job, const ConvertResult& result);
    // The last word: how many were converted and failed, and the time.
    void Summary();

    size_t failed() const { return failed_; }

private:
    void DrawBar();
    void ClearBar();

    Mode mode_;
    size_t total_;
    size_t done_ = 0;
    size_t failed_ = 0;
    std::string current_;
    std::chrono::steady_clock::time_point start_;
    bool barShown_ = false;
};

} // namespace txtools
