#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Debian packages twice, from copies at two different paths, and
# checks them without installing anything on this machine: byte-identical
# builds, lintian and hardening-check clean, dependencies that apt can meet
# (simulated), a checker package without Qt, and both programs run from a
# throwaway root the packages are unpacked into.
set -euo pipefail
cd "$(dirname "$0")/.."
status=0
fail() { echo "package-check: $*" >&2; status=1; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

scripts/package.sh build/package >/dev/null
scripts/package.sh "$scratch/another/path/package" >/dev/null
for deb in build/package/*.deb; do
  cmp -s "$deb" "$scratch/another/path/package/${deb##*/}" || fail "${deb##*/} differs between two builds"
done

debs=(build/package/mirutona_*_amd64.deb build/package/mirutona-check_*_amd64.deb)
lintian -EviIL +pedantic --fail-on error,warning --tag-display-limit 0 "${debs[@]}" build/package/mirutona_*.dsc \
  >"$scratch/lintian" 2>&1 || fail "lintian: $(grep -v -e 'root privileges' -e '^N:' "$scratch/lintian")"

root="$scratch/root"
for deb in "${debs[@]}"; do dpkg-deb -x "$deb" "$root"; done
# All but control-flow integrity, which no program linked on Debian 12 can
# show: its C library's start files carry no IBT/SHSTK property.
report=$(hardening-check "$root/usr/bin/mirutona" "$root/usr/bin/mirutona-check" || true)
if grep -v 'Control flow integrity' <<<"$report" | grep -q ': no'; then fail "hardening-check: $report"; fi

depends=$(dpkg-deb --field build/package/mirutona-check_*_amd64.deb Depends)
grep -qi 'qt\|font' <<<"$depends" && fail "mirutona-check depends on $depends"
for deb in "${debs[@]}"; do
  apt-get install --simulate -qq "./$deb" >/dev/null 2>"$scratch/apt.err" || fail "apt cannot install ${deb##*/}: $(cat "$scratch/apt.err")"
done

version=$(dpkg-parsechangelog -l debian/changelog -S Version)
[ "$("$root/usr/bin/mirutona-check" --version)" = "mirutona-check $version" ] || fail "mirutona-check --version"
[ "$(env -u DISPLAY "$root/usr/bin/mirutona" --version)" = "mirutona $version" ] || fail "mirutona --version"
printf 'int main() {\n    return 0;\n}\n' > "$scratch/ok.c"
"$root/usr/bin/mirutona-check" -q "$scratch/ok.c" || fail "mirutona-check on a balanced file"
for page in mirutona mirutona-check; do
  zcat "$root/usr/share/man/man1/$page.1.gz" | grep -q "mirutona $version" || fail "manual page $page: version"
done
# The window starts and stays up until it is stopped.
set +e
xvfb-run -a timeout 5 "$root/usr/bin/mirutona" "$scratch/ok.c" >/dev/null 2>&1
started=$?
set -e
[ "$started" -eq 124 ] || fail "the unpacked window ended with $started"

((status == 0)) && echo "package-check: built twice alike, lintian and hardening clean, ran from a throwaway root: $(cd build/package && echo ./*.deb)"
exit $status
