#!/usr/bin/env bash
# Builds the Debian package build/mirutona_VERSION_amd64.deb (Debian 12, as
# root, no prompts; safe to run again). Its dependencies are found by
# dpkg-shlibdeps, beside the Japanese fonts and Qt translations the window needs.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh >/dev/null
(cd build && cpack -G DEB >/dev/null)
deb=$(ls build/mirutona_*_amd64.deb)
dpkg-deb --field "$deb" Package Version Architecture Depends
echo "package: $deb"
