#!/usr/bin/env bash
# Installs every Debian package the build, the tests, the demo and the Debian package need.
# Safe to run again.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-serialport-dev
  # The recorder's alarm events in the systemd journal (sd_journal_send).
  libsystemd-dev
  libgl-dev fonts-dejavu-core
  # The checksum of a recording.
  libssl-dev
  # The report's test prints its HTML to PDF in a real browser and reads the PDF's text.
  chromium poppler-utils
  # The live-scan benchmark shows the window on an X server of its own.
  xvfb
  dpkg-dev file desktop-file-utils
  # The recorder's web view (libmicrohttpd) and its service's notifications (libsystemd); the
  # browser, Prometheus and promtool its tests and its picture use, and python3 for the browser's
  # DevTools protocol.
  libmicrohttpd-dev libsystemd-dev chromium prometheus python3
  # The clang build and the fuzz targets; the sanitizer and libFuzzer runtimes are only a
  # recommendation of clang, so they are named.
  clang-14 libclang-rt-14-dev
  # The format check of every run and the static analysis of the full gate.
  clang-format-14 clang-tidy-14
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
