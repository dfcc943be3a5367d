#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Scores the checker's hint on real files and prints a table (Markdown): from
# each of about 3000 of this machine's C headers and 1500 of a JDK's Java
# sources (where one is installed), balanced ones only, one brace that counts
# is removed at random, half of them '{' and half '}'; the checker runs on what
# is left, in both rule sets. Located: the hint is right (no brace that counts
# between it and where the brace was); the same figure for the first line the
# errors name shows what the hint adds. Files are picked evenly along the
# sorted lists, so every family of headers is in.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh -DMIRUTONA_BUILD_BENCH=ON >/dev/null
data=build/bench-data/hint
mkdir -p "$data"
if [ ! -f "$data/c.list" ]; then
  find /usr/include -name '*.h' -type f | LC_ALL=C sort | awk -v n="$(find /usr/include -name '*.h' -type f | wc -l)" \
    'BEGIN { step = n > 3000 ? n / 3000 : 1; next_at = 0 } NR - 1 >= next_at { print; next_at += step }' > "$data/c.list"
fi
if [ ! -f "$data/java.list" ]; then
  src=$(for z in /usr/lib/jvm/*/lib/src.zip; do [ -f "$z" ] && echo "$z"; done | head -n 1)
  if [ -n "$src" ]; then
    python3 - "$src" "$data/java" > "$data/java.list" <<'EOF'
import os, sys, zipfile
z, out = zipfile.ZipFile(sys.argv[1]), sys.argv[2]
names = sorted(n for n in z.namelist() if n.endswith('.java'))
step = max(1, len(names) // 1500)
os.makedirs(out, exist_ok=True)
for i, name in enumerate(names[::step][:1500]):
    path = os.path.join(out, '%04d-%s' % (i, os.path.basename(name)))
    with open(path, 'wb') as f:
        f.write(z.read(name))
    print(path)
EOF
  else
    : > "$data/java.list"
  fi
fi

percent() { awk -v a="$1" -v b="$2" 'BEGIN { if (b == 0) print "–"; else printf "%.1f %%", 100 * a / b }'; }
row() { # language, rules, list
  mapfile -t files < "$3"
  [ "${#files[@]}" -gt 0 ] || return 0
  local args=(--checker build/cli/mirutona-check)
  [ "$2" = "--ignore-literals" ] && args+=(--ignore-literals)
  build/bench/hint_bench "${args[@]}" "${files[@]}" | while read -r _ kind _ files _ right _ wrong _ hints _ first; do
    echo "| $1 | ${2:-window} | lost $kind | $files | $(percent "$right" "$files") | $wrong / $hints ($(percent "$wrong" "$hints")) | $(percent "$first" "$files") |"
  done
}

echo "| files | rules | kind | files | located by the hint | wrong hints / hints | located by the first error |"
echo "|---|---|---|---:|---:|---:|---:|"
for rules in "" --ignore-literals; do
  row "C headers" "$rules" "$data/c.list"
  row "JDK sources" "$rules" "$data/java.list"
done

# The note's fix on the same files, in this process: from each balanced file
# a '{' taken out, a '}' taken out and a line holding a '}' alone deleted; of
# the fixes, how many balance the file and how many give the original back
# byte for byte, or with only blanks and line breaks different; and how many
# notes the window can offer a one-line fix for that balances the text.
fix_row() { # language, rules, list
  mapfile -t files < "$3"
  [ "${#files[@]}" -gt 0 ] || return 0
  local args=(--fix)
  [ "$2" = "--ignore-literals" ] && args+=(--ignore-literals)
  build/bench/hint_bench "${args[@]}" "${files[@]}" | while IFS=: read -r kind counts; do
    read -r _ mutants _ notes _ fixes _ balanced _ same _ blanks _ line_fixes <<< "$counts"
    echo "| $1 | ${2:-window} | ${kind#fix } | $mutants | $notes | $fixes | $(percent "$balanced" "$fixes") | $(percent "$same" "$fixes") | $(percent "$((same + blanks))" "$fixes") | $(percent "$line_fixes" "$notes") |"
  done
}

echo
echo "| files | rules | mutant | mutants | notes | fixes | fixes that balance | the original exactly | the original but for blanks | notes with a one-line fix |"
echo "|---|---|---|---:|---:|---:|---:|---:|---:|---:|"
for rules in "" --ignore-literals; do
  fix_row "C headers" "$rules" "$data/c.list"
  fix_row "JDK sources" "$rules" "$data/java.list"
done
