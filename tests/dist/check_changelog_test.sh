#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# check_changelog.sh over changelogs of our entries and Debian's: what a
# release must refuse, and what Debian's tools add that it must let be.
# usage: check_changelog_test.sh CHECK_CHANGELOG CONTROL
set -euo pipefail
check=$1
control=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
status=0
ours=$(sed -n 's/^Maintainer: *//p' "$control")
theirs="amd64 Build Daemon (x86-01) <buildd_amd64-x86-01@buildd.debian.org>"

# case WANT VERSION:BY ... (newest first; BY is ours or theirs)
case_() {
  local want=$1 entry version by got
  shift
  : >"$scratch/changelog"
  for entry in "$@"; do
    version=${entry%%:*}
    by=${entry#*:}
    [ "$by" = ours ] && by=$ours || by=$theirs
    printf 'mirutona (%s) unstable; urgency=medium\n\n  * A change.\n\n -- %s  Sun, 13 Dec 2026 12:00:00 +0000\n\n' \
      "$version" "$by" >>"$scratch/changelog"
  done
  if "$check" "$scratch/changelog" "$control" 2>/dev/null; then got=pass; else got=fail; fi
  [ "$got" = "$want" ] || { echo "check_changelog_test: $* should $want, did $got" >&2; status=1; }
}

case_ pass 1.06:ours 1.05:ours
case_ pass 1.05+b1:theirs 1.05:ours
case_ pass 1.05~bpo12+1:theirs 1.05+nmu1:theirs 1.05:ours
case_ fail 1.06-1:ours 1.05:ours
case_ fail 1.6:ours
case_ fail 1.10:ours 1.10:ours
case_ fail 1.05:ours 1.06:ours
case_ fail 1.05+b1:theirs
exit $status
