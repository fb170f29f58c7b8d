#!/usr/bin/env bash
# Manual GUI check outside the unit suite: starts the program in a real X server
# (Xvfb, display number chosen by the server), waits, saves a screenshot, stops.
# Usage: tools/gui-smoke.sh OUT.png SECONDS [program arguments...]
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-/tmp/corvane-smoke.png}
wait_s=${2:-4}
shift $(( $# >= 2 ? 2 : $# ))
tools/setup.sh smoke
[ -x build/release/corvane-als ] || { cmake --preset release >/dev/null && cmake --build --preset release --target corvane-als; }

fifo=$(mktemp -u) && mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
xvfb=$!
read -r display <"$fifo"
rm -f "$fifo"
export DISPLAY=":$display"
trap 'kill $app $xvfb 2>/dev/null || true' EXIT

QT_QPA_PLATFORM=xcb build/release/corvane-als "$@" &
app=$!
sleep "$wait_s"
import -window root "$out"
echo "screenshot: $out"
