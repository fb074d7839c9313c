// What txconv tells while it works: a progress bar on a terminal, one line
// per file otherwise, nothing but failures and asked-for figures when quiet.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

#include "tools/common/image_metrics.h"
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
    // A conversion ended: its line (or its failure) and its figures. What it
    // changed unasked is in its line, or on standard error when there are
    // no lines.
    void Finished(const ConvertJob& job, const ConvertResult& result);
    // An output that --update found newer than its inputs.
    void UpToDate(const ConvertJob& job);
    // The last word: the mean figures of a batch measured with --metrics;
    // how many were converted, up to date and failed, and the time.
    void Summary();

    size_t failed() const { return failed_; }

private:
    void DrawBar();
    void ClearBar();

    Mode mode_;
    size_t total_;
    size_t done_ = 0;
    size_t failed_ = 0;
    size_t upToDate_ = 0;
    MetricsMean metricsMean_;
    std::string current_;
    std::chrono::steady_clock::time_point start_;
    bool barShown_ = false;
};

} // namespace txtools
