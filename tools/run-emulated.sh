#!/usr/bin/env bash
# Runs the whole program on the emulated evaluation board: the program's own libusb
# backend, unchanged, talks to a USB device that umockdev emulates at the kernel
# interface and whose requests the simulated board's firmware answers. No board and
# no root needed; the host's real USB stays out of sight.
# Type "unplug", "plug" or "quit" (then Enter) here to pull the board or put it back.
# Usage: tools/run-emulated.sh [program arguments...]   (none: --chip LXQ6540)
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh test
cmake --preset release -DCORVANE_BUILD_TESTS=ON >/dev/null
cmake --build --preset release --target corvane-als corvane-emulated-board
[ $# -eq 0 ] && set -- --chip LXQ6540
exec umockdev-wrapper build/release/tests/libusb/corvane-emulated-board -- build/release/corvane-als "$@"
