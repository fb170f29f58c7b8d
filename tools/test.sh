#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite twice: once
# optimised, once with AddressSanitizer and UndefinedBehaviorSanitizer; then runs
# every fuzzer for 30 seconds (tools/fuzz.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh test
jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen

status=0
for preset in release sanitize; do
  echo "=== $preset build ==="
  cmake --preset "$preset" -DCORVANE_BUILD_TESTS=ON >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  echo "=== $preset tests ==="
  ctest --preset "$preset" -j "$jobs" || status=1
done
echo "=== fuzzers, 30 s each ==="
tools/fuzz.sh 30 || status=1
exit $status
