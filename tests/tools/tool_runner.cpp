/*
 * Runs a program as a child process and collects what it writes and its exit status, either
 * through two separate pipes for standard output and error, or through a pseudo-terminal that
 * merges both into out. ToolPath takes the folder from TX_TOOLS_BIN when it is set and not empty,
 * and from the build folder otherwise, and RunTool passes that path to RunProgram. Each runner
 * builds the argument vector and forks, then redirects output in the child. In the parent, Drain
 * reads until every descriptor is closed, and only then does Wait reap the child; status is -1
 * when fork fails or the child does not exit normally.
 */
#include "tools/tool_runner.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

namespace txtest {

namespace {

// argv holds pointers into path and args, so both must outlive it; it ends in the null pointer
// that execv needs.
std::vector<char*> Argv(const std::string& path, const std::vector<std::string>& args) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    return argv;
}

// waitpid is retried whenever a signal interrupts it; a child that did not exit normally, such as
// one killed by a signal, gives -1.
int Wait(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Reads every open descriptor of `fds` to its end (or, for a terminal, to
// the error that follows the last writer's exit) into `into`.
void Drain(std::vector<int> fds, std::vector<std::string*> into) {
    while (!fds.empty()) {
        std::vector<pollfd> waiting;
        for (int fd : fds)
            waiting.push_back({fd, POLLIN, 0});
        if (poll(waiting.data(), waiting.size(), -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // Walking backwards lets entry i be erased without moving the entries not yet visited.
        for (size_t i = waiting.size(); i-- > 0;) {
            if (!waiting[i].revents) continue;
            char buffer[4096];
            const ssize_t n = read(fds[i], buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n > 0) {
                into[i]->append(buffer, size_t(n));
                continue;
            }
            // End of file, or any read error other than EINTR, ends that descriptor.
            close(fds[i]);
            fds.erase(fds.begin() + long(i));
            into.erase(into.begin() + long(i));
        }
    }
}

} // namespace

std::string ToolPath(const std::string& tool) {
    const char* installed = std::getenv("TX_TOOLS_BIN");
    const std::string folder = installed && *installed ? installed : TX_TOOLS_BUILD_DIR;
    return folder + "/" + tool;
}

ToolRun RunTool(const std::string& tool, const std::vector<std::string>& args,
                const std::string& cwd) {
    return RunProgram(ToolPath(tool), args, cwd);
}

ToolRun RunProgram(const std::string& path, const std::vector<std::string>& args,
                   const std::string& cwd) {
    ToolRun run;
    std::vector<char*> argv = Argv(path, args);
    int out[2], err[2];
    if (pipe(out) != 0) return run;
    if (pipe(err) != 0) {
        close(out[0]);
        close(out[1]);
        return run;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        dup2(err[1], STDERR_FILENO);
        close(out[0]);
        close(out[1]);
        close(err[0]);
        close(err[1]);
        // Exit codes 126 for a failed chdir and 127 for a failed execv mark these failures in the
        // status.
        if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
        execv(path.c_str(), argv.data());
        _exit(127);
    }
    // The parent must drop its write ends; otherwise the pipes would never reach end of file and
    // Drain would not return.
    close(out[1]);
    close(err[1]);
    // Both pipes are read together, so a child that fills one while the other stays empty cannot
    // stall.
    Drain({out[0], err[0]}, {&run.out, &run.err});
    run.status = pid > 0 ? Wait(pid) : -1;
    return run;
}

ToolRun RunToolOnTerminal(const std::string& tool, const std::vector<std::string>& args) {
    ToolRun run;
    const std::string path = ToolPath(tool);
    std::vector<char*> argv = Argv(path, args);
    int master = -1, slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return run;
    const pid_t pid = fork();
    if (pid == 0) {
        // A new session detaches the child from the test's own session before both of its outputs
        // go to the terminal's slave side.
        setsid();
        dup2(slave, STDOUT_FILENO);
        dup2(slave, STDERR_FILENO);
        close(master);
        close(slave);
        setenv("TERM", "xterm", 1);
        execv(path.c_str(), argv.data());
        _exit(127);
    }
    // Once only the child holds the slave, its exit makes reads on the master fail, which ends
    // Drain.
    close(slave);
    Drain({master}, {&run.out});
    run.status = pid > 0 ? Wait(pid) : -1;
    return run;
}

} // namespace txtest
