#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Renders dist/icons/mirutona.svg into the PNG sizes of the hicolor theme and
# into the window's own icon (resources/icon.png). Run by hand after changing
# the drawing; the PNGs are kept in the repository.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v rsvg-convert >/dev/null || { DEBIAN_FRONTEND=noninteractive apt-get install -y -qq librsvg2-bin; }
for size in 16 22 24 32 48 64 128 256; do
  mkdir -p "dist/icons/${size}x${size}"
  rsvg-convert -w "$size" -h "$size" dist/icons/mirutona.svg -o "dist/icons/${size}x${size}/mirutona.png"
done
cp dist/icons/64x64/mirutona.png resources/icon.png
