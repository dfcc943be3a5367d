#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Scores the checker's hint on real files and prints a table (Markdown): from
# each of about 3000 of this machine's C headers and 1500 of a JDK's Java
# sources (where one is installed), balanced ones only, one brace that counts
# is removed at random, half of them '{' and half '}'; the note is asked of
# what is left, in both rule sets. Located: the hint is right (no brace that counts
# between it and where the brace was); the same figure for the first line the
# errors name shows what the hint adds. Files are picked evenly along the
# sorted lists, so every family of headers is in. The same for a '}' too many
# (a line "}" put before a line inside the braces, at its indentation: right
# when the note names that line as extra) and for two braces of the same kind
# lost (both located, one located and no wrong note); last, the notes on the
# unmodified files.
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

# Held-out sources, never tuned on: a few Debian source packages of C and Java,
# fetched with apt-get source through a private configuration under build/
# whose deb-src lines come from this machine's own deb lines.
debian_packages=(zlib bzip2 less sed nano gawk libcommons-lang3-java jsoup junit4)
debian="$PWD/build/bench-data/debian"
if [ ! -f "$debian/c.list" ] || [ ! -f "$debian/java.list" ]; then
  mkdir -p "$debian/etc/sources.list.d" "$debian/lists/partial" "$debian/cache/archives/partial" "$debian/src"
  : > "$debian/etc/sources.list"
  if [ -f /etc/apt/sources.list ]; then
    sed -n 's/^deb[[:space:]]/deb-src /p' /etc/apt/sources.list >> "$debian/etc/sources.list"
  fi
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    sed 's/^Types:.*/Types: deb-src/' "$f" > "$debian/etc/sources.list.d/$(basename "$f")"
  done
  for f in /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    sed -n 's/^deb[[:space:]]/deb-src /p' "$f" > "$debian/etc/sources.list.d/$(basename "$f")"
  done
  apt_opts=(-o "Dir::Etc::SourceList=$debian/etc/sources.list" -o "Dir::Etc::SourceParts=$debian/etc/sources.list.d"
            -o "Dir::State::Lists=$debian/lists" -o "Dir::Cache=$debian/cache" -o "APT::Sandbox::User=root")
  apt-get "${apt_opts[@]}" -qq update >&2
  # The release's own version first: an update's pieces may be missing from a mirror.
  codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
  for package in "${debian_packages[@]}"; do
    (cd "$debian/src" && { apt-get "${apt_opts[@]}" -qq source --download-only "$package/$codename" >&2 \
      || apt-get "${apt_opts[@]}" -qq source --download-only "$package" >&2 \
      || echo "hint-bench: no source of $package" >&2; })
  done
  for dsc in "$debian"/src/*.dsc; do
    name=$(basename "$dsc" .dsc)
    [ -d "$debian/src/$name" ] || dpkg-source -x --no-check "$dsc" "$debian/src/$name" >/dev/null
  done
  find "$debian/src" -mindepth 2 \( -name '*.c' -o -name '*.h' \) -type f -not -path '*/.pc/*' | LC_ALL=C sort > "$debian/c.list"
  find "$debian/src" -mindepth 2 -name '*.java' -type f -not -path '*/.pc/*' | LC_ALL=C sort > "$debian/java.list"
fi

percent() { awk -v a="$1" -v b="$2" 'BEGIN { if (b == 0) print "–"; else printf "%.1f %%", 100 * a / b }'; }
# The finder in hint_bench's own process gives the checker's answers, faster;
# HINT_BENCH_CHECKER=BIN runs that checker on each file instead.
checker_args=()
[ -n "${HINT_BENCH_CHECKER:-}" ] && checker_args=(--checker "$HINT_BENCH_CHECKER")
row() { # files, rules, list, mode
  mapfile -t files < "$3"
  [ "${#files[@]}" -gt 0 ] || return 0
  local args=("${checker_args[@]}" --mode "$4")
  [ "$2" = "--ignore-literals" ] && args+=(--ignore-literals)
  if [ "$4" = two ]; then
    build/bench/hint_bench "${args[@]}" "${files[@]}" | while read -r _ _ n _ both _ half _ wrong _ notes; do
      echo "| $1 | ${2:-window} | two lost | $n | $(percent "$both" "$n") both, $(percent "$half" "$n") one | $wrong files / $notes notes | – |"
    done
    return
  fi
  build/bench/hint_bench "${args[@]}" "${files[@]}" | while read -r what kind _ n _ right _ wrong _ hints _ first; do
    echo "| $1 | ${2:-window} | $what $kind | $n | $(percent "$right" "$n") | $wrong / $hints ($(percent "$wrong" "$hints")) | $(percent "$first" "$n") |"
  done
}
intact() { # files, rules, list
  mapfile -t files < "$3"
  [ "${#files[@]}" -gt 0 ] || return 0
  local args=("${checker_args[@]}" --intact)
  [ "$2" = "--ignore-literals" ] && args+=(--ignore-literals)
  build/bench/hint_bench "${args[@]}" "${files[@]}" | while read -r _ _ n _ unbalanced _ places _ explaining; do
    echo "| $1 | ${2:-window} | $n | $unbalanced | $places | $explaining |"
  done
}

sets=("C headers|$data/c.list" "JDK sources|$data/java.list" "Debian C (held out)|$debian/c.list" "Debian Java (held out)|$debian/java.list")
echo "| files | rules | kind | files | located by the note | wrong notes / notes | located by the first error |"
echo "|---|---|---|---:|---:|---:|---:|"
for rules in "" --ignore-literals; do
  for set in "${sets[@]}"; do
    for mode in lost extra two; do row "${set%%|*}" "$rules" "${set#*|}" "$mode"; done
  done
done
echo
echo "| files as they are | rules | files | not balanced | notes that name a place | notes that explain |"
echo "|---|---|---:|---:|---:|---:|"
for rules in "" --ignore-literals; do
  for set in "${sets[@]}"; do intact "${set%%|*}" "$rules" "${set#*|}"; done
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
  for set in "${sets[@]}"; do fix_row "${set%%|*}" "$rules" "${set#*|}"; done
done
