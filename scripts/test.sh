#!/usr/bin/env bash
# The tests, in two sizes.
#
#   bash scripts/test.sh          the quick run before every commit: the format check, one plain
#                                 build and every test but the soak (a short case of the crash-safety
#                                 and write-failure tests stays in it; the browser tests skip where
#                                 chromium is missing)
#   bash scripts/test.sh --full   the whole gate that CI runs: the plain build, one with
#                                 AddressSanitizer + UndefinedBehaviorSanitizer and one with clang 14,
#                                 each with all its tests (the soak in the first two), the screenshot
#                                 of the README made again, clang-tidy over the program's code, then a
#                                 minute of fuzzing per target
#
# The tests of chromium, Prometheus, promtool and systemd-analyze run where those are installed
# (scripts/setup.sh installs them); the quick run lists any it skipped at its end, the full gate
# fails them.
#
# Both install what they need first (scripts/setup.sh) and run with no display. SPECTRUMSCOPE_JOBS
# caps the parallel jobs (default: the cores, at most 8).
set -euo pipefail
cd "$(dirname "$0")/.."

full=0
case "${1:-}" in
  "") ;;
  --full) full=1 ;;
  *) echo "usage: bash scripts/test.sh [--full]" >&2; exit 2 ;;
esac

bash scripts/setup.sh

# The root .clang-format, checked in a second before anything is built.
git ls-files -z --cached --others --exclude-standard '*.cpp' '*.h' | xargs -0 clang-format-14 --dry-run -Werror

jobs=${SPECTRUMSCOPE_JOBS:-$(nproc 2>/dev/null || echo 2)}
[ "$jobs" -le 8 ] || jobs=8
export QT_QPA_PLATFORM=offscreen
# fontconfig's own allocations are not ours to fix; nothing else is hidden from the leak checker.
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

# run_build DIR CTEST_EXCLUDE_LABEL CMAKE_ARGS...
run_build() {
  local dir=$1 exclude=$2; shift 2
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSPECTRUMSCOPE_WERROR=ON "$@"
  cmake --build "$dir" -j "$jobs"
  # Every test says what it needs with one of the four labels.
  local unlabelled
  unlabelled=$(ctest --test-dir "$dir" -N -LE '^(unit|sim|install|soak)$' | sed -n 's/^Total Tests: //p')
  if [ "$unlabelled" != 0 ]; then
    echo "$dir: $unlabelled tests carry none of the labels unit, sim, install, soak" >&2
    exit 1
  fi
  ctest --test-dir "$dir" --output-on-failure -j "$jobs" ${exclude:+-LE "$exclude"}
}

if [ "$full" -eq 0 ]; then
  run_build build soak
  exit 0
fi

# The tests of real programs the build does not make (chromium, Prometheus, promtool,
# systemd-analyze) fail here when one is missing, instead of being skipped.
export SPECTRUMSCOPE_FULL_GATE=1
run_build build ""
# The README's pictures are made from the plain build's windows and browser; fresh ones must come
# out whole.
picture=build/screenshot-check.png
analyzer_picture=build/analyzer-check.png
web_picture=build/web-view-check.png
rm -f "$picture" "$analyzer_picture" "$web_picture"
bash scripts/screenshot.sh "$picture" "$analyzer_picture" "$web_picture"
build/bin/window-screenshot --check "$picture"
build/bin/window-screenshot --check-analyzer "$analyzer_picture"
file "$web_picture" | grep -q 'PNG image data, 1000 x' || { echo "$web_picture is no picture of the web view" >&2; exit 1; }
# Without the tests' precompiled header here, so each test still includes what it uses.
run_build build-sanitize "" -DSPECTRUMSCOPE_SANITIZE=ON -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON
# The soak has already run under both sanitizers; this build is for clang 14 and the fuzz targets.
run_build build-clang soak -DCMAKE_CXX_COMPILER=clang++-14 -DSPECTRUMSCOPE_SANITIZE=ON -DSPECTRUMSCOPE_FUZZ=ON \
  -DCMAKE_EXPORT_COMPILE_COMMANDS=ON
# The checks of .clang-tidy over the program's own code and headers, from that build's compile commands;
# any finding fails the gate.
own="^$PWD/(src|spanbar|tools)/"
run-clang-tidy-14 -p build-clang -j "$jobs" -quiet -header-filter "$own" "$own"
bash scripts/fuzz.sh 60
