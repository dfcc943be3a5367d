#!/usr/bin/env bash
# Installs what is missing, builds, and checks the bundled samples.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh >/dev/null
build/cli/mirutona-check samples/*.c samples/*.java || true
