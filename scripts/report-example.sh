#!/usr/bin/env bash
# Makes docs/report-example.pdf (or the file named): the evidence report of the example survey
# (tools/survey-example: a day at a site, three carriers, an outage, an alarm and a note), as
# `spectrumscope-report html` writes it and Debian's chromium prints it. Run it again whenever
# the report changes, and commit the new PDF.
set -euo pipefail
cd "$(dirname "$0")/.."
output=${1:-docs/report-example.pdf}

bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "${SPECTRUMSCOPE_JOBS:-$(nproc 2>/dev/null || echo 2)}" --target survey-example spectrumscope-report

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
recording=$(build/bin/survey-example "$work")
build/bin/spectrumscope-report html "$recording" -o "$work/report.html"

browser=(chromium --headless --disable-gpu --no-first-run --disable-background-networking
  --disable-component-update --disable-sync --disable-quic --no-pdf-header-footer
  "--user-data-dir=$work/browser-profile")
# Its sandbox does not start for root.
[ "$(id -u)" -ne 0 ] || browser+=(--no-sandbox)
mkdir -p "$(dirname "$output")"
"${browser[@]}" "--print-to-pdf=$work/report.pdf" "file://$work/report.html" 2>/dev/null
mv "$work/report.pdf" "$output"
pdfinfo "$output" | sed -n 's/^Pages: */pages: /p'
echo "$output"
