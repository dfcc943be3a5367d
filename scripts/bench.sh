#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Measures the core, the checker and the window on generated C text and
# prints a table (Markdown). Data is made once into build/bench-data.
#   scripts/bench.sh [--processes]   with --processes, only the checker's rows
set -euo pipefail
cd "$(dirname "$0")/.."
only_processes=false
[ "${1:-}" = --processes ] && only_processes=true
scripts/setup.sh -DMIRUTONA_BUILD_BENCH=ON >/dev/null
b=build/bench
data=build/bench-data
mkdir -p "$data"
[ -f "$data/big.c" ] || "$b/mirutona-gen" bytes 100000000 "$data/big.c"
[ -f "$data/open.c" ] || { cat "$data/big.c"; printf '{\n'; } > "$data/open.c"
[ -f "$data/sjis.c" ] || "$b/mirutona-gen" sjis 100000000 "$data/sjis.c"
[ -f "$data/sjis-crlf.c" ] || "$b/mirutona-gen" sjis-crlf 100000000 "$data/sjis-crlf.c"
[ -f "$data/sjis-dense.c" ] || "$b/mirutona-gen" sjis-dense 100000000 "$data/sjis-dense.c"
# Real code: the first 29 MB of this machine's C headers in path order (a few
# of their bytes are no UTF-8, so the file is read as code page 932), and
# 40 MB of a JDK's own sources where one is installed.
[ -f "$data/headers.c" ] || python3 - "$data/headers.c" <<'EOF'
import os, sys
out, n = open(sys.argv[1], 'wb'), 0
for root, dirs, files in sorted(os.walk('/usr/include')):
    dirs.sort()
    for f in sorted(files):
        if f.endswith('.h') and n < 29_000_000:
            data = open(os.path.join(root, f), 'rb').read()
            out.write(data)
            n += len(data)
EOF
if [ ! -f "$data/jdk.java" ]; then
  src=$(for z in /usr/lib/jvm/*/lib/src.zip; do [ -f "$z" ] && echo "$z"; done | head -n 1)
  [ -n "$src" ] && python3 - "$src" "$data/jdk.java" <<'EOF'
import sys, zipfile
z, out, n = zipfile.ZipFile(sys.argv[1]), open(sys.argv[2], 'wb'), 0
for name in sorted(z.namelist()):
    if name.endswith('.java') and n < 40_000_000:
        data = z.read(name)
        out.write(data)
        n += len(data)
EOF
fi
# Real source trees for the folder mode beside ripgrep: the system's headers
# and a JDK's sources unpacked, where one is installed.
if [ ! -d "$data/jdk-src" ]; then
  src=$(for z in /usr/lib/jvm/*/lib/src.zip; do [ -f "$z" ] && echo "$z"; done | head -n 1)
  [ -n "$src" ] && python3 - "$src" "$data/jdk-src" <<'EOF'
import sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
for name in z.namelist():
    if name.endswith('.java'):
        z.extract(name, sys.argv[2])
EOF
fi
real_trees=(/usr/include)
[ -d "$data/jdk-src" ] && real_trees+=("$data/jdk-src")
[ -f "$data/binary.bin" ] || "$b/mirutona-gen" binary 50000000 "$data/binary.bin"
[ -f "$data/braces.c" ] || "$b/mirutona-gen" braces 10000000 "$data/braces.c"
[ -f "$data/window.c" ] || "$b/mirutona-gen" lines 32767 "$data/window.c"
[ -d "$data/tree" ] || "$b/mirutona-gen" tree 3000 "$data/tree"
mapfile -t tree < <(find "$data/tree" -type f | sort)
tree_mb=$(cat "${tree[@]}" | wc -c | awk '{printf "%.0f", $1 / 1e6}')
runs=11

echo "| measure | input | median time | throughput | peak memory | floor | ratio |"
echo "|---|---|---|---|---|---|---|"

if ! $only_processes; then
# Core throughput (Google Benchmark).
"$b/core_bench" --benchmark_min_time=0.5 --benchmark_format=csv 2>/dev/null |
  awk -F, 'NR > 1 {
    gsub(/"/, "", $1);
    input = ($1 ~ /\/1$/) ? "100 MB" : "32767 lines";
    name = $1; sub(/\/[01]$/, "", name);
    printf "| core %s | %s | %.2f ms | %.0f MB/s | | | |\n", name, input, $3, $6 / 1e6 }'

