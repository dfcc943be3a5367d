#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# pre-commit runs the hook as this repository ships it: on a commit with a
# file whose name starts with "-", every file is still checked.
# usage: pre_commit.sh CHECKER_DIR REPOSITORY    (exits 77 without pre-commit
# or when the repository is not a git working tree)
set -euo pipefail
bin=$1
repo=$2
command -v pre-commit >/dev/null || { echo "no pre-commit" >&2; exit 77; }
git -C "$repo" rev-parse --git-dir >/dev/null 2>&1 || { echo "not a git working tree" >&2; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export PRE_COMMIT_HOME="$work/cache" PATH="$bin:$PATH" HOME="$work"
git init -q "$work/project"
cd "$work/project"
git config user.email test@example.org
git config user.name test
printf 'int main() {\n' > ./-dash.c
printf 'void f() {}\n}\n' > other.c
printf 'class A {}\n' > A.java
git add -- ./-dash.c other.c A.java
set +e
out=$(pre-commit try-repo "$repo" mirutona-check --all-files 2>&1)
status=$?
set -e
fail=0
[ "$status" -eq 1 ] || { echo "pre-commit ended with $status" >&2; fail=1; }
grep -q -- '-dash.c:1:12: error: 1行目の{が閉じられていません' <<<"$out" || { echo "-dash.c was not checked" >&2; fail=1; }
grep -q -- 'other.c:2:1: error: 2行目の}に対応する{がありません' <<<"$out" || { echo "other.c was not checked" >&2; fail=1; }
grep -q 'unknown option' <<<"$out" && { echo "an option was taken for a file" >&2; fail=1; }
[ "$fail" -eq 0 ] || printf '%s\n' "$out" >&2
exit $fail
