#!/usr/bin/env bash
# Compares what the library exports with the kept list of its face.
# Usage: ExportedSymbols.sh NM LIBRARY LIST
set -euo pipefail
nm=$1 library=$2 list=$3

# Names only: the kinds and the two constructor and destructor copies differ between compilers.
# The linker's own markers of the data segments belong to every library.
exported=$("$nm" -D --defined-only -C "$library" | sed -E 's/^[0-9a-f]+ [A-Za-z] //' \
  | grep -vxE '__bss_start|_edata|_end' | LC_ALL=C sort -u)
if ! diff -u --label listed --label exported <(grep -v '^#' "$list") <(printf '%s\n' "$exported"); then
  echo "FAIL: $library exports other symbols than $list names (- listed only, + exported only)." >&2
  echo "Export only what a host uses; a deliberate change of the face goes into the list." >&2
  exit 1
fi
echo "$library exports the $(printf '%s\n' "$exported" | wc -l) symbols its list names"
