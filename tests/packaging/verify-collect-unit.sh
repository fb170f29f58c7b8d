#!/bin/bash
# The systemd template unit for one board's collection, verified by systemd-analyze as an
# instance (board 1-4.2), with the program it starts being the one just built.
# Usage: verify-collect-unit.sh UNIT PROGRAM. Exit 77 (skipped) without systemd-analyze.
set -u
unit=$1 program=$2
if ! command -v systemd-analyze >/dev/null; then
  echo "systemd-analyze is not installed: the unit is not verified (skipped)."
  exit 77
fi
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
instance="$dir/corvane-als-collect@1-4.2.service"
sed "s#/usr/bin/corvane-als#$program#" "$unit" >"$instance"
grep -q "^ExecStart=$program collect --board %I " "$instance" || { echo "ExecStart does not run collect on the instance's board"; exit 1; }
systemd-analyze verify --man=no "$instance"
