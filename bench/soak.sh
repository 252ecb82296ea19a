#!/usr/bin/env bash
# The unattended soak for as long as asked, against radio-sim going through every fault, with the
# checks of the CI soak.
#   bash bench/soak.sh DURATION [TIME_SCALE]   the real window with "Run Forever"
#   bash bench/soak.sh recorder DURATION       spectrumscope-record on the paced radio, in real time;
#                                              prints the slope of its resident memory after the
#                                              first ten minutes against 1 kB a minute
# DURATION: 90s, 45m, 8h or a plain number of minutes. TIME_SCALE: the scale of every wait and timer
# of the window, 0.1 (the least) by default.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
  echo "usage: bash bench/soak.sh [recorder] DURATION [TIME_SCALE]   (DURATION: 90s, 45m, 8h or minutes)" >&2
  exit 2
}
mode=window
if [ "${1:-}" = recorder ]; then
  mode=recorder
  shift
  [ $# -eq 1 ] || usage
fi
[ $# -ge 1 ] && [ $# -le 2 ] || usage
[[ $1 =~ ^([0-9]+)([smh]?)$ ]] || usage
case ${BASH_REMATCH[2]} in
  s) seconds=$(( 10#${BASH_REMATCH[1]} )) ;;
  h) seconds=$(( 10#${BASH_REMATCH[1]} * 3600 )) ;;
  *) seconds=$(( 10#${BASH_REMATCH[1]} * 60 )) ;;
esac
[ "$seconds" -gt 0 ] || usage
scale=${2:-0.1}

bash scripts/setup.sh
jobs=${SPECTRUMSCOPE_JOBS:-$(nproc 2>/dev/null || echo 2)}
[ "$jobs" -gt 8 ] && jobs=8
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
target=SoakTest
[ "$mode" = recorder ] && target=recorder-soak-bench
cmake --build build -j "$jobs" --target "$target"

# A scratch home, so the run touches nothing of the user's.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -m 700 "$scratch/runtime"
scratch_env=(HOME="$scratch" XDG_CONFIG_HOME="$scratch/.config" XDG_DATA_HOME="$scratch/.local/share"
             XDG_RUNTIME_DIR="$scratch/runtime" TMPDIR="$scratch")

if [ "$mode" = recorder ]; then
  env "${scratch_env[@]}" build/bench/recorder-soak-bench "$seconds"
  exit
fi
echo "soak: running for $seconds s at time scale $scale"
env "${scratch_env[@]}" QT_QPA_PLATFORM=offscreen \
  SPECTRUMSCOPE_SOAK_SECONDS="$seconds" SPECTRUMSCOPE_SOAK_TIME_SCALE="$scale" \
  QTEST_FUNCTION_TIMEOUT=$(( (seconds * 2 + 600) * 1000 )) \
  build/tests/SoakTest runForeverThroughEveryFault
