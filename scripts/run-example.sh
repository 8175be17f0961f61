#!/usr/bin/env bash
# Opens the browser on the project's small example model: installs what is
# missing, builds an optimised browser, writes the example model and starts it.
# Where there is no display, run it under xvfb-run.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-packages.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DRESCUE_BUILD_TESTS=OFF -DRESCUE_BUILD_BENCH=OFF > /dev/null
cmake --build build/release -j"$(nproc)"
if [ ! -x build/release/tools/make_example_model ]; then
  echo "Built the library; the example model maker is not part of this build yet."
  exit 0
fi
rm -rf build/example && mkdir -p build/example
build/release/tools/make_example_model build/example
if [ ! -x build/release/app/quorvane ]; then
  echo "Built the library and wrote the example model to build/example; the browser is not part of this build yet."
  exit 0
fi
exec build/release/app/quorvane "$@" build/example/Example
