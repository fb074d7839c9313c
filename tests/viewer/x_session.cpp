/*
 * Runs a private Xvfb server and the programs under test on it. ChildProcess forks and execs a
 * program with a chosen environment and output redirection, then polls or waits for its end; if it
 * is destroyed while the child still runs, it sends SIGTERM and then SIGKILL. VirtualDisplay
 * starts Xvfb through a ChildProcess, reads the display number the server writes to a pipe, and
 * keeps it as name_. Run, Environment and SendCloseRequest all build on that name, so they reach
 * the server only after Start has succeeded.
 */
#include "x_session.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

// The process's own environment; Start and Environment copy it entry by entry.
extern char** environ;

namespace viewertest {

namespace {

using Clock = std::chrono::steady_clock;

// Uses the monotonic clock, so a change of wall-clock time cannot stretch or cut the waits that
// rely on it.
double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The parts of Xlib's event record that a client message uses; the record
// is padded to 24 longs like Xlib's own union.
struct ClientMessage {
    int type;
    unsigned long serial;
    int sendEvent;
    void* display;
    unsigned long window;
    unsigned long messageType;
    int format;
    long data[5];
};
// Start zeroes the whole record, so every byte past the client-message fields goes to the server
// as zero.
union XEventRecord {
    ClientMessage message;
    long pad[24];
};
// The X protocol's event code for a client message.
const int kClientMessage = 33;

} // namespace

// Tries each PATH entry in order and returns the first executable match; an empty entry means the
// current directory. Example: with PATH "/opt:" and program "Xvfb", it tries "/opt/Xvfb" and then
// "./Xvfb".
std::string FindOnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    // Without PATH, a fixed default list is searched.
    std::string rest = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    // The comparison uses <= so that a trailing colon still yields a final empty entry.
    while (start <= rest.size()) {
        size_t end = rest.find(':', start);
        if (end == std::string::npos) end = rest.size();
        const std::string dir = rest.substr(start, end - start);
        const std::string candidate = (dir.empty() ? "." : dir) + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return {};
}

// Does nothing once the child has been reaped (pid_ is -1). Otherwise it asks the child to end,
// and forces it if it has not ended after three seconds, giving each step up to three seconds.
ChildProcess::~ChildProcess() {
    if (pid_ <= 0) return;
    int status = 0;
    Stop(SIGTERM);
    if (!Wait(3.0, &status)) {
        Stop(SIGKILL);
        Wait(3.0, &status);
    }
}

// The argument and environment arrays are built before fork, so the child only indexes memory that
// is already prepared. Their pointers point into the caller's strings, which stay valid in the
// child's copy of memory until execve.
bool ChildProcess::Start(const std::vector<std::string>& argv,
                         const std::vector<std::string>& environment, const std::string& workingDir,
                         int keepFd, const std::string& outputFile) {
    std::vector<char*> args, env;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const std::string& e : environment)
        env.push_back(const_cast<char*>(e.c_str()));
    env.push_back(nullptr);

    // Read in the parent, because getenv is not among the calls the child may make.
    const bool showOutput = std::getenv("TX_TEST_CHILD_OUTPUT") != nullptr;
    const pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        // Only async-signal-safe calls from here on.
        if (!workingDir.empty() && chdir(workingDir.c_str()) != 0) _exit(126);
        // Standard input comes from /dev/null whenever that can be opened, so a child cannot wait
        // on the test's terminal.
        const int null = open("/dev/null", O_RDWR);
        if (null >= 0) dup2(null, 0);
        // Output goes to the named file when one is given. Otherwise it is discarded, or inherited
        // when TX_TEST_CHILD_OUTPUT is set, because -1 skips the dup2 calls.
        const int out = outputFile.empty()
                            ? (showOutput ? -1 : null)
                            : open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out >= 0) {
            dup2(out, 1);
            dup2(out, 2);
        }
        // Closes descriptors 3 to 1023 except keepFd, so the test's own files and pipes do not
        // stay open in the child; keepFd is how Xvfb receives the write end of the display-number
        // pipe.
        for (int fd = 3; fd < 1024; ++fd)
            if (fd != keepFd) close(fd);
        // argv[0] must be a full path, because execve does no PATH search; Start passes the result
        // of FindOnPath.
        execve(args[0], args.data(), env.data());
        _exit(127);
    }
    pid_ = pid;
    return true;
}

// Polls without blocking. Once the child has ended, or waitpid fails, pid_ is reset, so later
// calls and the destructor treat the child as gone.
bool ChildProcess::Running() {
    if (pid_ <= 0) return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == 0) return true;
    pid_ = -1;
    return false;
}

