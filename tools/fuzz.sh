#!/usr/bin/env bash
# Builds the libFuzzer targets (the "fuzz" preset: clang with AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs every fuzzer for SECONDS, all at once. The
# seed corpora in fuzz/corpus are read, never written: new inputs go to
# build/fuzz/corpus/<fuzzer>, and anything a fuzzer finds to build/fuzz/findings.
# Exit status 1 when any fuzzer reports a fault.
# Usage: tools/fuzz.sh [SECONDS] [PROCESSES per fuzzer]   (default 30 seconds, 1 process)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
processes=${2:-1}
tools/setup.sh fuzz
fuzzers=(fuzz_command_line fuzz_replies fuzz_script_loader fuzz_sample_log_reader)
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target "${fuzzers[@]}"

root=$PWD
# The script loader writes each input to a file: in memory, where there is a memory
# file system, so the disk does not set the pace.
[ -d /dev/shm ] && [ -w /dev/shm ] && export TMPDIR=/dev/shm
mkdir -p build/fuzz/findings
pids=()
for f in "${fuzzers[@]}"; do
  run="$root/build/fuzz/run/$f"
  rm -rf "$run" && mkdir -p "$run" "$root/build/fuzz/corpus/$f"
  jobs=()
  # Several processes: each its own fuzzer with the same time limit, logging to
  # fuzz-N.log in its folder.
  [ "$processes" -gt 1 ] && jobs=(-jobs="$processes" -workers="$processes")
  # Qt's own messages would drown the fuzzer's; the fuzzer's report is on stderr too.
  (cd "$run" && QT_LOGGING_RULES='*=false' QT_QPA_PLATFORM=offscreen \
    LSAN_OPTIONS="suppressions=$root/fuzz/leak-suppressions.txt${LSAN_OPTIONS:+:$LSAN_OPTIONS}" \
    "$root/build/fuzz/fuzz/$f" -max_total_time="$seconds" -print_final_stats=1 "${jobs[@]}" \
      -artifact_prefix="$root/build/fuzz/findings/$f-" "$root/build/fuzz/corpus/$f" "$root/fuzz/corpus/$f" \
      >"$run/main.log" 2>&1) &
  pids+=($!)
done

status=0
for i in "${!fuzzers[@]}"; do
  f=${fuzzers[$i]}
  run="$root/build/fuzz/run/$f"
  wait "${pids[$i]}" || true
  runs=$(cat "$run"/*.log | grep -Eo 'stat::number_of_executed_units: [0-9]+' | awk '{s+=$2} END {print s+0}')
  if cat "$run"/*.log | grep -Eq 'ERROR: |runtime error|SUMMARY: '; then
    echo "$f: FAULT, see $run and build/fuzz/findings/" >&2
    cat "$run"/*.log | grep -E 'ERROR: |runtime error|SUMMARY: ' | head -5 >&2
    status=1
  elif [ "$runs" -eq 0 ]; then
    echo "$f: did not run, see $run" >&2
    status=1
  else
    echo "$f: no fault in $runs inputs ($processes x ${seconds} s)"
  fi
done
exit $status
