#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Debian packages twice, from copies at two different paths, and
# checks them without installing anything on this machine: byte-identical
# builds that compile only what they ship, lintian and hardening-check clean,
# each package's metainfo valid and naming its own programs, dependencies
# that apt can meet (simulated), a checker package without Qt, and both
# programs run from a throwaway root the packages are unpacked into. The
# second copy is then built again as a buildd rebuilds a release (binNMU,
# version 1.05+b1), and that build's programs show that version.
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
# Nothing but the two programs is linked (no tests, no developers' tools).
linked=$(find build/package/mirutona-*/obj-* -name CMakeFiles -prune -o -type f -perm -u+x -print |
  while read -r f; do if [ "$(head -c 4 "$f")" = $'\x7fELF' ]; then echo "${f##*/}"; fi; done | sort | tr '\n' ' ' || true)
[ "$linked" = "mirutona mirutona-check " ] || fail "the package build linked: $linked"

debs=(build/package/mirutona_*_amd64.deb build/package/mirutona-check_*_amd64.deb)
lintian -EviIL +pedantic --fail-on error,warning --tag-display-limit 0 "${debs[@]}" build/package/mirutona_*.dsc \
  >"$scratch/lintian" 2>&1 || fail "lintian: $(grep -v -e 'root privileges' -e '^N:' "$scratch/lintian")"

# Each package's metainfo is valid and names exactly the programs the package ships.
for deb in "${debs[@]}"; do
  name=$(dpkg-deb --field "$deb" Package)
  dpkg-deb -x "$deb" "$scratch/$name"
  named=""
  for metainfo in "$scratch/$name"/usr/share/metainfo/*.xml; do
    [ -f "$metainfo" ] || continue
    appstreamcli validate --no-net "$metainfo" >"$scratch/appstream" 2>&1 ||
      fail "metainfo of $name: $(cat "$scratch/appstream")"
    named+=$(sed -n 's|.*<binary>\(.*\)</binary>.*|\1\n|p' "$metainfo")$'\n'
  done
  named=$(grep . <<<"$named" | sort | tr '\n' ' ' || true)
  shipped=$(cd "$scratch/$name/usr/bin" && ls | sort | tr '\n' ' ')
  [ "$named" = "$shipped" ] || fail "the metainfo of $name names ($named), the package ships ($shipped)"
done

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

# A buildd's rebuild: a binary-only entry on top of the changelog, built with
# -B as buildds do, in the second copy (cleaned first by dpkg-buildpackage).
tree=$(echo "$scratch"/another/path/package/mirutona-*/)
rebuilt=$(dirname "$tree")/rebuild
stamp=$(dpkg-parsechangelog -l debian/changelog -S Timestamp)
{
  printf 'mirutona (%s+b1) unstable; urgency=low, binary-only=yes\n\n' "$version"
  printf '  * Binary-only non-maintainer upload for amd64; no source changes.\n\n'
  printf ' -- amd64 Build Daemon (x86-01) <buildd_amd64-x86-01@buildd.debian.org>  %s\n\n' \
    "$(LC_ALL=C date -u -R -d "@$((stamp + 86400))")"
  cat debian/changelog
} >"$tree/debian/changelog"
if (cd "$tree" && dpkg-buildpackage -us -uc -B >"$scratch/rebuild.log" 2>&1); then
  mkdir -p "$rebuilt"
  for deb in "${debs[@]}"; do
    name=$(dpkg-deb --field "$deb" Package)
    rebuilt_deb=$(dirname "$tree")/${name}_$version+b1_amd64.deb
    [ -f "$rebuilt_deb" ] || { fail "the rebuild made no ${rebuilt_deb##*/}"; continue; }
    dpkg-deb -x "$rebuilt_deb" "$rebuilt"
    # The release it builds is the same: the metainfo does not change.
    for metainfo in "$scratch/$name"/usr/share/metainfo/*.xml; do
      cmp -s "$metainfo" "$rebuilt/usr/share/metainfo/${metainfo##*/}" || fail "the rebuild changed ${metainfo##*/}"
    done
  done
  [ "$("$rebuilt/usr/bin/mirutona-check" --version)" = "mirutona-check $version+b1" ] || fail "rebuilt mirutona-check --version"
  [ "$(env -u DISPLAY "$rebuilt/usr/bin/mirutona" --version)" = "mirutona $version+b1" ] || fail "rebuilt mirutona --version"
  for page in mirutona mirutona-check; do
    zcat "$rebuilt/usr/share/man/man1/$page.1.gz" | grep -q "mirutona $version+b1" || fail "rebuilt manual page $page: version"
  done
  lintian -EviIL +pedantic --fail-on error,warning --tag-display-limit 0 "$(dirname "$tree")"/*+b1_amd64.deb \
    >"$scratch/lintian" 2>&1 || fail "lintian of the rebuild: $(grep -v -e 'root privileges' -e '^N:' "$scratch/lintian")"
else
  fail "the rebuild $version+b1: $(tail -n 20 "$scratch/rebuild.log")"
fi

((status == 0)) && echo "package-check: built twice alike, lintian and hardening clean, ran from a throwaway root, rebuilt as $version+b1: $(cd build/package && echo ./*.deb)"
exit $status
