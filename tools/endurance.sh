#!/usr/bin/env bash
# Endurance run: the whole program through its libusb backend on the emulated board
# (tools/run-emulated.sh) in a headless X server, with a collection running. Each cycle
# pulls the board, checks that exactly one detach message came up and that the
# collection ended (the data-word reads stop), dismisses the message, puts the board
# back, starts the collection again and checks that readings flow. Open descriptors,
# threads and memory of the program are printed before and after; the run fails when a
# check fails or descriptors or threads grew.
# Usage: tools/endurance.sh [CYCLES]   (default 100)
set -euo pipefail
cd "$(dirname "$0")/.."
cycles=${1:-100}
tools/setup.sh smoke
tools/setup.sh test
cmake --preset release -DCORVANE_BUILD_TESTS=ON >/dev/null
cmake --build --preset release --target corvane-als corvane-emulated-board >/dev/null

work=$(mktemp -d)
fifo=$work/display && mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
xvfb=$!
read -r display <"$fifo"
export DISPLAY=":$display"
trace=$work/usb.log
mkfifo "$work/commands"
# The launcher reads its commands from the FIFO; this shell holds it open for writing.
QT_QPA_PLATFORM=xcb tools/run-emulated.sh --chip LXQ6540 --usb-trace "$trace" \
  <"$work/commands" >"$work/program.log" 2>&1 &
launcher=$!
exec 4>"$work/commands"
cleanup() {
  echo quit >&4 2>/dev/null || true
  exec 4>&- || true
  sleep 1
  kill "$launcher" "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# The program: the child of the emulated board's launcher.
app=""
for _ in $(seq 600); do
  app=$(pgrep -P "$launcher" -x corvane-als || true)
  [ -n "$app" ] && xdotool search --onlyvisible --name "Corvane ALS" >/dev/null 2>&1 && break
  sleep 0.1
done
[ -n "$app" ] || { echo "the program did not start" >&2; cat "$work/program.log" >&2; exit 1; }
sleep 2

# Trace lines of good replies: data-word reads (the collection) and register reads.
reads() { grep -c 'IN pipe=130 len=3 status=0' "$trace" || true; }
registers() { grep -c 'IN pipe=130 len=6 status=0' "$trace" || true; }
windows() { { xdotool search --onlyvisible --name 'Corvane ALS' 2>/dev/null || true; } | wc -l; }
# Buttons of the panel where its design puts them (no window manager: the panel sits
# at the screen's top left, below its menu bar): "Start" of the collection and "Read"
# of the interrupt limits, which reads registers 4 to 7.
start_collection() { xdotool mousemove 862 503 click 1; }
read_limits() { xdotool mousemove 81 403 click 1; }
figures() {
  local rss
  rss=$(awk '/VmRSS/ {print $2}' "/proc/$app/status")
  echo "$(ls "/proc/$app/fd" | wc -l) $(ls "/proc/$app/task" | wc -l) $rss"
}
wait_for() {  # condition, tenths of a second
  local i
  for ((i = 0; i < $2; i++)); do eval "$1" && return 0; sleep 0.1; done
  return 1
}
# The link works: the limits read brings four good register replies.
link_works() {
  local before
  before=$(registers)
  read_limits
  wait_for '[ "$(registers)" -ge $((before + 4)) ]' 50
}

windows0=$(windows)
link_works || { echo "the panel's register reads do not work" >&2; exit 1; }
# With a collection to run (the panel's "Start"), each cycle runs during one.
collecting=0
start_collection
wait_for '[ "$(reads)" -gt 5 ]' 30 && collecting=1
echo "collection running during the unplugs: $([ $collecting -eq 1 ] && echo yes || echo no)"
read -r fds0 threads0 rss0 <<<"$(figures)"
echo "before: descriptors $fds0, threads $threads0, RSS $rss0 kB"

failures=0
messages=0
fail() { echo "cycle $c: $*" >&2; failures=$((failures + 1)); }
for ((c = 1; c <= cycles; c++)); do
  echo unplug >&4
  if wait_for '[ "$(windows)" -gt "$windows0" ]' 50; then
    sleep 0.3
    shown=$(( $(windows) - windows0 ))
    messages=$((messages + shown))
    [ "$shown" -eq 1 ] || fail "$shown detach messages"
  else
    fail "no detach message"
  fi
  if [ $collecting -eq 1 ]; then
    before=$(reads)
    sleep 0.3
    [ "$(reads)" -eq "$before" ] || fail "the collection went on after the unplug"
  fi
  xdotool key Return
  wait_for '[ "$(windows)" -eq "$windows0" ]' 30 || fail "the detach message did not close"
  echo plug >&4
  sleep 0.5
  link_works || fail "no register reads after the replug"
  if [ $collecting -eq 1 ]; then
    before=$(reads)
    start_collection
    wait_for '[ "$(reads)" -gt $((before + 5)) ]' 50 || fail "no readings after the replug"
  fi
  # The first replug opens what stays open for the rest of the run: it is the baseline.
  if [ "$c" -eq 1 ]; then
    read -r fds1 threads1 rss1 <<<"$(figures)"
    echo "after the first cycle: descriptors $fds1, threads $threads1, RSS $rss1 kB"
  fi
  if [ $((c % 10)) -eq 0 ]; then echo "cycle $c: descriptors, threads, RSS kB: $(figures)"; fi
done

read -r fds2 threads2 rss2 <<<"$(figures)"
echo "after $cycles cycles: descriptors $fds2, threads $threads2, RSS $rss2 kB; $messages detach messages; $failures failed checks"
[ "$failures" -eq 0 ] && [ "$fds2" -le "$fds1" ] && [ "$threads2" -le "$threads1" ]
