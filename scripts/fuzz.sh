#!/usr/bin/env bash
# Runs every libFuzzer target of a fuzz build for a bounded time in all:
#   scripts/fuzz.sh <fuzz build dir> <seconds in all>
# A crash, a leak, a hang (10 s per input) or an allocation over 512 MB fails the run;
# the input that did it is kept under <build>/artifacts/ to be added to fuzz/crashes/<target>/.
set -uo pipefail
build=${1:?fuzz build directory}
total=${2:-60}
root=$(cd "$(dirname "$0")/.." && pwd)
targets=()
for bin in "$build"/fuzz/fuzz_*; do
  [ -x "$bin" ] && targets+=("$bin")
done
[ ${#targets[@]} -eq 0 ] && { echo "fuzz run FAILED: no fuzz targets in $build"; exit 1; }
each=$(( total / ${#targets[@]} ))
[ "$each" -lt 10 ] && each=10
seeds="$build/fuzz-seeds"
rm -rf "$seeds" && "$build/fuzz/make_fuzz_seeds" "$seeds" > /dev/null || exit 1
mkdir -p "$build/artifacts"
status=0
for bin in "${targets[@]}"; do
  name=$(basename "$bin")
  work="$build/corpus/$name"
  mkdir -p "$work"
  dirs=("$work")
  for d in "$seeds/$name" "$root/fuzz/corpus/$name" "$root/fuzz/crashes/$name"; do
    [ -d "$d" ] && dirs+=("$d")
  done
  if "$bin" -max_total_time="$each" -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=512 \
       -artifact_prefix="$build/artifacts/$name-" -print_final_stats=1 "${dirs[@]}" > "$build/$name.log" 2>&1; then
    echo "fuzz run passed: $name ($(grep -oE 'stat::number_of_executed_units: *[0-9]+' "$build/$name.log" | grep -oE '[0-9]+$') inputs in ${each}s)"
  else
    echo "fuzz run FAILED: $name"
    tail -n 40 "$build/$name.log"
    status=1
  fi
done
exit $status
