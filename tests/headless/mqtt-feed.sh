#!/bin/bash
# A live feed to an MQTT broker through Debian's mosquitto: a virtual-clock collection's
# jsonl rows piped through mosquitto_pub -l arrive at a subscriber, every row, in order.
# The broker listens on 127.0.0.1 only, at a free port. Usage: mqtt-feed.sh PROGRAM.
# Exit 77 (skipped) where mosquitto or its clients are missing.
set -u
program=$1
for tool in mosquitto mosquitto_pub mosquitto_sub; do
  if ! command -v "$tool" >/dev/null && [ ! -x "/usr/sbin/$tool" ]; then
    echo "$tool is not installed (tools/setup.sh test installs mosquitto and mosquitto-clients): skipped."
    exit 77
  fi
done
broker=$(command -v mosquitto || echo /usr/sbin/mosquitto)
dir=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$dir"
}
trap cleanup EXIT

# A port nobody listens on: the broker says at once when it cannot take the one tried.
port=
for attempt in $(seq 1 20); do
  try=$((20000 + RANDOM % 40000))
  printf 'listener %s 127.0.0.1\nallow_anonymous true\npersistence false\n' "$try" >"$dir/broker.conf"
  "$broker" -c "$dir/broker.conf" >"$dir/broker.log" 2>&1 &
  pid=$!
  for wait in $(seq 1 50); do
    if mosquitto_pub -h 127.0.0.1 -p "$try" -t probe -m probe 2>/dev/null; then port=$try; break; fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if [ -n "$port" ]; then pids+=("$pid"); break; fi
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
done
[ -n "$port" ] || { echo "no broker could be started"; cat "$dir/broker.log"; exit 1; }

mosquitto_sub -h 127.0.0.1 -p "$port" -q 1 -v -t 'bench/#' >"$dir/received" 2>"$dir/sub.log" &
pids+=($!)
# The subscriber is in once it hears a message of its own topic.
for wait in $(seq 1 100); do
  mosquitto_pub -h 127.0.0.1 -p "$port" -t bench/ready -m ready
  grep -q '^bench/ready ready$' "$dir/received" && break
  sleep 0.1
done
grep -q '^bench/ready ready$' "$dir/received" || { echo "the subscriber never heard the broker"; exit 1; }

"$program" collect --simulate --sim-virtual-time --samples 300 --format jsonl 2>"$dir/collect.err" |
  tee "$dir/sent" | mosquitto_pub -h 127.0.0.1 -p "$port" -q 1 -l -t bench/sim-1
status=("${PIPESTATUS[@]}")
[ "${status[0]}" = 0 ] || { echo "collect ended with ${status[0]}"; cat "$dir/collect.err"; exit 1; }
[ "${status[2]}" = 0 ] || { echo "mosquitto_pub ended with ${status[2]}"; exit 1; }
sent=$(wc -l <"$dir/sent")
[ "$sent" -eq 301 ] || { echo "collect wrote $sent lines, not 300 rows and the statistics"; exit 1; }

for wait in $(seq 1 200); do
  [ "$(grep -c '^bench/sim-1 ' "$dir/received")" -ge "$sent" ] && break
  sleep 0.1
done
grep '^bench/sim-1 ' "$dir/received" | cut -d' ' -f2- >"$dir/arrived"
if ! cmp -s "$dir/sent" "$dir/arrived"; then
  echo "what arrived differs from what was sent ($(wc -l <"$dir/arrived") of $sent lines arrived):"
  diff "$dir/sent" "$dir/arrived" | head -5
  exit 1
fi
echo "$sent lines sent and received in order through the broker on 127.0.0.1:$port"
