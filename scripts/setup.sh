#!/usr/bin/env bash
# Installs what building, testing and running libtx need.
#
# On Debian and its derivatives (dpkg-query and apt-get present) it installs
# the missing packages as root, and prints the apt-get line and fails as
# another user. Elsewhere it cannot tell what is installed: it prints what
# to install (with the package names of dnf and pacman where it finds them)
# and goes on, so that CMake reports anything still missing.
#
# TX_SKIP_SETUP=1 skips it all: for machines set up by hand.
set -euo pipefail

if [ "${TX_SKIP_SETUP:-0}" = 1 ]; then
  exit 0
fi

# What libtx needs: the Debian package, then what it is, for other systems.
needs=(
  "build-essential|a C and C++ compiler (GCC or Clang) and make"
  "clang|Clang (the second compiler of the test builds)"
  "libclang-rt-dev|Clang's sanitizer and libFuzzer runtimes (the fuzz stage of the tests)"
  "python3|Python 3 (the fuzz stage makes its seeds with it)"
  "cmake|CMake 3.20 or newer"
  "ninja-build|Ninja"
  "pkg-config|pkg-config"
  "dpkg-dev|dpkg-shlibdeps (the dependencies of the Debian package that cpack makes)"
  "file|file (cpack finds the programs and libraries of the Debian package with it)"
  "libpng-dev|libpng with its headers"
  "libjpeg62-turbo-dev|libjpeg (libjpeg-turbo) with its headers"
  "zlib1g-dev|zlib with its headers"
  "libsdl2-dev|SDL2 with its headers (for windows; TX_WITH_WINDOWS=OFF builds without)"
  "libgtest-dev|GoogleTest (tests)"
  "libgmock-dev|GoogleMock (tests)"
  "libbenchmark-dev|Google Benchmark (benchmarks; TX_BUILD_BENCHMARKS=OFF builds without)"
  "libstb-dev|stb headers (benchmarks)"
  "libsquish-dev|squish, a DXT compressor (a peer in the DXT benchmark only; it builds without)"
  "libglm-dev|glm headers (benchmarks)"
  "python3-pil|Pillow for the system's Python 3 (a peer in bench/peers; benchmarks only)"
  "python3-dev|Python 3's development files (the Python module; it is left out without them)"
  "pybind11-dev|pybind11 (the Python module; it is left out without it)"
  "python3-numpy|numpy for the system's Python 3 (the Python module's arrays)"
  "python3-pytest|pytest for the system's Python 3 (the Python module's tests)"
  "libcli11-dev|CLI11 headers (option parsing of the command-line tools)"
  "nlohmann-json3-dev|nlohmann-json headers (JSON output of the command-line tools)"
  "help2man|help2man (the tools' man pages; they are left out without it)"
  "xvfb|Xvfb, a virtual X server (viewer tests and scripts/run-viewer.sh)"
  "xdotool|xdotool (viewer tests)"
  "x11-utils|xwininfo (viewer tests)"
  "x11-apps|xwd (viewer tests)"
  "imagemagick|ImageMagick (viewer pictures)"
)

if ! command -v dpkg-query > /dev/null || ! command -v apt-get > /dev/null; then
  {
    echo "setup.sh: no Debian package manager here, so nothing is installed."
    echo "libtx needs:"
    for need in "${needs[@]}"; do
      echo "  - ${need#*|}"
    done
    if command -v dnf > /dev/null; then
      echo "With dnf, for example:"
      echo "  dnf install gcc-c++ clang compiler-rt python3 cmake ninja-build pkgconf-pkg-config libpng-devel" \
        "libjpeg-turbo-devel zlib-devel SDL2-devel gtest-devel gmock-devel google-benchmark-devel" \
        "stb-devel libsquish-devel glm-devel python3-pillow python3-devel pybind11-devel python3-numpy" \
        "python3-pytest cli11-devel json-devel help2man xorg-x11-server-Xvfb xdotool" \
        "xorg-x11-utils xwd ImageMagick"
    elif command -v pacman > /dev/null; then
      echo "With pacman, for example:"
      echo "  pacman -S --needed base-devel clang compiler-rt python cmake ninja pkgconf libpng libjpeg-turbo zlib" \
        "sdl2 gtest benchmark stb libsquish glm python-pillow pybind11 python-numpy python-pytest cli11" \
        "nlohmann-json help2man xorg-server-xvfb xdotool" \
        "xorg-xwininfo xorg-xwd imagemagick"
    fi
    echo "Set TX_SKIP_SETUP=1 to skip this message once everything is installed."
  } >&2
  exit 0
fi

missing=()
for need in "${needs[@]}"; do
  p=${need%%|*}
  if ! dpkg-query -W -f='${Status}' "$p" 2> /dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

line="apt-get install -y --no-install-recommends ${missing[*]}"
if [ "$(id -u)" -ne 0 ]; then
  echo "libtx needs these Debian packages. Install them as root with:" >&2
  echo "  $line" >&2
  echo "(or set TX_SKIP_SETUP=1 if they are installed some other way)" >&2
  exit 1
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -q
# shellcheck disable=SC2086
$line
