#!/usr/bin/env bash
# Builds the project three times, plain and with AddressSanitizer + UndefinedBehaviorSanitizer
# with the default compiler, and with clang 14 (sanitizers and the libFuzzer targets), runs the
# tests of the three builds with no display (the soak in the first two), then fuzzes each fuzz
# target for a minute.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -le 8 ] || jobs=8
export QT_QPA_PLATFORM=offscreen
# Leaks inside Qt's and fontconfig's own caches are not ours to fix.
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

# run_build DIR CTEST_EXCLUDE_LABEL CMAKE_ARGS...
run_build() {
  local dir=$1 exclude=$2; shift 2
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSPECTRUMSCOPE_WERROR=ON "$@"
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" --output-on-failure -j "$jobs" ${exclude:+-LE "$exclude"}
}

run_build build ""
run_build build-sanitize "" -DSPECTRUMSCOPE_SANITIZE=ON
# The soak has already run under both sanitizers; this build is for clang 14 and the fuzz targets.
run_build build-clang soak -DCMAKE_CXX_COMPILER=clang++-14 -DSPECTRUMSCOPE_SANITIZE=ON -DSPECTRUMSCOPE_FUZZ=ON
bash scripts/fuzz.sh 60
