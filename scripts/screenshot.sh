#!/usr/bin/env bash
# Makes the README's pictures of the window scanning, of its analyzer window and of the recorder's
# web view, docs/screenshot.png, docs/analyzer.png and docs/web-view.png (or the files named), from
# the real windows and a real browser against the simulated radio of the demo, with no display.
# Run it again whenever one of them changes.
set -euo pipefail
cd "$(dirname "$0")/.."
output=${1:-docs/screenshot.png}
analyzer_output=${2:-docs/analyzer.png}
web_output=${3:-docs/web-view.png}

bash scripts/setup.sh
# shellcheck source=scripts/demo-radio.sh
source scripts/demo-radio.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "${SPECTRUMSCOPE_JOBS:-$(nproc 2>/dev/null || echo 2)}" --target window-screenshot radio-sim spectrumscope-record

mkdir -p "$(dirname "$output")" "$(dirname "$analyzer_output")"
# The picture is the window at 96 DPI, whatever the caller's session scales.
env -u QT_FONT_DPI -u QT_SCALE_FACTOR -u QT_SCREEN_SCALE_FACTORS \
  build/bin/window-screenshot "$output" --analyzer "$analyzer_output" "${demo_radio_options[@]}"
bash scripts/web-view-screenshot.sh "$web_output"
