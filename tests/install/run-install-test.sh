#!/usr/bin/env bash
# The outside-program check: installs a libtx build tree into a temporary
# prefix, or with --deb makes the Debian package of it (cpack -G DEB) and
# unpacks that into a scratch root (dpkg -x), and checks what an outside
# developer meets there:
#   - the package's dependencies name the Debian packages of every library
#     that its programs and libtx.so link, and no SDL2;
#   - the installed headers are the public ones (public-headers.txt), and
#     each compiles on its own in standard C++17 without a warning
#     (-Wall -Wextra -Wpedantic -Werror), as the programs do below;
#   - libtx.so has its SONAME and exports only public names
#     (exported-names.txt);
#   - the consumer program of this folder and the examples (examples/, as a
#     project of their own, whose windowless_device.cpp is the README's
#     first program) build with find_package(Tx) and with pkg-config, on the
#     shared library and on the archive, and run. Those on the shared
#     library are built where the development packages of libpng, libjpeg,
#     zlib and SDL2 are hidden (without-dev-packages.sh, where it can run),
#     which a program on the archive needs and is refused without;
#   - no build needs SDL2, and `ldd` of the windowless programs on the
#     shared library shows none (libtx loads SDL2 when a window is made);
#   - txconv and txinfo are in bin/ with their man pages (when help2man is
#     there) and pass their end-to-end tests as installed.
# The consumer defines CreateFileA, GetLastError and RegOpenKeyExA itself, so
# each of its builds checks that the library's names do not collide with a
# program's own Win32-style layer.
#
#   tests/install/run-install-test.sh [--deb] <build tree> [work folder]
#
# TX_CONSUMER_FLAGS holds compiler and linker flags the programs need to link
# with the library as it was built (the sanitizers of a sanitized build).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
source_tree=$(cd "$here/../.." && pwd)
examples=$source_tree/examples
flags=${TX_CONSUMER_FLAGS:-}
cxx=${CXX:-c++}
warnings=(-Wall -Wextra -Wpedantic -Werror)
bitmap=$source_tree/viewer/data/White.bmp
generator=()
if command -v ninja > /dev/null; then generator=(-G Ninja); fi

fail() {
  echo "install test: $*" >&2
  exit 1
}

