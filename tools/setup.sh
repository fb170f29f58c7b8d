#!/usr/bin/env bash
# Installs the Debian 12 packages the build needs, only those that are missing.
# Usage: tools/setup.sh [run|test|smoke|bench|fuzz|package]   (test adds the test tools, smoke adds
# Xvfb, a window manager and the qt6ct platform theme, bench Google Benchmark, Xvfb and an accessibility bus, fuzz clang with libFuzzer, package man (to check the manual page) and the
# package checkers)
set -euo pipefail
purpose=${1:-run}

packages=(g++ cmake ninja-build pkg-config qt6-base-dev qt6-svg-dev libusb-1.0-0-dev)
case "$purpose" in
  # mosquitto and its clients: the MQTT feed test's broker, publisher and subscriber.
  test) packages+=(libgtest-dev libbenchmark-dev umockdev libumockdev-dev mosquitto mosquitto-clients) ;;
  smoke) packages+=(libgtest-dev xvfb xauth x11-apps imagemagick xdotool openbox qt6ct) ;;
  # dbus-daemon (dbus-run-session) and at-spi2-core: the private session and accessibility bus of the accessibility rows.
  bench) packages+=(libgtest-dev libbenchmark-dev xvfb dbus-daemon at-spi2-core) ;;
  # libclang-rt-14-dev is only recommended by clang: named here so it comes in.
  fuzz) packages+=(clang libfuzzer-14-dev libclang-rt-14-dev) ;;
  package) packages+=(man-db dpkg-dev file desktop-file-utils appstream lintian) ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  sudo_cmd=()
elif command -v sudo >/dev/null; then
  sudo_cmd=(sudo)
else
  echo "These packages are missing and neither root nor sudo is available: ${missing[*]}" >&2
  exit 1
fi
echo "Installing: ${missing[*]}"
"${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
"${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
