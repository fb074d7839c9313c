// Runs the built (or, with TX_TOOLS_BIN set, the installed) txconv and
// txinfo as whole processes, with their output in files or on a terminal.
#pragma once

#include <string>
#include <vector>

namespace txtest {

struct ToolRun {
    int status = -1; // the exit status; -1 when the tool did not exit normally
    std::string out;
    std::string err;
};

// The path of a tool: in TX_TOOLS_BIN when set, else in the build tree.
std::string ToolPath(const std::string& tool);

// Runs `tool` with `args` in the folder `cwd` (the current one when empty),
// standard output and error each into a pipe of its own.
ToolRun RunTool(const std::string& tool, const std::vector<std::string>& args,
                const std::string& cwd = "");

// The same for any program, named by its path.
ToolRun RunProgram(const std::string& path, const std::vector<std::string>& args,
                   const std::string& cwd = "");

// Runs `tool` with standard output and error on one pseudo-terminal; `out`
// holds what the terminal received.
ToolRun RunToolOnTerminal(const std::string& tool, const std::vector<std::string>& args);

} // namespace txtest
