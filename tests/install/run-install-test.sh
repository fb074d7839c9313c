#!/usr/bin/env bash
# The outside-program check: installs a libtx build tree into a temporary
# prefix and checks what an outside developer meets there:
#   - the installed headers are the public ones (public-headers.txt), and
#     each compiles on its own;
#   - libtx.so has its SONAME and exports only public names
#     (exported-names.txt);
#   - txconv and txinfo are in bin/ with their man pages (when help2man is
#     there) and pass their end-to-end tests as installed;
#   - the consumer program of this folder, built with find_package(Tx) against
#     the archive and against the shared library, and with pkg-config (tx and
#     tx-static), runs; no build needs SDL2, and `ldd` of the windowless
#     programs on the shared library shows none (libtx loads SDL2 when a
#     window is made). The consumer defines CreateFileA, GetLastError and
#     RegOpenKeyExA itself, so each of these builds checks that the
#     library's names do not collide with a program's own Win32-style layer.
#
#   tests/install/run-install-test.sh <build tree> [work folder]
#
# TX_CONSUMER_FLAGS holds compiler and linker flags the consumer needs to link
# with the library as it was built (the sanitizers of a sanitized build).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
source_tree=$(cd "$here/../.." && pwd)
build=$(cd "${1:?usage: run-install-test.sh <build tree> [work folder]}" && pwd)
if [ -n "${2:-}" ]; then
  work=$2
  rm -rf "$work"
  mkdir -p "$work"
else
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
fi
prefix=$work/prefix
flags=${TX_CONSUMER_FLAGS:-}
cxx=${CXX:-c++}
bitmap=$source_tree/viewer/data/White.bmp

fail() {
  echo "install test: $*" >&2
  exit 1
}

echo "== installing $build into $prefix"
cmake --install "$build" --prefix "$prefix" > "$work/install.log"

echo "== the installed headers are the public ones"
includes=$prefix/include/tx
(cd "$includes" && find . -type f | sed 's|^\./||' | sort) > "$work/headers.txt"
if ! diff -u "$here/public-headers.txt" "$work/headers.txt"; then
  fail "installed headers differ from tests/install/public-headers.txt"
fi
while read -r header; do
  echo "#include <$header>" | $cxx -std=c++17 -fsyntax-only -Wall -Wextra -Werror \
    -I"$includes" -x c++ - || fail "<$header> does not compile on its own"
done < "$work/headers.txt"

library=$(find "$prefix" -name 'libtx.so.*.*.*' | head -n 1)
if [ -n "$library" ]; then
  echo "== libtx.so exports only public names"
  soname=$(readelf -d "$library" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
  echo "SONAME $soname"
  [[ $soname =~ ^libtx\.so\.[0-9]+\.[0-9]+$ ]] || fail "unexpected SONAME '$soname'"
  nm -D --defined-only -C "$library" | awk '{ $1 = ""; $2 = ""; sub(/^ +/, ""); print }' \
    > "$work/exported.txt"
  grep -v '^#' "$here/exported-names.txt" > "$work/patterns.txt"
  if grep -Ev -f "$work/patterns.txt" "$work/exported.txt" > "$work/unexpected.txt"; then
    cat "$work/unexpected.txt" >&2
    fail "libtx.so exports names that are not public"
  fi
  echo "$(wc -l < "$work/exported.txt") names, all public"
fi

run() {
  local program=$1
  mkdir -p "$work/out-$(basename "$program")"
  "$program" "$bitmap" "$work/out-$(basename "$program")"
}

# No program on libtx links SDL2.
check_no_sdl() {
  if readelf -d "$1" | grep -q 'NEEDED.*SDL'; then
    fail "$1 links SDL2 itself"
  fi
}

# Nor does anything a windowless program on libtx.so loads at start: ldd
# shows libtx.so and no SDL2 (with the library folder in $2 when the program
# has no run path to it).
check_ldd_no_sdl() {
  local libraries
  libraries=$(LD_LIBRARY_PATH=${2:-} ldd "$1")
  echo "ldd $(basename "$1"): $(echo "$libraries" | wc -l) libraries"
  grep -q 'libtx\.so' <<< "$libraries" || fail "ldd $1 shows no libtx.so"
  if grep -i sdl <<< "$libraries"; then
    fail "ldd $1 shows SDL2: a windowless program loads it"
  fi
}

echo "== building the consumer with find_package(Tx)"
generator=()
if command -v ninja > /dev/null; then generator=(-G Ninja); fi
cmake -S "$here" -B "$work/consumer" "${generator[@]}" \
  -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" > "$work/configure.log"
cmake --build "$work/consumer" -j 2 > "$work/build.log"
run "$work/consumer/tx_consumer_static"
run "$work/consumer/tx_consumer_shared"
check_no_sdl "$work/consumer/tx_consumer_shared"
check_ldd_no_sdl "$work/consumer/tx_consumer_shared"
# Running, with its windowless devices, it loads none either.
if LD_DEBUG=files run "$work/consumer/tx_consumer_shared" 2>&1 | grep -i 'file=[^ ]*sdl'; then
  fail "the windowless consumer loads SDL2 while it runs"
fi

echo "== building the consumer with pkg-config"
pcdir=$(find "$prefix" -name tx.pc -path '*pkgconfig*' -printf '%h\n' | head -n 1)
[ -n "$pcdir" ] || fail "no tx.pc installed"
export PKG_CONFIG_PATH=$pcdir
libdir=$(pkg-config --variable=libdir tx)
# The plain queries the README gives.
for package in tx tx-static; do
  options=$(pkg-config --cflags --libs "$package")
  echo "pkg-config --cflags --libs $package: $options"
  # shellcheck disable=SC2086
  $cxx -std=c++17 $flags "$here/consumer.cpp" "$here/consumer_runtime.cpp" "$here/consumer_win32.cpp" \
    -o "$work/tx_consumer_$package" $options
  LD_LIBRARY_PATH=$libdir run "$work/tx_consumer_$package"
done
check_no_sdl "$work/tx_consumer_tx"
check_ldd_no_sdl "$work/tx_consumer_tx" "$libdir"
echo "== the installed tools"
for tool in txconv txinfo; do
  [ -x "$prefix/bin/$tool" ] || fail "bin/$tool is not installed"
  "$prefix/bin/$tool" --version | grep -q "^$tool (libtx) " || fail "$tool --version"
  if command -v help2man > /dev/null; then
    [ -s "$prefix/share/man/man1/$tool.1" ] || fail "the man page of $tool is not installed"
  fi
done
# The tools' end-to-end tests, run on the installed programs.
if [ -x "$build/tests/tx_tools_tests" ]; then
  TX_TOOLS_BIN=$prefix/bin "$build/tests/tx_tools_tests" > "$work/tools-tests.log" 2>&1 ||
    { tail -n 40 "$work/tools-tests.log" >&2; fail "the tools' tests fail on the installed tools"; }
  tail -n 1 "$work/tools-tests.log"
fi

# With windows or without, nothing names SDL2: neither the package files nor
# the static consumers' links.
echo "== no SDL2 in the package or the static links"
if grep -il sdl "$pcdir"/tx*.pc "$prefix"/lib*/cmake/Tx/*.cmake; then
  fail "the installed package files name SDL2"
fi
check_no_sdl "$work/consumer/tx_consumer_static"
check_no_sdl "$work/tx_consumer_tx-static"
echo "== install test passed"
