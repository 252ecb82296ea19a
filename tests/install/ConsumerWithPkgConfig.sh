#!/usr/bin/env bash
# Builds the consumer program with the compiler and pkg-config alone,
# against the SpanBar installed under PREFIX, and runs it.
# Usage: ConsumerWithPkgConfig.sh CXX PREFIX LIBDIR WORKDIR [CXXFLAG...]
set -euo pipefail
cxx=$1 prefix=$2 libdir=$3 work=$4
shift 4

export PKG_CONFIG_PATH="$prefix/$libdir/pkgconfig${PKG_CONFIG_PATH:+:$PKG_CONFIG_PATH}"
found=$(realpath "$(pkg-config --variable=prefix spanbar)")
if [ "$found" != "$(realpath "$prefix")" ]; then
  echo "FAIL: pkg-config found SpanBar in $found, not in $prefix" >&2
  exit 1
fi

rm -rf "$work"
mkdir -p "$work"
# Qt asks for position-independent code in every program that uses it.
# shellcheck disable=SC2046
"$cxx" -std=c++17 -fPIC "$@" "$(dirname "$0")/consumer/main.cpp" -o "$work/spanbar-consumer" \
  $(pkg-config --cflags --libs spanbar) -Wl,-rpath,"$(pkg-config --variable=libdir spanbar)"
"$work/spanbar-consumer"
