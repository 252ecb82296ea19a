#!/usr/bin/env bash
# Builds the program, radio-sim and the live-scan benchmark, then runs the benchmark: the built program
# scanning radio-sim by itself, offscreen and on Xvfb, beside a bare client. Takes about five minutes;
# exits 1 when a target is missed.
# Arguments choose parts: instant, paced, idle (all three without any).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -le 8 ] || jobs=8
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$jobs" --target live-scan-bench
exec build/bench/live-scan-bench "$@"
