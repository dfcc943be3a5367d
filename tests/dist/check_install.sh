#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the build into a temporary DESTDIR under a prefix of its own and
# checks what a desktop needs: both programs, the desktop entry, the icons,
# the AppStream metainfo and the manual pages, each validated by its own tool.
# usage: check_install.sh BUILD_DIR VERSION
set -euo pipefail
build=$1
version=$2
dest=$(mktemp -d)
trap 'rm -rf "$dest"' EXIT
DESTDIR="$dest" cmake --install "$build" --prefix /opt/mirutona >/dev/null
root="$dest/opt/mirutona"
status=0
fail() { echo "check_install: $*" >&2; status=1; }

expected=(bin/mirutona bin/mirutona-check share/applications/mirutona.desktop
  share/metainfo/example.mirutona.Mirutona.metainfo.xml share/metainfo/example.mirutona.MirutonaCheck.metainfo.xml
  share/icons/hicolor/scalable/apps/mirutona.svg
  share/man/man1/mirutona.1.gz share/man/man1/mirutona-check.1.gz)
for size in 16 22 24 32 48 64 128 256; do expected+=("share/icons/hicolor/${size}x${size}/apps/mirutona.png"); done
for f in "${expected[@]}"; do [ -f "$root/$f" ] || fail "not installed: $f"; done

desktop-file-validate "$root/share/applications/mirutona.desktop" || fail "desktop entry"
for metainfo in "$root"/share/metainfo/*.xml; do
  appstreamcli validate --no-net "$metainfo" >/dev/null || fail "metainfo ${metainfo##*/}"
  for binary in $(sed -n 's|.*<binary>\(.*\)</binary>.*|\1|p' "$metainfo"); do
    [ -x "$root/bin/$binary" ] || fail "${metainfo##*/} names $binary, which is not installed"
  done
done
for page in mirutona mirutona-check; do
  warnings=$(zcat "$root/share/man/man1/$page.1.gz" | LC_ALL=C.UTF-8 groff -k -man -Tutf8 -ww -z 2>&1 || true)
  [ -z "$warnings" ] || fail "manual page $page: $warnings"
  # A line that ends in a full stop ends a sentence for groff, which then
  # puts two spaces after it: ".B ." before "are left out" needs its "\&".
  # Each paragraph on one line, so that only such spaces are doubled.
  sentences=$(zcat "$root/share/man/man1/$page.1.gz" | LC_ALL=C.UTF-8 groff -k -man -Tutf8 -rLL=5000n -P-cbou 2>/dev/null |
    grep -E '[.?!][])"'"'"']*  +[a-z]' || true)
  [ -z "$sentences" ] || fail "manual page $page: a sentence ends too early: $sentences"
  zcat "$root/share/man/man1/$page.1.gz" | grep -q "mirutona $version" || fail "manual page $page: version"
done
[ "$("$root/bin/mirutona-check" --version)" = "mirutona-check $version" ] || fail "mirutona-check --version"
[ "$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$root/bin/mirutona" --version)" = "mirutona $version" ] \
  || fail "mirutona --version without a display"
exit $status
