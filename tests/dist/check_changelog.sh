#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The release check of the changelog: every entry of ours (signed by the
# Maintainer of debian/control) has a version MAJOR.NN, two digits after the
# point, above that of the entry of ours below it. Entries that Debian's tools
# add (a buildd's rebuild 1.05+b1, an NMU, a backport) are theirs to version;
# the build takes those as well.
# usage: check_changelog.sh CHANGELOG CONTROL
set -euo pipefail
changelog=$1
control=$2
maintainer=$(sed -n 's/^Maintainer: *//p' "$control")
[ -n "$maintainer" ] || { echo "check_changelog: no Maintainer in $control" >&2; exit 1; }

status=0
fail() { echo "check_changelog: $*" >&2; status=1; }
ours=0
previous=""
while IFS=$'\t' read -r version by; do
  [ "$by" = "$maintainer" ] || continue
  ours=$((ours + 1))
  [[ $version =~ ^[0-9]+\.[0-9][0-9]$ ]] || fail "$version: our versions are MAJOR.NN (1.05, 1.06, ... 1.99, 2.00)"
  if [ -n "$previous" ] && ! dpkg --compare-versions "$version" lt "$previous"; then
    fail "$version is not below $previous, the entry above it"
  fi
  previous=$version
done < <(dpkg-parsechangelog -l "$changelog" --all --format rfc822 |
  awk '/^Version: /{v=substr($0, 10)} /^Maintainer: /{print v "\t" substr($0, 13)}')
((ours > 0)) || fail "no entry of ours (by $maintainer) in $changelog"
exit $status
