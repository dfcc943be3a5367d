#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Renders docs/screenshot.png: the window after loading samples/unbalanced.c and checking it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh >/dev/null
build/tools/mirutona-screenshot samples/unbalanced.c docs/screenshot.png
echo "wrote docs/screenshot.png"
