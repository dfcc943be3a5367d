#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs the window on a virtual X server with a window manager and its own
# session bus (where the accessibility bus starts on demand), and reads it
# over AT-SPI. Usage: run.sh MIRUTONA
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf 'class A { void f() {\n        int x;\n}\n' > "$work/a.java"
export QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 XDG_RUNTIME_DIR="$work"
# The script starts the window itself, once its listeners are registered.
"$here/../x11/with_x_server.sh" dbus-run-session -- \
  /usr/bin/python3 "$here/atspi_tree.py" "$1" "$work/a.java" "$work/window.log"
