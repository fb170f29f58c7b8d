#!/usr/bin/env bash
# Builds the release tree and runs the benchmark program (not part of CI: its
# machines are noisy). Extra arguments go to the benchmark program.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh bench
cmake --preset release >/dev/null
cmake --build --preset release --target corvane_bench
exec build/release/corvane_bench "$@"
