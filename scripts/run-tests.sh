#!/usr/bin/env bash
# Builds libtx and runs the whole test suite in three builds, all with
# warnings as errors: a normal GCC build, a GCC build under AddressSanitizer
# and UndefinedBehaviorSanitizer, and a normal Clang build (library, viewer
# and tests, no benchmarks). After the normal build, the processors stage
# runs its tests again as on other processors: with each processor the
# library may meet presented to it (TX_TEST_PROCESSOR, which decides the math
# sets, the codecs' and filters' variants and the JPEG transform), and with the C
# library's maths on its paths for processors without FMA and AVX2. The normal
# build's install test makes the Debian package (cpack -G DEB) and checks
# its files, unpacked into a scratch root (tests/install/). Then the
# fuzz stage: the libFuzzer targets of
# fuzz/ built with Clang and run for a fixed time each (scripts/fuzz.sh;
# TX_FUZZ_SECONDS, 60 by default), failing on any finding; skipped, with a
# note, where Clang is missing. The normal and the sanitized build's tests
# end with the Python module's (tests/python, pytest on the interpreter the
# module was built for, through the build's python/run-pytest.sh), when the
# module is built.
# Installs missing Debian packages first (as root; TX_SKIP_SETUP=1 skips
# that).
#
#   scripts/run-tests.sh              all three builds, processors and fuzz
#   TX_TEST_BUILDS=release scripts/run-tests.sh   only the normal build
#   TX_TEST_BUILDS="release clang fuzz" scripts/run-tests.sh   any list of them
#   TX_TEST_BUILDS="release processors" scripts/run-tests.sh   (processors
#     needs the normal build made, in this run or before)
#   TX_TEST_BUILDS=nowindows scripts/run-tests.sh   a build without SDL2
#     (TX_WITH_WINDOWS=OFF), not among the default three
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"

jobs=$(nproc)
builds=${TX_TEST_BUILDS:-"release processors sanitize clang fuzz"}

for build in $builds; do
  if [ "$build" = processors ]; then
    dir="$root/build/release"
    if [ ! -f "$dir/CTestTestfile.cmake" ]; then
      echo "the processors stage runs the normal build's tests: build it first (TX_TEST_BUILDS=\"release processors\")" >&2
      exit 2
    fi
    start=$SECONDS
    # The install, layer and public-call checks do not depend on the
    # processor; nor do the tests that run the tools, the viewer or the
    # examples as programs of their own, which a presented processor does not
    # reach (the C library's paths do: that run keeps them).
    skip='^(install_consumer|layer_order|public_calls|public_call_cases)$'
    programs='^(ToolsTest|BuildRecipeTest|VarnekCommandLineTest|RealWindowTest)\.|^example_'
    log=$(mktemp)
    for presented in x86 mmx sse sse2 avx2 3dnow 3dnow-sse no-cpuid "C library without FMA"; do
      if [ "$presented" = "C library without FMA" ]; then
        settings=(GLIBC_TUNABLES=glibc.cpu.hwcaps=-FMA,-AVX2,-AVX512F)
        excluded=$skip
      else
        settings=(TX_TEST_PROCESSOR=$presented)
        excluded="$skip|$programs"
      fi
      if ! env "${settings[@]}" ctest --test-dir "$dir" --output-on-failure -j "$jobs" \
          --timeout 600 -E "$excluded" > "$log" 2>&1; then
        cat "$log"
        echo "=== processors stage: failed as $presented ===" >&2
        rm -f "$log"
        exit 1
      fi
      echo "as $presented: $(grep -E 'tests passed' "$log")"
    done
    rm -f "$log"
    echo "=== processors stage: $((SECONDS - start)) s ==="
    continue
  fi
  if [ "$build" = fuzz ]; then
    if command -v clang++ > /dev/null; then
      start=$SECONDS
      "$root/scripts/fuzz.sh"
      echo "=== fuzz stage: $((SECONDS - start)) s ==="
    else
      echo "=== fuzz stage skipped: no clang++ ==="
    fi
    continue
  fi
  dir="$root/build/$build"
  compilers=()
  optimise=-O2
  case "$build" in
    release)  extra=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
              # Its install test makes the Debian package and checks that,
              # where dpkg is there to make and unpack it.
              if command -v dpkg-deb > /dev/null && command -v dpkg-shlibdeps > /dev/null; then
                extra+=(-DTX_TEST_PACKAGE=ON)
              else
                echo "no dpkg-deb and dpkg-shlibdeps: the install test uses cmake --install, not the Debian package"
                extra+=(-DTX_TEST_PACKAGE=OFF)
              fi ;;
    # -O1: the instrumented build compiles in about two thirds of the time
    # it takes at -O2 (372 s against some 560 s on two cores), and its tests
    # take about a fifth longer.
    sanitize) extra=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DTX_SANITIZE=ON -DTX_BUILD_BENCHMARKS=OFF)
              optimise=-O1 ;;
    clang)    extra=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DTX_BUILD_BENCHMARKS=OFF)
              compilers=(CC=clang CXX=clang++) ;;
    nowindows) extra=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DTX_WITH_WINDOWS=OFF
                      -DTX_BUILD_BENCHMARKS=OFF) ;;
    *) echo "unknown build '$build'" >&2; exit 2 ;;
  esac
  echo "=== $build build ==="
  start=$SECONDS
  # Line tables are all the debug information the sanitizers' reports and a
  # backtrace need; full debug information makes the builds a third slower.
  env "${compilers[@]}" cmake -S "$root" -B "$dir" -G Ninja -DTX_WERROR=ON "${extra[@]}" \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="$optimise -g1 -DNDEBUG" \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$optimise -g1 -DNDEBUG"
  cmake --build "$dir" -j "$jobs"
  ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1} \
  UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1} \
    ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 600
  # The Python module's tests after the C++ ones: in the normal build, and
  # in the sanitized one with the sanitizers' runtimes preloaded into the
  # interpreter, which was not built with them (its own allocations, kept
  # until exit, are not reported as leaks). The Clang build compiles the
  # module but does not test it again.
  if [ "$build" = release ] || [ "$build" = sanitize ]; then
    if [ ! -x "$dir/python/run-pytest.sh" ]; then
      echo "=== no Python module in this build (TX_BUILD_PYTHON; see CMake's output): pytest skipped ==="
    elif [ "$build" = sanitize ]; then
      LD_PRELOAD="$(gcc -print-file-name=libasan.so):$(gcc -print-file-name=libubsan.so)" \
      ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 \
      UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1} \
        "$dir/python/run-pytest.sh" -q
    else
      "$dir/python/run-pytest.sh" -q
    fi
  fi
  echo "=== $build build: $((SECONDS - start)) s ==="
done
echo "All tests passed."
