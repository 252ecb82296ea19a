#!/bin/sh
# The Prometheus files the recorder's package ships, as installed: the alert rules parse and
# behave as their tests say, and the scrape example is a configuration Prometheus takes (its
# token file put in a scratch place). Skipped (77) without promtool, except under the full gate.
# Run as: sh PrometheusFiles.sh INSTALLED_DIRECTORY WORK_DIRECTORY
set -eu
installed=$1
work=$2
if ! command -v promtool >/dev/null 2>&1; then
  if [ "${SPECTRUMSCOPE_FULL_GATE:-0}" = 1 ]; then
    echo "promtool is missing (the prometheus package): run scripts/setup.sh" >&2
    exit 1
  fi
  echo "promtool is not installed (the prometheus package): skipped"
  exit 77
fi
rm -rf "$work"
mkdir -p "$work"
cp "$installed"/* "$work"
cd "$work"
promtool check rules spectrumscope-rules.yml
promtool test rules spectrumscope-rules.test.yml
printf 'token-for-the-check\n' > token
sed "s|/etc/prometheus/spectrumscope-token|$work/token|" prometheus.yml > checked.yml
promtool check config checked.yml
