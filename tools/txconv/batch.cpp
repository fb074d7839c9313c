#include "tools/txconv/batch.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tools/common/tool_support.h"

namespace txtools {

namespace {

ConvertResult ConvertHere(const ConvertJob& job, const ConvertOptions& options) {
    ConvertResult result;
    // The level belongs to the thread that converts, here or in a worker.
    const TxCompressionOptions compression = {options.quality, {1.0f, 1.0f, 1.0f}, 0};
    TxSetCompressionOptions(&compression);
    std::string error;
    IDirect3DDevice8* device = CreateToolDevice(&error);
    if (!device) {
        result.message = error;
        return result;
    }
    result = Convert(device, job, options);
    device->Release();
    return result;
}

// A result crosses from a worker to the parent as three lines: "ok" or
// "failed", the message, the metrics record (or nothing).
std::string Record(const ConvertResult& result) {
    std::string message = result.message;
    for (char& c : message)
        if (c == '\n') c = ' ';
    return std::string(result.ok ? "ok" : "failed") + "\n" + message + "\n" +
           (result.hasMetrics ? result.metrics.ToRecord() : "") + "\n";
}

ConvertResult FromRecord(const std::string& record) {
    ConvertResult result;
    const size_t first = record.find('\n');
    const size_t second = first == std::string::npos ? first : record.find('\n', first + 1);
    if (second == std::string::npos) {
        result.message = "the worker process ended without a result";
        return result;
    }
    result.ok = record.compare(0, first, "ok") == 0;
    result.message = record.substr(first + 1, second - first - 1);
    const size_t third = record.find('\n', second + 1);
    const std::string metrics = record.substr(second + 1, third - second - 1);
    result.hasMetrics = !metrics.empty() && result.metrics.FromRecord(metrics);
    return result;
}

void WriteAll(int fd, const std::string& text) {
    size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        written += size_t(n);
    }
}

struct Worker {
    size_t job;
    int fd;
    std::string output;
};

// Starts a worker for `job`; the pid, or -1 with the result set on failure.
pid_t StartWorker(const ConvertJob& job, const ConvertOptions& options, int* readEnd,
                  ConvertResult* failed) {
    int fds[2];
    if (pipe(fds) != 0) {
        failed->message = std::string("cannot start a worker: ") + std::strerror(errno);
        return -1;
    }
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = fork();
    if (pid < 0) {
        failed->message = std::string("cannot start a worker: ") + std::strerror(errno);
        close(fds[0]);
        close(fds[1]);
        return -1;
    }
    if (pid == 0) {
        close(fds[0]);
        WriteAll(fds[1], Record(ConvertHere(job, options)));
        close(fds[1]);
        // Without the parent's exit handlers and buffers.
        _exit(0);
    }
    close(fds[1]);
    *readEnd = fds[0];
    return pid;
}

ConvertResult Reap(pid_t pid, const Worker& worker, const ConvertJob& job) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFSIGNALED(status)) {
        ConvertResult result;
        result.message =
            job.inputs.front() + ": the conversion crashed (" + strsignal(WTERMSIG(status)) + ")";
        return result;
    }
    return FromRecord(worker.output);
}

} // namespace

size_t RunJobs(const std::vector<ConvertJob>& jobs, const ConvertOptions& options,
               unsigned parallel, Progress* progress) {
    if (jobs.size() == 1) {
        progress->Started(jobs[0]);
        progress->Finished(jobs[0], ConvertHere(jobs[0], options));
        return progress->failed();
    }
    if (parallel < 1) parallel = 1;
    std::map<pid_t, Worker> running;
    size_t next = 0;
    while (next < jobs.size() || !running.empty()) {
        while (running.size() < parallel && next < jobs.size()) {
            const size_t index = next++;
            progress->Started(jobs[index]);
            int fd = -1;
            ConvertResult failed;
            const pid_t pid = StartWorker(jobs[index], options, &fd, &failed);
            if (pid < 0) {
                progress->Finished(jobs[index], failed);
                continue;
            }
            running[pid] = Worker{index, fd, {}};
        }
        if (running.empty()) continue;
        std::vector<pollfd> waiting;
        std::vector<pid_t> owners;
        for (const auto& [pid, worker] : running) {
            waiting.push_back({worker.fd, POLLIN, 0});
            owners.push_back(pid);
        }
        if (poll(waiting.data(), waiting.size(), -1) < 0) {
            if (errno == EINTR) continue;
            std::perror("txconv: poll");
            break;
        }
        for (size_t i = 0; i < waiting.size(); ++i) {
            if (!waiting[i].revents) continue;
            Worker& worker = running[owners[i]];
            char buffer[4096];
            const ssize_t n = read(worker.fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n > 0) {
                worker.output.append(buffer, size_t(n));
                continue;
            }
            close(worker.fd);
            const ConvertJob& job = jobs[worker.job];
            progress->Finished(job, Reap(owners[i], worker, job));
            running.erase(owners[i]);
        }
    }
    return progress->failed();
}

} // namespace txtools
