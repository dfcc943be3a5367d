#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs a command on a fresh virtual X server with a window manager (openbox),
# as a user's desktop would: for what the offscreen platform cannot show
# (popups, focus, window frames, real mouse events).
set -euo pipefail
exec xvfb-run -a -s "-screen 0 1280x1024x24" bash -c 'openbox >/dev/null 2>&1 & sleep 0.5; "$@"' with_x_server "$@"
