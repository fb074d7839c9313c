// The varnek program: the multisample viewer.
#include <cstdio>
#include <cstring>

#include "tx_version.h"
#include "viewer/shell.h"

namespace txviewer {

namespace {

// Printed on stdout for --help or -h, and on stderr after an unknown argument.
const char kUsage[] =
    "Usage: varnek [--help | --version]\n"
    "\n"
    "The multisample anti-aliasing viewer: two crossing triangles drawn with 0 or\n"
    "2 to 16 samples per pixel. It reads Black.bmp and White.bmp from the working\n"
    "directory and saves screenshots there as 0.bmp, 1.bmp, ...\n"
    "\n"
    "Keys:\n"
    "  space        all three angles to 0\n"
    "  q / a        next higher / lower sample count that the device accepts\n"
    "  e d, r f, t g  turn about X, Y, Z by +0.1 / -0.1 radian\n"
    "  c / v / b    spinning about X / Y / Z on or off\n"
    "  o            swap the draw order of the two triangles\n"
    "  s            texture colour instead of vertex colour\n"
    "  w            full screen (640x480) or windowed\n"
    "  z            magnified view on or off\n"
    "  h            screenshot into the lowest free N.bmp\n"
    "\n"
    "Without a display it says so once and runs with its window in memory;\n"
    "without the bitmaps it says once where it looked and draws without them.\n"
    "TX_ADAPTER_PROFILE picks the virtual adapter; TX_D3D_DEBUG=1 prints failing\n"
    "runtime calls.\n"
    "\n"
    "Options:\n"
    "  --help       print this text and exit\n"
    "  --version    print the version and exit\n";

} // namespace

} // namespace txviewer

using namespace txviewer;

int main(int argc, char** argv) {
    // The first argument decides: help or version prints and exits 0, anything else prints the
    // usage and exits 2, so later arguments are never looked at.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("varnek %s (libtx %s)\n", TX_VERSION_STRING, TxGetVersionString());
            return 0;
        }
        std::fprintf(stderr, "varnek: unknown argument '%s'\n\n%s", argv[i], kUsage);
        return 2;
    }
    // Only an empty command line reaches the viewer, whose result becomes the exit status.
    return ViewerMain(nullptr, nullptr, nullptr, SW_SHOWDEFAULT);
}
