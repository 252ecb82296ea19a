#!/usr/bin/env bash
# Builds the recorder, radio-sim and the web view's benchmark, then runs it: the recorder on a
# paced line without its web view, serving no client, ten pages and fifty stalled clients, each
# for the seconds given (default 40). Exits 1 when a target is missed.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
jobs=${SPECTRUMSCOPE_JOBS:-$(nproc 2>/dev/null || echo 2)}
[ "$jobs" -le 8 ] || jobs=8
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$jobs" --target web-view-bench
mkdir -p build/bench
exec build/bench/web-view-bench "$@"
