#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Debian source package and both binary packages (mirutona-check,
# mirutona) as dpkg-buildpackage does from a clean clone: from a copy of the
# files git knows (changes not yet committed included) in OUT (build/package
# unless given). Debian 12, as root, no prompts; safe to run again.
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-build/package}")
version=$(dpkg-parsechangelog -l debian/changelog -S Version)
tree="$out/mirutona-$version"
rm -rf "$out"
mkdir -p "$tree"
git ls-files -z --cached --others --exclude-standard |
  while IFS= read -r -d '' f; do [ -e "$f" ] || [ -L "$f" ] && printf '%s\0' "$f"; done |
  tar --null -T - -cf - | tar -xf - -C "$tree"
(cd "$tree" && dpkg-buildpackage -us -uc >"$out/build.log" 2>&1) || { tail -n 40 "$out/build.log" >&2; exit 1; }
for deb in "$out"/*.deb; do dpkg-deb --field "$deb" Package Version Architecture Depends; echo; done
echo "package: $(cd "$out" && ls ./*.dsc ./*.deb | tr '\n' ' ')"
