// The varnek program as a user starts it: --help and --version print and
// exit, an unknown argument is refused, and a start without any display, or
// away from its bitmaps, says so once on standard error before the viewer
// runs on.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "tx_version.h"

namespace {

#ifdef TX_VARNEK_PATH

struct Outcome {
    std::string output;
    int exitCode = -1;
};

// Runs a shell command line and collects what it prints.
Outcome RunCommand(const std::string& line) {
    Outcome outcome;
    FILE* pipe = popen(line.c_str(), "r");
    if (!pipe) return outcome;
    char buffer[512];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        outcome.output.append(buffer, n);
    const int status = pclose(pipe);
    outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
}

size_t Count(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

const std::string kVarnek = std::string("'") + TX_VARNEK_PATH + "'";

TEST(VarnekCommandLineTest, HelpAndVersionPrintAndExit) {
    const Outcome help = RunCommand(kVarnek + " --help 2>&1");
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.output.rfind("Usage: varnek", 0), 0u) << help.output;
    EXPECT_NE(help.output.find("screenshot"), std::string::npos);

    const Outcome version = RunCommand(kVarnek + " --version 2>&1");
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.output.rfind(std::string("varnek ") + TX_VERSION_STRING, 0), 0u)
        << version.output;
}

TEST(VarnekCommandLineTest, UnknownArgumentIsRefusedWithTheUsage) {
    const Outcome outcome = RunCommand(kVarnek + " --frobnicate 2>&1");
    EXPECT_EQ(outcome.exitCode, 2);
    EXPECT_NE(outcome.output.find("unknown argument '--frobnicate'"), std::string::npos);
    EXPECT_NE(outcome.output.find("Usage: varnek"), std::string::npos);
}

TEST(VarnekCommandLineTest, StartWithoutADisplaySaysSoOnceAndRunsOn) {
    // No X or Wayland display and no driver chosen: the viewer falls back to
    // a window in memory. It runs until the timeout stops it (exit 124 from
    // timeout means it was still running).
    const Outcome outcome =
        RunCommand("cd /tmp && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "
            "ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\" timeout 3 " +
            kVarnek + " 2>&1 >/dev/null");
    EXPECT_EQ(outcome.exitCode, 124) << outcome.output;
    EXPECT_EQ(Count(outcome.output, "no display could be opened"), 1u) << outcome.output;
}

// A display that is named but cannot be opened is named in the words.
TEST(VarnekCommandLineTest, ADisplayThatCannotBeOpenedIsNamed) {
    const Outcome outcome =
        RunCommand("cd /tmp && env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=:4093 "
            "ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\" timeout 3 " +
            kVarnek + " 2>&1 >/dev/null");
    EXPECT_EQ(outcome.exitCode, 124) << outcome.output;
    EXPECT_EQ(Count(outcome.output,
                    "varnek: no window can be shown: the display ':4093' named by DISPLAY "
                    "could not be opened"),
              1u)
        << outcome.output;
}

// SDL2 is loaded when the window is made: where it cannot be, the viewer
// still runs, and says why it shows nothing.
TEST(VarnekCommandLineTest, WithoutALoadableSdlItSaysWhyAndRunsOn) {
    const Outcome outcome = RunCommand(
        "folder=$(mktemp -d) && : > \"$folder/libSDL2-2.0.so.0\" && cd /tmp && "
        "env -u SDL_VIDEODRIVER LD_LIBRARY_PATH=\"$folder\" "
        "ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\" timeout 2 " +
        kVarnek + " 2>&1 >/dev/null; status=$?; rm -r \"$folder\"; exit $status");
    EXPECT_EQ(outcome.exitCode, 124) << outcome.output;
    EXPECT_EQ(Count(outcome.output, "varnek: no window can be shown: "), 1u) << outcome.output;
    EXPECT_NE(outcome.output.find("libSDL2-2.0.so.0"), std::string::npos) << outcome.output;
    EXPECT_NE(outcome.output.find("running without one"), std::string::npos);
}

TEST(VarnekCommandLineTest, AChosenOffScreenDriverIsNoCauseForTheNotice) {
    const Outcome outcome =
        RunCommand("cd /tmp && env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=dummy "
            "ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\" timeout 2 " +
            kVarnek + " 2>&1 >/dev/null");
    EXPECT_EQ(outcome.exitCode, 124) << outcome.output;
    EXPECT_EQ(Count(outcome.output, "no display"), 0u) << outcome.output;
}

TEST(VarnekCommandLineTest, AStartAwayFromItsBitmapsSaysOnceWhereItLooked) {
    const Outcome outcome = RunCommand(
        "folder=$(mktemp -d) && cd \"$folder\" && env -u DISPLAY -u WAYLAND_DISPLAY "
        "SDL_VIDEODRIVER=dummy ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\" "
        "timeout 2 " +
        kVarnek + " 2>&1 >/dev/null; echo \"folder $PWD\"; cd / && rmdir \"$folder\"");
    const size_t folderAt = outcome.output.rfind("folder ");
    ASSERT_NE(folderAt, std::string::npos) << outcome.output;
    const std::string folder =
        outcome.output.substr(folderAt + 7, outcome.output.find('\n', folderAt) - folderAt - 7);
    EXPECT_EQ(Count(outcome.output, "varnek: Black.bmp: cannot open: No such file or directory "
                                    "(it looks for Black.bmp and White.bmp in the working "
                                    "directory, " +
                                        folder + ";"),
              1u)
        << outcome.output;
}

#else

TEST(VarnekCommandLineTest, NotBuilt) {
    GTEST_SKIP() << "the viewer program is not part of this build";
}

#endif

} // namespace
