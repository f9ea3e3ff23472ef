#!/bin/sh
# Peak memory of the structural reading of hostile result pages (bench/hostile_page_memory.cpp), for the
# fillers that cost libxml2 the most per byte, at the sizes a page may reach before the body limit.
# Usage: scripts/bench-memory.sh [build-directory]   (default: build)
set -eu
build=${1:-build}
cmake --build "$build" --target hostile_page_memory >/dev/null
for unit in '<a>' '<a>x' '<p a b c d e f g h>'; do
  for megabytes in 8 28 63; do
    /usr/bin/time -f "  /usr/bin/time: maximum resident set size %M KB" \
      "$build/bench/hostile_page_memory" "$unit" "$megabytes" 2>&1
  done
done
