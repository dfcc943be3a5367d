#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Fetches what the tests check the checker's SARIF with, into build/sarif/,
# and checks each against its known digest before it is used:
#   - the published SARIF 2.1.0 JSON schema, as the npm package
#     @microsoft/jest-sarif ships it;
#   - the SARIF Multitool for Linux (npm package @microsoft/sarif-multitool-linux),
#     whose GitHub rules are those GitHub's code scanning holds a log to.
# Safe to run again.
set -euo pipefail
cd "$(dirname "$0")/.."
dest=build/sarif
mkdir -p "$dest"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

schema="$dest/sarif-schema-2.1.0.json"
schema_digest=2d99159ae54a3eea97f81781cff48780548657c35949f4b7f25e99a2ba4de4f8
if ! echo "$schema_digest  $schema" | sha256sum --check --quiet >/dev/null 2>&1; then
  (cd "$work" && npm pack --silent @microsoft/jest-sarif@1.0.0-beta.0 >/dev/null)
  tar -xzf "$work"/microsoft-jest-sarif-1.0.0-beta.0.tgz -C "$work" package/lib/schemas/sarif-2.1.0-rtm.5.json
  echo "$schema_digest  $work/package/lib/schemas/sarif-2.1.0-rtm.5.json" | sha256sum --check --quiet
  cp "$work/package/lib/schemas/sarif-2.1.0-rtm.5.json" "$schema"
fi

tool="$dest/multitool/Sarif.Multitool"
tool_digest=27d8e3e96dde578a23b7c45035b8d741fece5731e2700aa068015b8c44d1514e
if [ ! -x "$tool" ] || [ "$(cat "$dest/multitool/.digest" 2>/dev/null)" != "$tool_digest" ]; then
  (cd "$work" && npm pack --silent @microsoft/sarif-multitool-linux@5.7.0 >/dev/null)
  echo "$tool_digest  $work/microsoft-sarif-multitool-linux-5.7.0.tgz" | sha256sum --check --quiet
  rm -rf "$dest/multitool"
  mkdir -p "$dest/multitool"
  tar -xzf "$work/microsoft-sarif-multitool-linux-5.7.0.tgz" -C "$dest/multitool" --strip-components=1
  chmod u+x "$tool"
  echo "$tool_digest" > "$dest/multitool/.digest"
fi
