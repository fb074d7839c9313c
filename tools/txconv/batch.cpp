/*
 * RunJobs converts a lone job in this process. With more jobs it forks one child per job and keeps
 * at most `parallel` children running. Each child converts through ConvertHere, turns the
 * ConvertResult into a five-line text record, writes that record to a pipe and exits. The parent
 * polls all the pipes and gathers each worker's bytes; at end of file it waits for the child and
 * rebuilds the result with FromRecord, or reports a crash if a signal killed the child. Progress
 * hears Started before each job and Finished once its result is known.
 */
#include "tools/txconv/batch.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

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
    // The options are set in whichever process does the converting, before its device is created.
    TxSetCompressionOptions(&compression);
    std::string error;
    IDirect3DDevice8* device = CreateToolDevice(&error);
    // Without a device, the result carries only the reason.
    if (!device) {
        result.message = error;
        return result;
    }
    result = Convert(device, job, options);
    device->Release();
    return result;
}

// A result crosses from a worker to the parent as five lines: "ok" or
// "failed", the message, the metrics record (or nothing), the changes, the
// remark.
std::string Record(const ConvertResult& result) {
    std::string record = result.ok ? "ok" : "failed";
    // Newlines inside a field become spaces, so each field stays on one line and the parent can
    // count exactly five lines.
    for (std::string line :
         {result.message, result.hasMetrics ? result.metrics.ToRecord() : std::string(),
          result.changes, result.remark}) {
        for (char& c : line)
            if (c == '\n') c = ' ';
        record += "\n" + line;
    }
    return record + "\n";
}

ConvertResult FromRecord(const std::string& record) {
    std::vector<std::string> lines;
    // Only newline-terminated lines are kept. A complete record ends with a newline and gives five
    // entries; a truncated one gives fewer.
    for (size_t start = 0, end; (end = record.find('\n', start)) != std::string::npos;
         start = end + 1)
        lines.push_back(record.substr(start, end - start));
    ConvertResult result;
    // Output that is empty or cut off, such as from a child that died before writing, fails this
    // count.
    if (lines.size() != 5) {
        result.message = "the worker process ended without a result";
        return result;
    }
    result.ok = lines[0] == "ok";
    result.message = lines[1];
    // An empty metrics line, or one that FromRecord rejects, leaves hasMetrics false.
    result.hasMetrics = !lines[2].empty() && result.metrics.FromRecord(lines[2]);
    result.changes = lines[3];
    result.remark = lines[4];
    return result;
}

void WriteAll(int fd, const std::string& text) {
    size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = write(fd, text.data() + written, text.size() - written);
        // An interrupted write is retried. Any other error, or a write of zero bytes, ends the
        // attempt without a report.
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
    // Both streams are flushed before fork, so the child starts with empty stdio buffers.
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
        // The child closes the read end because it only writes.
        close(fds[0]);
        WriteAll(fds[1], Record(ConvertHere(job, options)));
        close(fds[1]);
        // Without the parent's exit handlers and buffers.
        _exit(0);
    }
    // The parent closes its write end, so the pipe reaches end of file once the child has closed
    // its own.
    close(fds[1]);
    *readEnd = fds[0];
    return pid;
}

ConvertResult Reap(pid_t pid, const Worker& worker, const ConvertJob& job) {
    int status = 0;
    // waitpid is retried when a signal interrupts it.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Death by a signal takes precedence over any partial record that was read.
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
    // A single job runs in this process, with no fork and no pipe.
    if (jobs.size() == 1) {
        progress->Started(jobs[0]);
        progress->Finished(jobs[0], ConvertHere(jobs[0], options));
        return progress->failed();
    }
    if (parallel < 1) parallel = 1;
    std::map<pid_t, Worker> running;
    size_t next = 0;
    while (next < jobs.size() || !running.empty()) {
        // Workers are started until `parallel` are running or no jobs remain. A job whose worker
        // cannot start is finished at once with the failure.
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
        // If every start in this pass failed, the outer loop goes round to start the next jobs
        // instead of polling nothing.
        if (running.empty()) continue;
        std::vector<pollfd> waiting;
        std::vector<pid_t> owners;
        for (const auto& [pid, worker] : running) {
            waiting.push_back({worker.fd, POLLIN, 0});
            owners.push_back(pid);
        }
        // poll waits with no timeout until some pipe has data or is closed. After EINTR it is
        // retried; any other error ends the loop.
        if (poll(waiting.data(), waiting.size(), -1) < 0) {
            if (errno == EINTR) continue;
            std::perror("txconv: poll");
            break;
        }
        for (size_t i = 0; i < waiting.size(); ++i) {
            if (!waiting[i].revents) continue;
            Worker& worker = running[owners[i]];
            char buffer[4096];
            // Each ready pipe gets one read per pass, and later passes collect any remaining
            // bytes.
            const ssize_t n = read(worker.fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n > 0) {
                worker.output.append(buffer, size_t(n));
                continue;
            }
            // A read of zero bytes (end of file) or a failed read ends the worker: its pipe is
            // closed and its process is reaped.
            close(worker.fd);
            const ConvertJob& job = jobs[worker.job];
            progress->Finished(job, Reap(owners[i], worker, job));
            // owners holds its own copies of the pids, so erasing from running does not disturb
            // the rest of this pass.
            running.erase(owners[i]);
        }
    }
    // Returns the failure count that progress has kept.
    return progress->failed();
}

} // namespace txtools
