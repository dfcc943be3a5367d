#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Checks mirutona-check's SARIF against the published SARIF 2.1.0 schema and,
where the SARIF Multitool has been fetched, against its GitHub rules.

usage: validate_sarif.py CHECKER SCHEMA MULTITOOL FIXTURES
Exits 77 (skipped) when the schema has not been fetched (scripts/sarif-tools.sh).
"""
import json
import os
import subprocess
import sys
import tempfile

import jsonschema

checker, schema_path, multitool, fixtures = sys.argv[1:5]
if not os.path.exists(schema_path):
    print(f"no schema at {schema_path}: run scripts/sarif-tools.sh", file=sys.stderr)
    sys.exit(77)
with open(schema_path, encoding="utf-8") as f:
    validator = jsonschema.Draft4Validator(json.load(f))

work = tempfile.mkdtemp()
many = os.path.join(work, "many.c")
with open(many, "w", encoding="ascii") as f:
    f.write("{\n" * 30000)

cases = [
    # (arguments, standard input, expected (ruleId, level, line, column) of every result, or their count)
    ([os.path.join(fixtures, "stop.c")], b"", [("unmatched-closing-brace", "error", 3, 1)]),
    (["--stdin-name", "src/./a b.c", "-"], "\t{ /* \u202e } */\n".encode(),
     [("unclosed-brace", "error", 1, 2), ("bidi-control-character", "warning", 1, 7), ("lost-brace", "note", 1, 3)]),
    ([os.path.join(fixtures, "balanced.c"), os.path.join(fixtures, "missing.c")], b"", []),
    ([os.path.join(fixtures, "fullwidth_sjis.c")], b"",
     [("unclosed-brace", "error", 4, 16), ("fullwidth-space", "warning", 7, 1), ("fullwidth-brace", "warning", 7, 16),
      ("fullwidth-space", "warning", 8, 1), ("fullwidth-brace", "warning", 8, 5), ("lost-brace", "note", 10, 1)]),
    ([many], b"", 25000),  # as many as GitHub takes in a run; a notification says how many more
]
failed = False
for args, stdin, expected in cases:
    run = subprocess.run([checker, "--format=sarif", *args], input=stdin, capture_output=True, check=False)
    doc = json.loads(run.stdout)
    errors = [e.message for e in validator.iter_errors(doc)]
    run0 = doc["runs"][0]
    results = [(r["ruleId"], r["level"], r["locations"][0]["physicalLocation"]["region"]["startLine"],
                r["locations"][0]["physicalLocation"]["region"]["startColumn"]) for r in run0["results"]]
    uris = {r["locations"][0]["physicalLocation"]["artifactLocation"]["uri"] for r in run0["results"]}
    if any("./" in u.replace("../", "") or "/.." in u for u in uris):
        errors.append(f"URIs not normal: {uris}")
    if isinstance(expected, int):
        notes = [n["message"]["text"] for n in run0["invocations"][0]["toolExecutionNotifications"]]
        if len(results) != expected or not any("5000件" in n for n in notes):
            errors.append(f"{len(results)} results, notifications {notes}")
    elif results != expected:
        errors.append(f"results {results}, expected {expected}")
    if errors:
        failed = True
        print(f"{args}: {errors}", file=sys.stderr)
        continue
    # GitHub code scanning's rules, as the SARIF Multitool checks them; its
    # findings are read from the log it writes, not from its console.
    if os.path.exists(multitool):
        log = os.path.join(work, "sarif.json")
        with open(log, "w", encoding="utf-8") as f:
            json.dump(doc, f)
        found = os.path.join(work, "found.sarif")
        subprocess.run([multitool, "validate", log, "--rule-kind", "Gh", "--output", found, "--log", "ForceOverwrite"],
                       capture_output=True, check=False,
                       env={**os.environ, "DOTNET_SYSTEM_GLOBALIZATION_INVARIANT": "1"})
        with open(found, encoding="utf-8") as f:
            findings = [(r["ruleId"], r.get("message", {}).get("arguments")) for r in json.load(f)["runs"][0]["results"]
                        if r.get("level", "warning") in ("error", "warning")]
        if findings:
            failed = True
            print(f"{args}: GitHub rules: {findings}", file=sys.stderr)
sys.exit(1 if failed else 0)
