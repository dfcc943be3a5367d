#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs a command on a fresh virtual X server with a window manager, its own
# session bus and an ibus daemon with the anthy engine, as a Japanese desktop
# has them; Qt reaches ibus through its own ibus support (QT_IM_MODULE=ibus).
# Where ibus or anthy is not installed, or the daemon does not start, the
# command runs all the same with MIRUTONA_NO_IBUS saying why, and its tests
# skip with that reason.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'ibus exit >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
export XDG_RUNTIME_DIR="$work" XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" HOME="$work"
export QT_IM_MODULE=ibus
# Settings in files of this run, where the engine's process reads them too.
export GSETTINGS_BACKEND=keyfile
# Listing the tests needs no input method.
for arg; do [ "$arg" = --gtest_list_tests ] && exec "$here/../x11/with_x_server.sh" "$@"; done
inner='
start_ibus() {
  command -v ibus-daemon >/dev/null || { echo "ibus-daemon is not installed"; return; }
  [ -e /usr/share/ibus/component/anthy.xml ] || { echo "the anthy engine (ibus-anthy) is not installed"; return; }
  # Anthy starts in Latin as installed; as a Japanese user has it, in hiragana.
  gsettings set org.freedesktop.ibus.engine.anthy.common input-mode 0 2>/dev/null \
    || { echo "the anthy engine'"'"'s settings cannot be set"; return; }
  # The engine is a Python program of the system'"'"'s own Python.
  PATH=/usr/bin:/bin:$PATH ibus-daemon --daemonize --replace --panel=disable --emoji-extension=disable --config=disable \
    </dev/null >/dev/null 2>&1 || { echo "ibus-daemon does not start"; return; }
  for _ in $(seq 50); do ibus address >/dev/null 2>&1 && break; sleep 0.1; done
  for _ in $(seq 50); do ibus engine anthy >/dev/null 2>&1 && break; sleep 0.2; done
  [ "$(ibus engine 2>/dev/null)" = anthy ] || { echo "ibus does not take the anthy engine"; return; }
}
reason=$(start_ibus)
if [ -n "$reason" ]; then
  export MIRUTONA_NO_IBUS="$reason"
else
  # Where the daemon wrote its address: a program that looks for it in a
  # configuration folder of its own (as tests in test mode do) finds it too.
  export IBUS_ADDRESS="$(ibus address)"
  for f in "$XDG_CONFIG_HOME"/ibus/bus/*; do [ -f "$f" ] && export IBUS_ADDRESS_FILE="$f"; done
fi
status=0
"$@" >"$XDG_RUNTIME_DIR/out" 2>&1 || status=$?
ibus exit >/dev/null 2>&1 || true
exit $status'
# The daemons the session bus starts keep the output they were given, and may
# outlive the bus for a while: they get none of the caller's, and what the
# command wrote is passed on once it is done.
status=0
"$here/../x11/with_x_server.sh" dbus-run-session -- bash -c "$inner" with_ibus "$@" </dev/null >/dev/null 2>&1 || status=$?
cat "$work/out" 2>/dev/null || true
exit $status
