#!/usr/bin/env bash
# Manual GUI check outside the unit suite: starts the program in a real X server
# (Xvfb, display number chosen by the server), waits, saves a screenshot, stops.
# Usage: tools/gui-smoke.sh [options] OUT.png SECONDS [program arguments...]
#   --wm           run a window manager (openbox) first, as on a desktop
#   --font PT      desktop font of PT points, set the way a desktop sets it: through the
#                  qt6ct platform theme, with its settings in a temporary XDG_CONFIG_HOME
#   --screen WxH   screen size (default 1280x1024)
#   --click FX,FY  after the wait, click the program's window at these fractions of its
#                  width and height, then wait SECONDS again (may be given more than once)
#   --keys KEYS    after the wait (and the clicks), press KEYS on the window that has the
#                  keyboard, as xdotool names them ("alt+d t", "ctrl+o"; "type:TEXT" types
#                  TEXT), then wait SECONDS again (may be given more than once)
set -euo pipefail
cd "$(dirname "$0")/.."
wm=0 font="" screen=1280x1024 clicks=() keys=()
while [ $# -gt 0 ]; do
  case "$1" in
    --wm) wm=1; shift ;;
    --font) font=$2; shift 2 ;;
    --screen) screen=$2; shift 2 ;;
    --click) clicks+=("$2"); shift 2 ;;
    --keys) keys+=("$2"); shift 2 ;;
    *) break ;;
  esac
done
out=${1:-/tmp/corvane-smoke.png}
wait_s=${2:-4}
shift $(( $# >= 2 ? 2 : $# ))
tools/setup.sh smoke
[ -x build/release/corvane-als ] || { cmake --preset release >/dev/null && cmake --build --preset release --target corvane-als; }

config=""
fifo=$(mktemp -u) && mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 "${screen}x24" -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
xvfb=$!
read -r display <"$fifo"
rm -f "$fifo"
export DISPLAY=":$display"
app="" wmpid=""
trap 'kill $app $wmpid $xvfb 2>/dev/null || true; [ -z "$config" ] || rm -rf "$config"' EXIT

if [ "$wm" = 1 ]; then
  openbox >/dev/null 2>&1 &
  wmpid=$!
  sleep 1
fi
if [ -n "$font" ]; then
  config=$(mktemp -d)
  mkdir -p "$config/qt6ct"
  cat >"$config/qt6ct/qt6ct.conf" <<CONF
[Appearance]
style=Fusion
[Fonts]
general="DejaVu Sans,$font,-1,5,400,0,0,0,0,0,0,0,0,0,0,1"
fixed="DejaVu Sans Mono,$font,-1,5,400,0,0,0,0,0,0,0,0,0,0,1"
CONF
  export XDG_CONFIG_HOME=$config QT_QPA_PLATFORMTHEME=qt6ct
fi

QT_QPA_PLATFORM=xcb build/release/corvane-als "$@" &
app=$!
sleep "$wait_s"
for at in "${clicks[@]}"; do
  window=$(xdotool search --sync --onlyvisible --pid "$app" | tail -1)
  eval "$(xdotool getwindowgeometry --shell "$window")"
  x=$(awk -v f="${at%,*}" -v w="$WIDTH" 'BEGIN { printf "%d", f * w }')
  y=$(awk -v f="${at#*,}" -v h="$HEIGHT" 'BEGIN { printf "%d", f * h }')
  xdotool mousemove --window "$window" "$x" "$y" click 1
  sleep "$wait_s"
done
for k in "${keys[@]}"; do
  case "$k" in
    type:*) xdotool type --delay 20 "${k#type:}" ;;
    *) xdotool key --delay 80 $k ;;
  esac
  sleep "$wait_s"
done
import -window root "$out"
echo "screenshot: $out"
