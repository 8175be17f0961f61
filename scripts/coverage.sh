#!/usr/bin/env bash
# Line coverage of the library (rescue/): builds the fuzz replay programs and
# the library tests with clang's source-based coverage, replays the generated
# seeds, the committed corpora and every past crash, runs the library tests,
# and prints the lines covered in each source file of rescue/, first by the
# replayed corpora alone, then with the library tests as well.
#   scripts/coverage.sh [build dir, default build/coverage]   (RESCUE_JOBS: parallel build jobs)
# Not part of scripts/test.sh: it builds the code once more.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/coverage}
jobs=${RESCUE_JOBS:-$(nproc)}
"$root/scripts/install-packages.sh" || exit 1

flags="-fprofile-instr-generate -fcoverage-mapping"
mkdir -p "$build"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Debug \
      -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
      -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
      -DCMAKE_EXE_LINKER_FLAGS="-fprofile-instr-generate" \
      -DRESCUE_BUILD_APP=OFF -DRESCUE_BUILD_BENCH=OFF > "$build/cmake.log" 2>&1 || { cat "$build/cmake.log"; exit 1; }

replays=()
for src in "$root"/fuzz/fuzz_*.cpp; do
  replays+=("$(basename "$src" .cpp)")
done
cmake --build "$build" -j"$jobs" --target make_fuzz_seeds rescue_tests "${replays[@]}" > "$build/build.log" 2>&1 ||
  { tail -n 40 "$build/build.log"; exit 1; }

profiles="$build/profiles"
rm -rf "$profiles" "$build/fuzz-seeds"
mkdir -p "$profiles/replay" "$profiles/tests" "$profiles/seeds"
status=0
# What the seed writers run is not counted: they are the library's writers, not its readers under fuzz.
LLVM_PROFILE_FILE="$profiles/seeds/%p.profraw" "$build/fuzz/make_fuzz_seeds" "$build/fuzz-seeds" > /dev/null || status=1
for name in "${replays[@]}"; do
  LLVM_PROFILE_FILE="$profiles/replay/$name-%p.profraw" "$build/fuzz/$name" "$build/fuzz-seeds/$name" \
      "$root/fuzz/corpus/$name" "$root/fuzz/crashes/$name" | sed "s/^/$name: /" || status=1
done
LLVM_PROFILE_FILE="$profiles/tests/tests-%p.profraw" "$build/tests/rescue_tests" --gtest_brief=1 > "$build/tests.log" 2>&1 ||
  { echo "library tests FAILED (see $build/tests.log)"; status=1; }

objects=()
for name in "${replays[@]}"; do
  objects+=(-object "$build/fuzz/$name")
done
report() {
  local title=$1 data=$2
  shift 2
  echo
  echo "== Line coverage of rescue/ $title"
  printf "%-44s %8s %8s %8s\n" "File" "Lines" "Missed" "Cover"
  # Only the line columns (7th to 9th of twelve figures) are kept. The harnesses
  # all define the fuzzer's entry point, so merged profiles disagree about it:
  # that warning concerns fuzz/, not rescue/.
  llvm-cov-14 report "$@" -instr-profile="$data" "$root/rescue" 2> >(grep -v "functions have mismatched data" >&2) |
    awk '/\.(cpp|h) / && NF == 13 { printf "rescue/%-37s %8s %8s %8s\n", $1, $8, $9, $10 | "sort" }
         /^TOTAL/ && NF == 13 { total = sprintf("%-44s %8s %8s %8s", "TOTAL", $8, $9, $10) }
         END { close("sort"); print total }'
}
llvm-profdata-14 merge -sparse "$profiles"/replay/*.profraw -o "$build/replay.profdata" || exit 1
report "by the replayed corpora" "$build/replay.profdata" "${objects[@]:1}"
llvm-profdata-14 merge -sparse "$profiles"/replay/*.profraw "$profiles"/tests/*.profraw -o "$build/all.profdata" || exit 1
report "by the replayed corpora and the library tests" "$build/all.profdata" "$build/tests/rescue_tests" "${objects[@]}"
exit $status
