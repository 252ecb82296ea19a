#!/usr/bin/env bash
# Runs the planted leak under the project's leak suppressions and fails unless the leak checker
# reports that leak, and nothing else: suppressions broad enough to hide a leak in a handler hide
# the program's own faults, and ones too narrow let Qt's own allocations through.
# Usage: PlantedLeak.sh PROGRAM SUPPRESSIONS
set -uo pipefail
program=$1 suppressions=$2

export QT_QPA_PLATFORM=offscreen
export LSAN_OPTIONS="suppressions=$suppressions:print_suppressions=0"
output=$("$program" 2>&1)
status=$?
expected="SUMMARY: AddressSanitizer: 4096 byte(s) leaked in 1 allocation(s)."
if [ "$status" -eq 0 ] || ! grep -qxF "$expected" <<<"$output"; then
  printf '%s\n' "$output"
  echo "FAIL: the leak planted in an event-loop handler is not reported alone (exit status $status);" \
    "expected: $expected" >&2
  exit 1
fi
echo "the planted leak is reported alone under $suppressions"
