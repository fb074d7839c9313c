#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with Clang (TX_FUZZ=ON) and runs each
# for a fixed time on seed corpora made from the third-party corpus, failing
# on any finding (a crash, a sanitizer report, a timeout, too much memory, or
# a promise a target checks). scripts/run-tests.sh runs it as its fuzz stage.
#
#   scripts/fuzz.sh                   every target, 60 s each
#   TX_FUZZ_SECONDS=600 scripts/fuzz.sh              longer
#   TX_FUZZ_TARGETS="reader_chain" scripts/fuzz.sh   some of them
#   TX_FUZZ_RUNS=1000000 scripts/fuzz.sh             a number of executions
#                                                    instead of a time
#   TX_FUZZ_FORK=2 scripts/fuzz.sh                   that many worker processes
#                                                    (the runs are counted together)
#   TX_FUZZ_PARALLEL=1 scripts/fuzz.sh               one target at a time (by
#                                                    default as many as cores)
#
# Inputs that add coverage collect in build/fuzz/found/<target> and are
# used again by the next run; findings land in build/fuzz/findings/<target>.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${TX_FUZZ_BUILD_DIR:-$root/build/fuzz}
seconds=${TX_FUZZ_SECONDS:-60}
runs=${TX_FUZZ_RUNS:-}
fork=${TX_FUZZ_FORK:-}
targets=${TX_FUZZ_TARGETS:-"reader_chain texture_create surface_load save_roundtrip"}
corpus=${TX_CORPUS_DIR:-$root/../shared/corpus}

if ! command -v clang++ > /dev/null; then
  echo "fuzz.sh: clang++ not found; the fuzz targets need Clang" >&2
  exit 2
fi

echo "=== fuzz: building the targets ==="
start=$SECONDS
# Line tables are all the debug information the sanitizers' reports need.
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" \
  -DTX_WERROR=ON -DTX_FUZZ=ON -DTX_BUILD_TESTS=OFF -DTX_BUILD_BENCHMARKS=OFF \
  -DTX_BUILD_VIEWER=OFF -DTX_BUILD_EXAMPLES=OFF -DTX_BUILD_SHARED=OFF > "$build.configure.log" \
  || { cat "$build.configure.log" >&2; exit 1; }
targetNames=()
for target in $targets; do targetNames+=("fuzz_$target"); done
cmake --build "$build" -j "$(nproc)" --target "${targetNames[@]}"
echo "=== fuzz: built in $((SECONDS - start)) s ==="

# Seeds, made afresh from the corpus for every run (nothing of the corpus is
# copied into the tree): every image file of every folder, cut at 64 KiB (the
# inputs the fuzzer makes are no longer), and the hand-made seeds of
# fuzz/seeds. The texture target reads 12 parameter bytes first; its seeds
# put a few sets of them in front of the smaller files.
seeds=$build/seeds
rm -rf "$seeds"
mkdir -p "$seeds"/{reader_chain,texture_create,surface_load,save_roundtrip} "$build/dict"
cat "$root"/fuzz/dict/*.dict > "$build/dict/images.dict"
if [ -d "$corpus" ]; then
  find "$corpus" -type f \( -iname '*.bmp' -o -iname '*.dib' -o -iname '*.tga' -o -iname '*.ppm' \
    -o -iname '*.pgm' -o -iname '*.pbm' -o -iname '*.pnm' -o -iname '*.dds' -o -iname '*.jpg' \
    -o -iname '*.jpeg' -o -iname '*.png' \) -print0 |
    while IFS= read -r -d '' file; do
      name=$(echo "${file#"$corpus"/}" | tr '/' '_')
      head -c 65536 "$file" > "$seeds/reader_chain/$name"
    done
else
  echo "fuzz.sh: no corpus at $corpus; the targets start from the hand-made seeds" >&2
fi
cp "$root"/fuzz/seeds/reader_chain/* "$seeds/reader_chain/" 2> /dev/null || true
python3 "$root/fuzz/make_seeds.py" "$seeds"

# The targets run side by side, one a core: the fixed time of each is the
# same, the stage takes a fraction of it.
fuzz_target() {
  local target=$1
  local found=$build/found/$target
  local findings=$build/findings/$target
  mkdir -p "$found" "$findings"
  local dict=()
  case "$target" in
    reader_chain | texture_create) dict=(-dict="$build/dict/images.dict") ;;
  esac
  local limit=(-max_total_time="$seconds")
  [ -n "$runs" ] && limit=(-runs="$runs")
  # Fork mode passes over timeouts and running out of memory unless told
  # not to; here they are findings as in a single process.
  [ -n "$fork" ] && limit+=(-fork="$fork" -ignore_timeouts=0 -ignore_ooms=0)
  # An input of 64 KiB at most; 2 s, 2 GiB in all and 256 MiB in one
  # allocation for one input, beyond which
  # slowness and appetite are findings too.
  local result=0
  "$build/fuzz/fuzz_$target" "${limit[@]}" -max_len=65536 -timeout=2 -rss_limit_mb=2048 \
    -malloc_limit_mb=256 -print_final_stats=1 \
    -artifact_prefix="$findings/" "${dict[@]}" "$found" "$seeds/$target" \
    > "$build/$target.log" 2>&1 || result=$?
  echo "$result" > "$build/$target.status"
}

parallel=${TX_FUZZ_PARALLEL:-$(nproc)}
running=0
for target in $targets; do
  rm -f "$build/$target.status"
  if [ "$running" -ge "$parallel" ]; then
    wait -n || true
    running=$((running - 1))
  fi
  echo "=== fuzz: $target ==="
  fuzz_target "$target" &
  running=$((running + 1))
done
wait

status=0
for target in $targets; do
  if [ "$(cat "$build/$target.status" 2> /dev/null)" != 0 ]; then
    status=1
    echo "fuzz: $target FOUND SOMETHING; the input is in $build/findings/$target, the report:" >&2
    grep -v '^#[0-9]' "$build/$target.log" | tail -60 >&2
  else
    # "#<runs> DONE cov: <edges> ft: <features> corp: <inputs>/<size> ... exec/s: <rate> rss: <MB>"
    echo "$target: $(grep -E '^#[0-9]+.*(DONE|cov:)' "$build/$target.log" | tail -1)"
  fi
done
echo "=== fuzz: $((SECONDS - start)) s in all ==="
exit $status
