#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program on the simulated board, with
# the "Simulated Board" window open beside it.
# Extra arguments go to the program, e.g. tools/run.sh --chip LXQ6540 --usb-trace /tmp/usb.log
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh run
cmake --preset release -DCORVANE_BUILD_TESTS=OFF >/dev/null
cmake --build --preset release --target corvane-als
exec build/release/corvane-als --sim-window "$@"
