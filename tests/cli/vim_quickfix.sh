#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Vim's quickfix lands on every brace the checker names: with
# --column-unit=byte under Vim's own errorformat (%c counts bytes), and with
# the default display columns under %v and tabstop=8.
# usage: vim_quickfix.sh CHECKER     (exits 77 when there is no vim)
set -euo pipefail
checker=$1
command -v vim >/dev/null || { echo "no vim" >&2; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
# Braces after a tab, after Japanese text, and after both.
printf '\t{ int x;\n/* ボマ */ {\nint y; /* ソ */\t{\n' > a.c

# landed OUTPUT [EX COMMAND...]: the character under the cursor at each entry.
landed() {
  local output=$1
  shift
  local commands=(-c 'set encoding=utf-8' -c 'set tabstop=8')
  for c in "$@"; do commands+=(-c "$c"); done
  vim -es -u NONE -i NONE -N "${commands[@]}" -c "cfile $output" \
    -c 'let found = []' \
    -c 'for i in range(1, len(getqflist())) | execute "cc " . i | call add(found, strcharpart(getline("."), charidx(getline("."), col(".") - 1), 1)) | endfor' \
    -c 'call writefile(found, "landed")' -c 'qa!' a.c
  tr '\n' ' ' < landed
}

status=0
"$checker" -q --column-unit=byte a.c > byte.txt || true
got=$(landed byte.txt)
[ "$got" = '{ { { ' ] || { echo "byte columns under Vim's errorformat land on: $got" >&2; status=1; }

"$checker" -q a.c > display.txt || true
got=$(landed display.txt 'set errorformat^=%f:%l:%v:\ %t%*[^:]:\ %m')
[ "$got" = '{ { { ' ] || { echo "display columns under %v land on: $got" >&2; status=1; }
exit $status
