#!/usr/bin/env bash
# The whole test suite: installs what is missing, builds with AddressSanitizer
# and UndefinedBehaviorSanitizer, runs every test through CTest (GUI tests under
# Xvfb), then builds the libFuzzer targets with clang and runs them for a bounded time.
set -uo pipefail
cd "$(dirname "$0")/.."
scripts/install-packages.sh || exit 1
jobs=$(nproc)
log=$(mktemp)

cmake -S . -B build/asan -DCMAKE_BUILD_TYPE=Debug -DRESCUE_SANITIZE=ON -DRESCUE_WERROR=ON > /dev/null || exit 1
cmake --build build/asan -j"$jobs" || exit 1
# GTK keeps memory for the life of the process: leak checks belong to the library tests.
(cd build/asan && xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure -j"$jobs" 2>&1) | tee "$log"
ctest_status=${PIPESTATUS[0]}

cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRESCUE_FUZZ=ON \
      -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 > /dev/null || exit 1
cmake --build build/fuzz -j"$jobs" || exit 1
scripts/fuzz.sh build/fuzz "${RESCUE_FUZZ_SECONDS:-60}" 2>&1 | tee -a "$log"
fuzz_status=${PIPESTATUS[0]}

passed=$(grep -oE '[0-9]+ tests failed out of [0-9]+' "$log" | head -1 | awk '{print $6 - $1}')
failed=$(grep -oE '[0-9]+ tests failed out of' "$log" | head -1 | awk '{print $1}')
fuzz_passed=$(grep -c '^fuzz run passed' "$log")
fuzz_failed=$(grep -c '^fuzz run FAILED' "$log")
rm -f "$log"
total_passed=$(( ${passed:-0} + fuzz_passed ))
total_failed=$(( ${failed:-1} + fuzz_failed ))
echo
echo "tests: ${total_passed} passed, ${total_failed} failed"
[ "$ctest_status" -eq 0 ] && [ "$fuzz_status" -eq 0 ] && [ "$total_failed" -eq 0 ]
