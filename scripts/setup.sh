#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what is missing (Debian 12, as root, no prompts) and builds into build/.
# Safe to run again: installed packages are skipped and the build is incremental.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  g++ cmake ninja-build pkg-config
  qt6-base-dev fonts-noto-cjk fonts-ipafont-gothic
  libgtest-dev libgmock-dev libbenchmark-dev
  clang-14 libclang-rt-14-dev
  python3-jsonschema vim pre-commit
  nlohmann-json3-dev neovim emacs-nox elpa-eglot
  desktop-file-utils appstream groff-base dpkg-dev qt6-translations-l10n
  debhelper lintian devscripts
  xvfb xauth openbox xdotool
  dbus-daemon at-spi2-core python3-pyatspi
  ibus ibus-anthy python3-gi
  ripgrep
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release "$@"
cmake --build build