# run <program> <name>: the consumer on a bitmap, writing into a folder of
# its own.
run() {
  mkdir -p "$work/out-$2"
  "$1" "$bitmap" "$work/out-$2"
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

# cmake_project <source> <build folder> [cache settings]: configures and
# builds a project against the installed package, quietly unless it fails.
cmake_project() {
  local source=$1 dir=$2
  shift 2
  cmake -S "$source" -B "$dir" "${generator[@]}" -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS="${warnings[*]} $flags" \
    -DCMAKE_EXE_LINKER_FLAGS="$flags" "$@" > "$dir.configure.log" 2>&1 ||
    { cat "$dir.configure.log" >&2; fail "configuring $source in $dir failed"; }
  cmake --build "$dir" -j 2 > "$dir.build.log" 2>&1 ||
    { cat "$dir.build.log" >&2; fail "building $dir failed"; }
}

# pkg_config_programs <package>: the consumer and each example built with
# `pkg-config --cflags --libs <package>` alone, as the README gives it, into
# $work/pkg-config-<package>/.
pkg_config_programs() {
  local package=$1 options out=$work/pkg-config-$1
  options=$(pkg-config --cflags --libs "$package") || fail "pkg-config $package"
  echo "pkg-config --cflags --libs $package: $options"
  mkdir -p "$out"
  # shellcheck disable=SC2086
  $cxx -std=c++17 "${warnings[@]}" $flags "$here/consumer.cpp" "$here/consumer_runtime.cpp" \
    "$here/consumer_win32.cpp" -o "$out/tx_consumer" $options
  for example in windowless_device texture_from_file convert_and_resample save_surface; do
    # shellcheck disable=SC2086
    $cxx -std=c++17 "${warnings[@]}" $flags "$examples/$example.cpp" -o "$out/$example" $options
  done
}

# package_of <library path>: the installed Debian package that holds the
# library, found by its folder's name and its own (/lib and /usr/lib are one
# on some systems).
package_of() {
  local pattern
  pattern=$(basename "$(dirname "$1")")/$(basename "$1")
  dpkg -S "*/$pattern" 2> /dev/null | awk -v tail="/$pattern" '
    substr($NF, length($NF) - length(tail) + 1) == tail { sub(/:.*/, "", $1); print $1; exit }' ||
    true
}

# examples_project <build folder> [cache settings]: the examples as a project
# of their own, built and run by their tests.
examples_project() {
  local dir=$1
  shift
  cmake_project "$examples" "$dir" "$@"
  ctest --test-dir "$dir" --output-on-failure > "$dir.test.log" 2>&1 ||
    { cat "$dir.test.log" >&2; fail "the examples' tests fail in $dir"; }
  tail -n 3 "$dir.test.log" | head -n 1
}

# The README's first program, examples/windowless_device.cpp, built by
# pkg_config_programs in the folder $1 (with the library's folder in $2 when
# the program has no run path to it).
run_first_program() {
  LD_LIBRARY_PATH=${2:-} "$1/windowless_device" | grep -q "a 256 x 256 texture with 9 levels" ||
    fail "$1/windowless_device does not make its texture"
}

# The programs on the shared library, each built with find_package(Tx) and
# with pkg-config, and run. Called where the development packages are hidden
# when that can be had ($1 = hidden).
shared_programs() {
  if [ "${1:-}" = hidden ]; then
    # The place hides what it should: the archive is refused, with the
    # reason.
    if pkg-config --exists libpng || pkg-config --libs tx-static > /dev/null 2>&1; then
      fail "libpng's pkg-config file is still found where the development packages are hidden"
    fi
    if cmake -S "$here" -B "$work/consumer-static-refused" -DCMAKE_PREFIX_PATH="$prefix" \
        -DTX_CONSUMER_LIBRARY=static > "$work/consumer-static-refused.log" 2>&1; then
      fail "find_package(Tx COMPONENTS static) works without libpng's development files"
    fi
    grep -q "Could NOT find PNG" "$work/consumer-static-refused.log" ||
      { cat "$work/consumer-static-refused.log" >&2;
        fail "find_package(Tx COMPONENTS static) fails without naming PNG"; }
  fi

  echo "== the consumer on libtx.so with find_package(Tx)"
  cmake_project "$here" "$work/consumer-shared"
  run "$work/consumer-shared/tx_consumer" consumer-shared
  check_no_sdl "$work/consumer-shared/tx_consumer"
  check_ldd_no_sdl "$work/consumer-shared/tx_consumer"
  # Running, with its windowless devices, it loads none either.
  if LD_DEBUG=files run "$work/consumer-shared/tx_consumer" consumer-shared 2>&1 |
      grep -i 'file=[^ ]*sdl'; then
    fail "the windowless consumer loads SDL2 while it runs"
  fi

  echo "== the examples on libtx.so as a project of their own"
  examples_project "$work/examples-shared"

  echo "== the consumer and the examples on libtx.so with pkg-config"
  pkg_config_programs tx
  # A program from pkg-config has no run path: the library's folder, unless
  # it is the system's, is named to the loader (or with -Wl,-rpath).
  LD_LIBRARY_PATH=$libdir run "$work/pkg-config-tx/tx_consumer" pkg-config-tx
  run_first_program "$work/pkg-config-tx" "$libdir"
  check_no_sdl "$work/pkg-config-tx/tx_consumer"
  check_ldd_no_sdl "$work/pkg-config-tx/tx_consumer" "$libdir"
}

# Called again by itself in the place without development packages.
if [ "${1:-}" = --shared-programs ]; then
  work=$2 prefix=$3
  export PKG_CONFIG_PATH=$4
  libdir=$(pkg-config --variable=libdir tx)
  shared_programs hidden
  exit 0
fi

from_package=false
if [ "${1:-}" = --deb ]; then
  from_package=true
  shift
fi
build=$(cd "${1:?usage: run-install-test.sh [--deb] <build tree> [work folder]}" && pwd)
if [ -n "${2:-}" ]; then
  work=$2
  rm -rf "$work"
  mkdir -p "$work"
  work=$(cd "$work" && pwd)
else
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
fi

if $from_package; then
  echo "== the Debian package, unpacked into $work/root"
  cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/package" > "$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log" >&2; fail "cpack -G DEB failed"; }
  deb=$(find "$work/package" -maxdepth 1 -name 'libtx_*.deb')
  [ -n "$deb" ] || fail "cpack made no libtx_*.deb"
  dpkg -x "$deb" "$work/root"
  prefix=$work/root/usr
  [ "$(dpkg-deb -f "$deb" Package)" = libtx ] || fail "the package is not named libtx"
  depends=$(dpkg-deb -f "$deb" Depends)
  echo "$(basename "$deb"): Depends: $depends"
  # Every library that a program or libtx.so of the package links comes
  # from a package that the dependencies name.
  tr ',' '\n' <<< "$depends" | awk '{ print $1 }' > "$work/depends.txt"
  packaged_library=$(find "$work/root" -name 'libtx.so.*.*.*' | head -n 1)
  while read -r elf; do
    # What the file links by name, where the loader finds it.
    readelf -d "$elf" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' > "$work/needed.txt"
    LD_LIBRARY_PATH=${packaged_library%/*} ldd "$elf" | awk 'NR == FNR { needed[$1]; next }
      $2 == "=>" && ($1 in needed) && $1 !~ /^libtx\.so/ { print $1, $3 }' "$work/needed.txt" - \
      >> "$work/linked.txt"
  done < <(find "$work/root" -type f \( -name 'libtx.so.*' -o -path '*/bin/*' \))
  while read -r needed path; do
    owner=$(package_of "$path")
    [ -n "$owner" ] || fail "no installed package holds $path ($needed), which the package links"
    grep -Fxq "$owner" "$work/depends.txt" ||
      fail "the package's dependencies do not name $owner, which holds $needed"
    echo "$needed: $owner"
  done < <(sort -u "$work/linked.txt")
  if grep -qi sdl <<< "$depends"; then
    fail "the package depends on SDL2, which only programs that make windows load"
  fi
else
  echo "== installing $build into $work/prefix"
  prefix=$work/prefix
  cmake --install "$build" --prefix "$prefix" > "$work/install.log"
fi

echo "== the installed headers are the public ones"
includes=$prefix/include/tx
(cd "$includes" && find . -type f | sed 's|^\./||' | sort) > "$work/headers.txt"
if ! diff -u "$here/public-headers.txt" "$work/headers.txt"; then
  fail "installed headers differ from tests/install/public-headers.txt"
fi
while read -r header; do
  echo "#include <$header>" | $cxx -std=c++17 -fsyntax-only "${warnings[@]}" \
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

echo "== the README's first program is examples/windowless_device.cpp"
awk '/^## First program/ { section = 1 } section && /^```cpp/ { code = 1; next }
     code && /^```/ { exit } code' "$source_tree/README.md" > "$work/readme-program.cpp"
# The example without its opening comment.
awk 'keep || !/^\/\// { keep = 1; print }' "$examples/windowless_device.cpp" \
  > "$work/example-program.cpp"
diff -u "$work/readme-program.cpp" "$work/example-program.cpp" ||
  fail "the README's first program differs from examples/windowless_device.cpp"

pcdir=$(find "$prefix" -name tx.pc -path '*pkgconfig*' -printf '%h\n' | head -n 1)
[ -n "$pcdir" ] || fail "no tx.pc installed"
export PKG_CONFIG_PATH=$pcdir
libdir=$(pkg-config --variable=libdir tx)

if [ -n "$library" ]; then
  echo "== programs on libtx.so, built where libpng, libjpeg, zlib and SDL2 have no development files"
  status=0
  "$here/without-dev-packages.sh" "$here/run-install-test.sh" --shared-programs "$work" "$prefix" \
    "$pcdir" || status=$?
  if [ $status -eq 125 ]; then
    echo "== (they cannot be hidden here: built beside them)"
    shared_programs
  elif [ $status -ne 0 ]; then
    exit $status
  fi
fi

echo "== the consumer on the archive with find_package(Tx COMPONENTS static)"
cmake_project "$here" "$work/consumer-static" -DTX_CONSUMER_LIBRARY=static
run "$work/consumer-static/tx_consumer" consumer-static
check_no_sdl "$work/consumer-static/tx_consumer"

echo "== the examples on the archive as a project of their own"
examples_project "$work/examples-static" -DTX_EXAMPLES_STATIC=ON

echo "== the consumer and the examples on the archive with pkg-config"
pkg_config_programs tx-static
run "$work/pkg-config-tx-static/tx_consumer" pkg-config-tx-static
run_first_program "$work/pkg-config-tx-static"
check_no_sdl "$work/pkg-config-tx-static/tx_consumer"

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

# With windows or without, nothing names SDL2 in the package files.
echo "== no SDL2 in the package files"
if grep -il sdl "$pcdir"/tx*.pc "$prefix"/lib*/cmake/Tx/*.cmake; then
  fail "the installed package files name SDL2"
fi
echo "== install test passed"
