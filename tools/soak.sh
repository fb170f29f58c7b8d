#!/usr/bin/env bash
# Soak run: the program on the simulated board in a headless X server, kept busy for
# MINUTES (default 60): a collection at interval 8 ms when the panel's "Start" runs one,
# otherwise register reads ("Read" of the interrupt limits, four registers each) every
# 8 ms. Every minute it prints the program's memory (RSS), open descriptors and threads;
# the run fails when memory grows by more than 2 MB over its value after the first
# minute, or descriptors or threads grow.
# Usage: tools/soak.sh [MINUTES]
set -euo pipefail
cd "$(dirname "$0")/.."
minutes=${1:-60}
tools/setup.sh smoke
[ -x build/release/corvane-als ] || { cmake --preset release >/dev/null && cmake --build --preset release --target corvane-als; }

work=$(mktemp -d)
mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
read -r display <"$work/display"
export DISPLAY=":$display"
app=""
clicker=""
cleanup() {
  [ -n "$clicker" ] && kill "$clicker" 2>/dev/null || true
  [ -n "$app" ] && kill "$app" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Starts the program and waits for the panel.
start_program() {
  QT_QPA_PLATFORM=xcb build/release/corvane-als --simulate --chip LXQ6540 "$@" >"$work/program.log" 2>&1 &
  app=$!
  for _ in $(seq 100); do
    { xdotool search --onlyvisible --name "Multi-Function" >/dev/null 2>&1; } && break
    sleep 0.1
  done
  sleep 2
}
# The panel's buttons where its design puts them (no window manager: top left, below
# the menu bar): the collection's "Start", the interrupt limits' "Read".
start_collection() { xdotool mousemove 862 503 click 1; }
figures() { echo "$(awk '/VmRSS/ {print $2}' "/proc/$app/status") $(ls "/proc/$app/fd" | wc -l) $(ls "/proc/$app/task" | wc -l)"; }

# A short first run with the USB trace tells whether "Start" runs a collection; the
# soak itself runs without a trace, which would only fill the disk.
start_program --usb-trace "$work/usb.log"
start_collection
sleep 2
collection=$(grep -c 'IN pipe=130 len=3 status=0' "$work/usb.log" || true)
kill "$app" && wait "$app" 2>/dev/null || true

start_program
if [ "$collection" -gt 10 ]; then
  echo "load: a collection at interval 8 ms"
  start_collection
else
  echo "load: register reads every 8 ms (no collection to run)"
  xdotool mousemove 81 403
  (while kill -0 "$app" 2>/dev/null; do xdotool click --repeat 1000 --delay 8 1; done) 2>/dev/null &
  clicker=$!
fi

status=0
for ((m = 1; m <= minutes; m++)); do
  sleep 60
  kill -0 "$app" 2>/dev/null || { echo "the program ended" >&2; cat "$work/program.log" >&2; exit 1; }
  read -r rss fds threads <<<"$(figures)"
  echo "minute $m: RSS $rss kB, descriptors $fds, threads $threads"
  if [ "$m" -eq 1 ]; then
    rss1=$rss fds1=$fds threads1=$threads
  elif [ "$rss" -gt $((rss1 + 2048)) ] || [ "$fds" -gt "$fds1" ] || [ "$threads" -gt "$threads1" ]; then
    echo "minute $m: grew (after the first minute: RSS $rss1 kB, descriptors $fds1, threads $threads1)" >&2
    status=1
  fi
done
echo "soak of $minutes minutes: $([ $status -eq 0 ] && echo flat || echo GREW)"
exit $status
