#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Real clients of the language server, headless: Neovim's built-in client or
# Emacs' eglot opens each fixture, waits for the diagnostics and applies the
# note's quick fix when there is one. Their diagnostics (line, byte column,
# kind, text) must be the checker's JSON for the same file. Exit 77 when the
# client is not installed.
# usage: lsp_clients.sh nvim|eglot CHECKER FIXTURE...
set -euo pipefail
client=$1 checker=$(realpath "$2")
shift 2
here=$(cd "$(dirname "$0")" && pwd)

case $client in
nvim)
  command -v nvim >/dev/null || { echo "SKIP: nvim is not installed"; exit 77; }
  nvim --headless -u NONE -i NONE -n -c 'lua io.stdout:write(vim.lsp and vim.lsp.start_client and "yes" or "no")' -c 'qall!' 2>/dev/null \
    | grep -q yes || { echo "SKIP: this nvim has no vim.lsp client"; exit 77; } ;;
eglot)
  command -v emacs >/dev/null || { echo "SKIP: emacs is not installed"; exit 77; }
  emacs --batch -q --eval '(require (quote eglot))' >/dev/null 2>&1 \
    || { echo "SKIP: eglot cannot be loaded"; exit 77; } ;;
*) echo "unknown client $client" >&2; exit 2 ;;
esac

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
for fixture in "$@"; do
  name=$(basename "$fixture")
  cp "$fixture" "$work/$name"
  out=$work/$name.$client
  case $client in
  nvim)
    MIRUTONA_CHECK=$checker MIRUTONA_FILE=$work/$name MIRUTONA_OUT=$out \
      timeout 60 nvim --headless -u NONE -i NONE -n -c "luafile $here/nvim_client.lua" </dev/null >/dev/null 2>"$work/err" || {
      echo "$name: nvim failed"; cat "$work/err" "$out" 2>/dev/null; failed=1; continue; } ;;
  eglot)
    MIRUTONA_CHECK=$checker MIRUTONA_FILE=$work/$name MIRUTONA_OUT=$out \
      timeout 60 emacs --batch -q -l "$here/eglot_client.el" </dev/null >"$work/err" 2>&1 || {
      echo "$name: emacs failed"; cat "$work/err" "$out" 2>/dev/null; failed=1; continue; } ;;
  esac
  # What the checker says of the same file, in the same shape.
  "$checker" --format=json --column-unit=byte "$fixture" >"$work/json" || true
  python3 -c '
import json, sys
for f in json.load(sys.stdin)["files"]:
    for p in sorted(f["problems"], key=lambda p: (p["line"], p["column"])):
        print("%d:%d:%s:%s" % (p["line"], p["column"], p["kind"], p["text"]))' <"$work/json" >"$work/expected"
  # The diagnostics before any fix are the lines up to the first that is not one;
  # those at one place come in no set order, so both lists are sorted.
  awk '/^[0-9]+:[0-9]+:/ { print; next } { exit }' "$out" | sort -t: -k1,1n -k2,2n -k3,3 >"$work/got"
  sort -t: -k1,1n -k2,2n -k3,3 -o "$work/expected" "$work/expected"
  if ! diff -u "$work/expected" "$work/got"; then
    echo "$name: $client's diagnostics differ from the checker's"; failed=1
  fi
  # The brace typed where the note says balances the text in the client too.
  if grep -q '^typed: ' "$out" && ! grep -qx 'balanced' "$out"; then
    echo "$name: the brace typed at the note did not balance the text in $client"; failed=1
  fi
  # A fix, once applied, leaves the text balanced, and the checker agrees.
  if grep -q '^fix: ' "$out"; then
    if ! grep -qx 'balanced' "$out"; then echo "$name: the fix did not balance the text"; cat "$out"; failed=1; fi
    sed -n 's/^| //p' "$out" >"$work/fixed.c"
    "$checker" -q "$work/fixed.c" || { echo "$name: the checker does not find the fixed text balanced"; failed=1; }
  fi
  echo "== $name ($client)"; cat "$out"
done
exit $failed
