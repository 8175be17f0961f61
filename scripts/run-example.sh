#!/usr/bin/env bash
# Opens the browser on the project's small example model: installs what is
# missing, builds an optimised browser, writes the example model and starts it.
# Where there is no display, run it under xvfb-run.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build-example.sh
exec build/release/app/quorvane "$@" build/example/Example
