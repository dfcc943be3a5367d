#!/usr/bin/env bash
# Builds the Debian package, installs it on this machine with apt-get (which
# must find every dependency), runs both installed programs (the window under
# Xvfb) and removes the package again.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/package.sh
deb=$(ls "$PWD"/build/mirutona_*_amd64.deb)
export DEBIAN_FRONTEND=noninteractive
apt-get install -y -qq "$deb" >/dev/null
trap 'apt-get remove -y -qq mirutona >/dev/null' EXIT
version=$(dpkg-deb --field "$deb" Version)
[ "$(/usr/bin/mirutona-check --version)" = "mirutona-check $version" ]
[ "$(env -u DISPLAY /usr/bin/mirutona --version)" = "mirutona $version" ]
echo 'int main() { return 0; }' > /tmp/mirutona-package-check.c
/usr/bin/mirutona-check /tmp/mirutona-package-check.c
# The window starts and stays up until it is stopped.
set +e
xvfb-run -a timeout 5 /usr/bin/mirutona /tmp/mirutona-package-check.c
status=$?
set -e
rm -f /tmp/mirutona-package-check.c
[ "$status" -eq 124 ] || { echo "package-check: the installed window ended with $status" >&2; exit 1; }
if command -v man >/dev/null; then man -w mirutona mirutona-check >/dev/null; fi
echo "package-check: installed, ran and removed $deb"