// Polls every 20 ms instead of blocking, so the time limit holds.
bool ChildProcess::Wait(double seconds, int* exitStatus) {
    if (pid_ <= 0) return false;
    const Clock::time_point start = Clock::now();
    for (;;) {
        int status = 0;
        const pid_t done = waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            pid_ = -1;
            *exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            return true;
        }
        // A waitpid error ends the wait at once with false and leaves pid_ unchanged.
        if (done < 0 || SecondsSince(start) > seconds) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void ChildProcess::Stop(int signal) {
    // Only sends the signal; the caller reaps the child with Wait or Running.
    if (pid_ > 0) kill(pid_, signal);
}

// Starts Xvfb with -displayfd, so the server itself picks a free display and writes its number to
// the pipe; the number is read back here and stored as name_.
bool VirtualDisplay::Start(double seconds) {
    const std::string xvfb = FindOnPath("Xvfb");
    if (xvfb.empty()) return false;
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return false;
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        env.push_back(*e);
    // A white desktop, so that a screen read from the server cannot be
    // mistaken for one composed from the program's own windows on black. No
    // reset when the last client leaves: each xdotool call is a client, and
    // a program connecting while the server resets is refused.
    const bool started = server_.Start({xvfb, "-displayfd", std::to_string(pipeFds[1]), "-screen",
                                        "0", "1024x768x24", "-wr", "-nolisten", "tcp", "-noreset"},
                                       env, "", pipeFds[1]);
    // The parent closes its write end straight away, so once the server closes its own copy or
    // exits, read returns 0 instead of waiting.
    close(pipeFds[1]);
    if (!started) {
        close(pipeFds[0]);
        return false;
    }
    // The server writes its display number once it accepts clients.
    std::string number;
    const Clock::time_point start = Clock::now();
    // Waits up to `seconds` for a full line, polling 100 ms at a time; a closed pipe or a read
    // error stops early.
    while (SecondsSince(start) < seconds) {
        pollfd p{pipeFds[0], POLLIN, 0};
        // A poll timeout or interruption just loops until the deadline.
        if (poll(&p, 1, 100) <= 0) continue;
        char buffer[32];
        const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
        if (n <= 0) break;
        number.append(buffer, static_cast<size_t>(n));
        if (number.find('\n') != std::string::npos) break;
    }
    close(pipeFds[0]);
    // Example: "99\n" becomes "99", and the name becomes ":99".
    while (!number.empty() && (number.back() == '\n' || number.back() == ' '))
        number.pop_back();
    // When no number arrived, the server process is stopped only when server_ is destroyed.
    if (number.empty()) return false;
    name_ = ":" + number;
    return true;
}

VirtualDisplay::~VirtualDisplay() = default;

// The shell sets DISPLAY for this command alone, limits it to ten seconds with timeout, and
// discards its error output.
std::string VirtualDisplay::Run(const std::string& command, bool* ok) const {
    const std::string line = "DISPLAY=" + name_ + " timeout 10 " + command + " 2>/dev/null";
    std::string output;
    FILE* pipe = popen(line.c_str(), "r");
    if (!pipe) {
        if (ok) *ok = false;
        return output;
    }
    char buffer[256];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, n);
    const int status = pclose(pipe);
    // A failed pclose, a signal, timeout's own exit code or any other non-zero status sets ok to
    // false.
    if (ok) *ok = status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    while (!output.empty() && output.back() == '\n')
        output.pop_back();
    return output;
}

// Starts from this process's environment and removes DISPLAY and WAYLAND_DISPLAY, so the program
// cannot fall back to another session, then appends this display.
std::vector<std::string> VirtualDisplay::Environment(const std::vector<std::string>& drop) const {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        // An entry without '=' counts whole as its name.
        const std::string name = entry.substr(0, entry.find('='));
        bool dropped = name == "DISPLAY" || name == "WAYLAND_DISPLAY";
        for (const std::string& d : drop)
            dropped = dropped || name == d;
        if (!dropped) env.push_back(entry);
    }
    env.push_back("DISPLAY=" + name_);
    return env;
}

// libX11 is loaded for this call only and unloaded before returning; unless all five symbols
// resolve, nothing is sent.
bool VirtualDisplay::SendCloseRequest(unsigned long window) const {
    void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (!x11) return false;
    using OpenDisplay = void* (*)(const char*);
    using InternAtom = unsigned long (*)(void*, const char*, int);
    using SendEvent = int (*)(void*, unsigned long, int, long, XEventRecord*);
    using Display = int (*)(void*);
    const auto open = reinterpret_cast<OpenDisplay>(dlsym(x11, "XOpenDisplay"));
    const auto intern = reinterpret_cast<InternAtom>(dlsym(x11, "XInternAtom"));
    const auto send = reinterpret_cast<SendEvent>(dlsym(x11, "XSendEvent"));
    const auto flush = reinterpret_cast<Display>(dlsym(x11, "XFlush"));
    const auto closeDisplay = reinterpret_cast<Display>(dlsym(x11, "XCloseDisplay"));
    bool sent = false;
    if (open && intern && send && flush && closeDisplay) {
        // A separate client connection to this display, closed again before returning.
        if (void* display = open(name_.c_str())) {
            XEventRecord event;
            std::memset(&event, 0, sizeof event);
            event.message.type = kClientMessage;
            event.message.window = window;
            // Passing 0 for only_if_exists means the atoms are created if the server lacks them.
            event.message.messageType = intern(display, "WM_PROTOCOLS", 0);
            event.message.format = 32;
            event.message.data[0] = static_cast<long>(intern(display, "WM_DELETE_WINDOW", 0));
            event.message.data[1] = 0; // CurrentTime
            // With propagate off and an event mask of 0, the event goes to the client that created
            // the window. sent only reports that Xlib accepted the event; flush pushes it out
            // before the connection closes.
            sent = send(display, window, 0, 0, &event) != 0;
            flush(display);
            closeDisplay(display);
        }
    }
    dlclose(x11);
    return sent;
}

} // namespace viewertest
