#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the fuzz targets (clang 14, libFuzzer, ASan + UBSan) and runs each
# for SECONDS (default 20), starting from the test fixtures and samples.
# Longer runs by hand: bash scripts/fuzz.sh 3600
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-20}"
CXX=clang++-14 cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DMIRUTONA_SANITIZE=ON -DMIRUTONA_BUILD_FUZZ=ON -DMIRUTONA_BUILD_UI=OFF -DMIRUTONA_BUILD_TESTS=OFF >/dev/null
cmake --build build-fuzz
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/seeds"
# Every file of the fixtures (their folders too), named after its path.
find tests/fixtures samples fuzz/seeds -type f -print0 |
  while IFS= read -r -d '' f; do cp "$f" "$work/seeds/${f//\//_}"; done
for target in fuzz_decode_split fuzz_clipboard fuzz_scan fuzz_source_check fuzz_lsp; do
  mkdir -p "$work/$target"
  echo "fuzz: $target for ${seconds}s"
  if ! build-fuzz/fuzz/$target -max_total_time="$seconds" -max_len=4096 -print_final_stats=1 \
       -artifact_prefix="$work/" "$work/$target" "$work/seeds" >"$work/$target.log" 2>&1; then
    tail -n 40 "$work/$target.log"
    for crash in "$work"/crash-* "$work"/leak-* "$work"/timeout-*; do
      [ -e "$crash" ] && { echo "input:"; od -c "$crash" | head -n 20; }
    done
    exit 1
  fi
  grep -E '^stat::number_of_executed_units' "$work/$target.log" | sed "s/^/fuzz: $target /"
done