# The language server re-checking the 32767-line text after a one-character
# edit: check and diagnostics, and didChange to publishDiagnostics through the
# server (Google Benchmark, wall-clock time).
"$b/lsp_bench" --benchmark_min_time=0.5 --benchmark_repetitions=5 --benchmark_report_aggregates_only=true --benchmark_format=csv 2>/dev/null |
  awk -F, 'NR > 1 && $1 ~ /_median"?$/ {
    gsub(/"/, "", $1);
    input = ($1 ~ /\/1/) ? "32767 lines, one } lost (with the note)" : "32767 lines, balanced";
    name = $1; sub(/\/.*/, "", name);
    cpu = (name == "CheckAndDiagnostics") ? sprintf(" (CPU %.2f ms)", $4) : "";
    printf "| lsp %s | %s | %.2f ms%s | | | | |\n", name, input, $3, cpu }'
fi

# The checker as a whole process beside wc -l on the same input, run pair by
# pair; the ratio is the median of the pairs' ratios, in wall time and
# in CPU time (user + system).
# checker_row LABEL MEGABYTES INPUT... [-- CHECKER OPTIONS]
checker_row() {
  local label=$1 mb=$2; shift 2
  local inputs=() options=()
  while (($#)) && [ "$1" != -- ]; do inputs+=("$1"); shift; done
  (($#)) && { shift; options=("$@"); }
  read -r ck_ms ck_kb wc_ms ratio ck_cpu wc_cpu cpu_ratio < <("$b/proc_bench" "$runs" build/cli/mirutona-check "${options[@]}" "${inputs[@]}" -- wc -l "${inputs[@]}")
  awk -v l="$label" -v c="$ck_ms" -v ck="$ck_kb" -v w="$wc_ms" -v mb="$mb" -v r="$ratio" -v cc="$ck_cpu" -v wc="$wc_cpu" -v cr="$cpu_ratio" 'BEGIN {
    printf "| mirutona-check | %s | %.1f ms (CPU %.1f ms) | %.0f MB/s | %.1f MB | wc -l %.1f ms (CPU %.1f ms) | %.2f× (CPU %.2f×) |\n", l, c, cc, mb * 1000 / c, ck / 1024, w, wc, r, cr }'
}
megabytes() { awk -v n="$(stat -c %s "$1")" 'BEGIN { printf "%.0f", n / 1e6 }'; }
checker_row "100 MB synthetic C, UTF-8" 100 "$data/big.c"
[ -f "$data/jdk.java" ] && checker_row "$(megabytes "$data/jdk.java") MB of a JDK's Java sources" "$(megabytes "$data/jdk.java")" "$data/jdk.java"
checker_row "100 MB Shift_JIS, CR LF" 100 "$data/sjis-crlf.c"
checker_row "$(megabytes "$data/sjis-dense.c") MB dense Shift_JIS (Japanese on most lines), CR LF" "$(megabytes "$data/sjis-dense.c")" "$data/sjis-dense.c"
checker_row "$(megabytes "$data/headers.c") MB of C headers (read as code page 932)" "$(megabytes "$data/headers.c")" "$data/headers.c"
checker_row "100 MB synthetic C, a { left open at its end" 100 "$data/open.c"
checker_row "100 MB Shift_JIS, LF" 100 "$data/sjis.c"
checker_row "50 MB binary" 50 "$data/binary.bin"
checker_row "10 M unclosed { on one line" 10 "$data/braces.c"
checker_row "--csv, 100 MB file" 100 "$data/big.c" -- --csv
checker_row "${#tree[@]} files, $tree_mb MB" "$tree_mb" "${tree[@]}"

# A folder, walked and checked on every core, beside find | xargs wc -l.
read -r fd_ms fd_kb fw_ms ratio fd_cpu fw_cpu cpu_ratio < <("$b/proc_bench" "$runs" build/cli/mirutona-check "$data/tree" -- sh -c 'find "$1" -type f | xargs wc -l' sh "$data/tree")
awk -v c="$fd_ms" -v ck="$fd_kb" -v w="$fw_ms" -v n="${#tree[@]}" -v mb="$tree_mb" -v r="$ratio" -v cc="$fd_cpu" -v wc="$fw_cpu" -v cr="$cpu_ratio" 'BEGIN {
  printf "| mirutona-check DIR | folder of %d files, %d MB | %.1f ms (CPU %.1f ms) | %.0f MB/s | %.1f MB | find, xargs wc -l %.1f ms (CPU %.1f ms) | %.2f× (CPU %.2f×) |\n", n, mb, c, cc, mb * 1000 / c, ck / 1024, w, wc, r, cr }'

# Real trees, beside ripgrep counting the braces of the same files (finding,
# reading and a plain count: the part of the job they share).
if command -v rg >/dev/null; then
  real_files=$(find "${real_trees[@]}" -type f \( -name '*.c' -o -name '*.h' -o -name '*.java' \) | wc -l)
  real_mb=$(find "${real_trees[@]}" -type f \( -name '*.c' -o -name '*.h' -o -name '*.java' \) -print0 | du -cb --files0-from=- | tail -n 1 | awk '{printf "%.0f", $1 / 1e6}')
  read -r fd_ms fd_kb rg_ms ratio fd_cpu rg_cpu cpu_ratio < <("$b/proc_bench" "$runs" build/cli/mirutona-check "${real_trees[@]}" -- rg -c '[{}]' -g '*.c' -g '*.h' -g '*.java' "${real_trees[@]}")
  awk -v c="$fd_ms" -v ck="$fd_kb" -v w="$rg_ms" -v n="$real_files" -v mb="$real_mb" -v r="$ratio" -v cc="$fd_cpu" -v wc="$rg_cpu" -v cr="$cpu_ratio" -v t="${#real_trees[@]}" 'BEGIN {
    printf "| mirutona-check DIRS | %d real trees, %d files, %d MB | %.1f ms (CPU %.1f ms) | %.0f MB/s | %.1f MB | rg -c [{}] %.1f ms (CPU %.1f ms) | %.2f× (CPU %.2f×) |\n", t, n, mb, c, cc, mb * 1000 / c, ck / 1024, w, wc, r, cr }'
fi
$only_processes && exit 0

# The window offscreen, through its real commands (median of 21 runs, each with
# the repaint it causes): the largest text in lines beside reading it alone,
# one line of 64 MiB, one line of a million braces, and one of a million {.
[ -f "$data/longline.c" ] || { head -c 67108863 /dev/zero | tr '\0' 'x'; printf '{'; } > "$data/longline.c"
[ -f "$data/million.c" ] || { head -c 500000 /dev/zero | tr '\0' '{'; head -c 500000 /dev/zero | tr '\0' '}'; echo; } > "$data/million.c"
declare -A win
[ -f "$data/open-line.c" ] || "$b/mirutona-gen" braces 1000000 "$data/open-line.c"
while read -r name value; do win[$name]=$value; done < <("$b/window_bench" "$data/window.c" "$data/longline.c" "$data/million.c" "$data/open-line.c" 21 2>/dev/null)
awk -v f="${win[read+decode]}" -v fl="${win[into-lines]}" -v l="${win[load]}" -v c="${win[check]}" -v n="${win[lines]}" 'BEGIN {
  printf "| window load | %d lines | %.1f ms | | | read+decode %.2f ms (into lines %.2f ms) | %.0f× (%.1f×) |\n", n, l, f, fl, l / f, l / fl
  printf "| window check | %d lines | %.1f ms | | | read+decode %.2f ms (into lines %.2f ms) | %.0f× (%.1f×) |\n", n, c, f, fl, c / f, c / fl }'
for row in "long-load:load:one line of 64 MiB" "long-check:check:one line of 64 MiB" "long-edit:edit (double-click):one line of 64 MiB" \
           "long-key-end:keystroke at the end:one line of 64 MiB" "long-key-start:keystroke at the start:one line of 64 MiB" \
           "long-commit:Enter (write back):one line of 64 MiB" "braces-check:check:one line of 1,000,000 braces" \
           "braces-choices:choice list:one line of 1,000,000 braces" \
           "open-check:check (a million report lines):one line of 1,000,000 {" \
           "open-tip:summary tool tip:one line of 1,000,000 {"; do
  IFS=: read -r key what input <<<"$row"
  printf '| window %s | %s | %s ms | | | | |\n' "$what" "$input" "${win[$key]}"
done
awk -v p="${win[peak]}" 'BEGIN { printf "| window, all of the above | | | | %.0f MB | | |\n", p / 1024 }'
