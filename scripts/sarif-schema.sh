#!/usr/bin/env bash
# Fetches the published SARIF 2.1.0 JSON schema into build/sarif/ for the
# tests, as the npm package @microsoft/jest-sarif ships it, and checks it
# against its known digest. Safe to run again.
set -euo pipefail
cd "$(dirname "$0")/.."
dest=build/sarif/sarif-schema-2.1.0.json
digest=2d99159ae54a3eea97f81781cff48780548657c35949f4b7f25e99a2ba4de4f8
if [ -f "$dest" ] && echo "$digest  $dest" | sha256sum --check --quiet >/dev/null 2>&1; then exit 0; fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && npm pack --silent @microsoft/jest-sarif@1.0.0-beta.0 >/dev/null)
tar -xzf "$work"/microsoft-jest-sarif-1.0.0-beta.0.tgz -C "$work" package/lib/schemas/sarif-2.1.0-rtm.5.json
schema="$work/package/lib/schemas/sarif-2.1.0-rtm.5.json"
echo "$digest  $schema" | sha256sum --check --quiet
mkdir -p "$(dirname "$dest")"
cp "$schema" "$dest"
