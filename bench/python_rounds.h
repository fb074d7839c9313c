// A Python process that times work round by round for a benchmark: one
// request a line on its standard input, one time in milliseconds a line on
// its standard output, "quit" at the end. bench/peers (Pillow) and
// bench/python_load (the Python module) run their peers through it.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace txbench {

class PythonRounds {
public:
    // `interpreter` by path or looked up on PATH; `pythonPath`, when given,
    // becomes the process's PYTHONPATH.
    PythonRounds(const char* interpreter, const std::string& script,
                 const char* pythonPath = nullptr) {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            close(in[1]);
            close(out[0]);
            if (pythonPath) setenv("PYTHONPATH", pythonPath, 1);
            execlp(interpreter, interpreter, script.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        to_ = fdopen(in[1], "w");
        from_ = fdopen(out[0], "r");
    }
    ~PythonRounds() {
        if (to_) {
            std::fputs("quit\n", to_);
            std::fclose(to_);
        }
        if (from_) std::fclose(from_);
        if (pid_ > 0) waitpid(pid_, nullptr, 0);
    }
    PythonRounds(const PythonRounds&) = delete;
    PythonRounds& operator=(const PythonRounds&) = delete;

    // Milliseconds of one round, or a negative number when Python failed.
    double Round(const std::string& request) {
        if (!to_ || !from_) return -1;
        std::fprintf(to_, "%s\n", request.c_str());
        std::fflush(to_);
        char line[64];
        if (!std::fgets(line, sizeof line, from_)) return -1;
        return std::atof(line);
    }

private:
    pid_t pid_ = -1;
    FILE* to_ = nullptr;
    FILE* from_ = nullptr;
};

// The median of a benchmark's rounds (the upper one of an even count).
inline double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace txbench
