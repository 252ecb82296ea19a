#!/usr/bin/env bash
# Makes the README's picture of the recorder's web view, docs/web-view.png (or the file named):
# spectrumscope-record scanning the demo's simulated radio with --listen, its page in Debian's
# chromium (headless, scripts/headless-browser.py) once a minute of passes has filled its
# waterfall. Needs the build's spectrumscope-record and radio-sim; about 70 seconds.
set -euo pipefail
cd "$(dirname "$0")/.."
output=$(realpath -m "${1:-docs/web-view.png}")
# The page fills the waterfall's shortest span, a minute, before the picture is taken.
minimum_passes=130

# shellcheck source=scripts/demo-radio.sh
source scripts/demo-radio.sh
work=$(mktemp -d)
pids=()
browser_process=
finish() {
  # The browser first: at the end of its input the script closes chromium and returns only once
  # every process of it has ended, so nothing writes below $work any more when it is removed.
  if [ -n "$browser_process" ]; then
    if [ -n "${browser[1]:-}" ]; then
      input=${browser[1]}
      exec {input}>&-
    fi
    wait "$browser_process" 2>/dev/null || true
  fi
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap finish EXIT

build/bin/radio-sim "${demo_radio_options[@]}" --link "$work/radio" > "$work/radio.out" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -e "$work/radio" ] && break; sleep 0.1; done
build/bin/spectrumscope-record --device "$work/radio" --data "$work/data" --listen 0 2> "$work/recorder.log" &
pids+=($!)
url=
for _ in $(seq 100); do
  url=$(grep -o 'http://127\.0\.0\.1:[0-9]*/' "$work/recorder.log" | head -n 1 || true)
  [ -n "$url" ] && break
  sleep 0.1
done
if [ -z "$url" ]; then
  echo "the recorder did not serve its web view:" >&2
  cat "$work/recorder.log" >&2
  exit 1
fi

# exec: the coprocess is the script itself, not a shell around it that a signal would end alone.
coproc browser { exec python3 scripts/headless-browser.py --url "$url" --work "$work/browser" --size 1000x1400; }
# shellcheck disable=SC2154 # coproc sets browser_PID
browser_process=$browser_PID
# Not in a subshell, which would not have the browser's pipes: the answer is left in $answer.
ask() {
  echo "$1" >&"${browser[1]}"
  read -r answer <&"${browser[0]}"
}
read -r ready <&"${browser[0]}"
[ "$ready" = '{"ready": true}' ] || { echo "the browser did not start: $ready" >&2; exit 1; }
for _ in $(seq 300); do
  ask 'evaluate document.getElementById("passes").textContent'
  passes=$(sed -n 's/^{"value": "\([0-9]*\)"}$/\1/p' <<< "$answer")
  [ "${passes:-0}" -ge "$minimum_passes" ] && break
  sleep 1
done
mkdir -p "$(dirname "$output")"
ask "screenshot $output"
[ "$answer" = "{\"written\": \"$output\"}" ] || { echo "no picture: $answer" >&2; exit 1; }
echo "$output: the web view after $passes passes"
