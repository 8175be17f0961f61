#!/usr/bin/env bash
# Builds the optimised browser and writes the example model to build/example,
# for run-example.sh and screenshot.sh. A run after one that changed nothing
# does next to nothing: the build tree is configured only once (the build
# configures it again by itself when a CMakeLists.txt changes), the build is
# incremental, and the model is written again only when its maker was rebuilt.
# JOBS limits the build's parallel jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-packages.sh
# Until a configure has made the build system (it may have failed or been cut short).
if [ ! -f build/release/Makefile ] && [ ! -f build/release/build.ninja ]; then
  cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DRESCUE_BUILD_TESTS=OFF -DRESCUE_BUILD_BENCH=OFF > /dev/null
fi
cmake --build build/release -j"${JOBS:-$(nproc)}" --target quorvane make_example_model
# Written last, so a model left half-written is written again.
stamp=build/example/.written
if [ ! "$stamp" -nt build/release/tools/make_example_model ]; then
  rm -rf build/example && mkdir -p build/example
  build/release/tools/make_example_model build/example > /dev/null
  touch "$stamp"
fi
