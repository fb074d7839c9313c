/*
 * Reports a batch's progress in one of three modes: a redrawn bar on standard error, one numbered
 * line per job on standard output, or quiet. Finished and UpToDate advance the counters that the
 * bar and Summary read. Each of them clears the bar before printing, so that no line lands on top
 * of the bar, and then redraws it. Metrics lines are printed in every mode, and their running mean
 * is shown by Summary.
 */
#include "tools/txconv/progress.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sys/ioctl.h>
#include <unistd.h>

namespace txtools {

namespace {

std::string BaseName(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

int TerminalColumns() {
    winsize size = {};
    // When there is no terminal size, or fewer than 40 columns, 80 columns are assumed.
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col >= 40) return size.ws_col;
    return 80;
}

std::string Clock(double seconds) {
    // Rounded to whole seconds, with hours shown only from 3600 s on: 75.4 gives 1:15 and 3725
    // gives 1:02:05.
    const long total = static_cast<long>(seconds + 0.5);
    char text[32];
    if (total >= 3600)
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", total / 3600, total / 60 % 60,
                      total % 60);
    else
        std::snprintf(text, sizeof text, "%ld:%02ld", total / 60, total % 60);
    return text;
}

} // namespace

Progress::Mode Progress::ModeFor(bool quiet) {
    if (quiet) return Mode::kQuiet;
    const char* term = std::getenv("TERM");
    if (isatty(STDERR_FILENO) && !(term && std::strcmp(term, "dumb") == 0)) return Mode::kBar;
    return Mode::kLines;
}

Progress::Progress(Mode mode, size_t total)
    : mode_(mode), total_(total), start_(std::chrono::steady_clock::now()) {}

void Progress::Started(const ConvertJob& job) {
    current_ = BaseName(job.inputs.front());
    if (mode_ == Mode::kBar) DrawBar();
}

namespace {

std::string InputsOf(const ConvertJob& job) {
    return job.inputs.size() == 1
               ? job.inputs.front()
               : job.inputs.front() + " (+" + std::to_string(job.inputs.size() - 1) + " more)";
}

} // namespace

void Progress::Finished(const ConvertJob& job, const ConvertResult& result) {
    ++done_;
    if (!result.ok) ++failed_;
    // Clearing first keeps any message below from being written onto the bar's line.
    ClearBar();
    if (!result.ok) {
        std::fprintf(stderr, "txconv: %s\n", result.message.c_str());
    } else if (mode_ == Mode::kLines) {
        std::string line = result.message;
        for (const std::string* more : {&result.changes, &result.remark})
            if (!more->empty()) line += "; " + *more;
        std::printf("[%zu/%zu] %s -> %s: %s\n", done_, total_, InputsOf(job).c_str(),
                    job.output.c_str(), line.c_str());
    } else if (!result.changes.empty()) {
        std::fprintf(stderr, "txconv: %s: %s\n", job.output.c_str(), result.changes.c_str());
    }
    if (result.hasMetrics) {
        std::printf("%s: %s\n", job.output.c_str(), result.metrics.Text().c_str());
        metricsMean_.Add(result.metrics);
    }
    std::fflush(stdout);
    if (mode_ == Mode::kBar) DrawBar();
}

void Progress::UpToDate(const ConvertJob& job) {
    ++done_;
    ++upToDate_;
    ClearBar();
    if (mode_ == Mode::kLines) {
        std::printf("[%zu/%zu] %s -> %s: up to date\n", done_, total_, InputsOf(job).c_str(),
                    job.output.c_str());
        std::fflush(stdout);
    }
    if (mode_ == Mode::kBar) DrawBar();
}

void Progress::Summary() {
    ClearBar();
    if (metricsMean_.files() > 1) {
        std::printf("mean of %zu files: %s\n", metricsMean_.files(), metricsMean_.Text().c_str());
        std::fflush(stdout);
    }
    if (mode_ == Mode::kQuiet) return;
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    std::FILE* to = mode_ == Mode::kBar ? stderr : stdout;
    const std::string upToDate =
        upToDate_ ? ", " + std::to_string(upToDate_) + " up to date" : std::string();
    // The converted count is what is left after the failures and the up-to-date outputs are taken
    // away.
    std::fprintf(to, "%zu converted%s, %zu failed in %.1f s\n", done_ - failed_ - upToDate_,
                 upToDate.c_str(), failed_, seconds);
    std::fflush(to);
}

void Progress::ClearBar() {
    if (!barShown_) return;
    // The carriage return goes back to the start of the line, and the escape sequence erases to
    // the end of the line.
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    barShown_ = false;
}

void Progress::DrawBar() {
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    const double rate = seconds > 0 ? double(done_) / seconds : 0.0;
    std::string tail = std::to_string(done_) + "/" + std::to_string(total_);
    char figures[64];
    // Until a job has finished there is no rate, so the elapsed time is shown in place of an
    // estimate.
    if (done_ > 0 && rate > 0) {
        std::snprintf(figures, sizeof figures, "  %.1f files/s  %s left", rate,
                      Clock(double(total_ - done_) / rate).c_str());
    } else {
        std::snprintf(figures, sizeof figures, "  %s", Clock(seconds).c_str());
    }
    const int columns = TerminalColumns() - 1;
    const int barWidth = 20;
    // Once every job is done, no current name is shown.
    std::string name = done_ < total_ ? "  " + current_ : "";
    // Room for the name is the columns left after the bracketed bar and its space (22), one more
    // column, the count and the figures: with 79 columns, "3/10" and 30 characters of figures, the
    // room is 22.
    const int room = columns - (barWidth + 2) - 1 - int(tail.size()) - int(std::strlen(figures));
    // A name that does not fit is cut to end in "..." when more than 5 columns are free, and
    // dropped otherwise.
    if (int(name.size()) > room) name = room > 5 ? name.substr(0, size_t(room - 3)) + "..." : "";
    // A total of zero draws a full bar.
    const int filled = total_ ? int(double(barWidth) * double(done_) / double(total_)) : barWidth;
    std::string bar =
        "[" + std::string(size_t(filled), '#') + std::string(size_t(barWidth - filled), '.') + "] ";
    std::fprintf(stderr, "\r\033[K%s%s%s%s", bar.c_str(), tail.c_str(), name.c_str(), figures);
    std::fflush(stderr);
    barShown_ = true;
}

} // namespace txtools
