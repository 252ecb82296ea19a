#!/usr/bin/env bash
# Builds the libFuzzer targets with clang 14 (AddressSanitizer and UndefinedBehaviorSanitizer on)
# and runs each for a while, starting from its seed corpus in tests/fuzz/corpus/<target>.
# Prints the executions and crashes of every target; fails when any target crashed, leaked or
# hung past the 10-second timeout. Crash inputs stay in build-clang/fuzz-runs/<target>/artifacts.
#
#   bash scripts/fuzz.sh [SECONDS-PER-TARGET [TARGET...]]     (default: 60 s, every target)
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
[ $# -gt 0 ] && shift
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(ReplyBufferFuzz ProfileFuzz RecordingReaderFuzz SidecarFuzz)

build=build-clang
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -le 8 ] || jobs=8
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSPECTRUMSCOPE_WERROR=ON \
  -DCMAKE_CXX_COMPILER=clang++-14 -DSPECTRUMSCOPE_SANITIZE=ON -DSPECTRUMSCOPE_FUZZ=ON
cmake --build "$build" -j "$jobs" --target "${targets[@]}"

export QT_QPA_PLATFORM=offscreen
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# A smaller quarantine keeps a long run's memory well below libFuzzer's 2 GB limit.
export ASAN_OPTIONS="quarantine_size_mb=64"

failed=0
for target in "${targets[@]}"; do
  work="$build/fuzz-runs/$target"
  rm -rf "$work"
  mkdir -p "$work/corpus" "$work/artifacts"
  status=0
  "$build/fuzz/$target" -max_total_time="$seconds" -timeout=10 -max_len=8192 -print_final_stats=1 \
    -artifact_prefix="$work/artifacts/" "$work/corpus" "tests/fuzz/corpus/$target" >"$work/log.txt" 2>&1 \
    || status=$?
  executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log.txt" | tail -n 1)
  crashes=$(find "$work/artifacts" -type f | wc -l)
  echo "fuzz $target: ${executions:-0} executions, $crashes crashes in ${seconds} s"
  if [ "$status" -ne 0 ] || [ "$crashes" -ne 0 ]; then
    failed=1
    tail -n 60 "$work/log.txt"
    echo "fuzz $target failed (exit status $status); inputs in $work/artifacts"
  fi
done
exit "$failed"
