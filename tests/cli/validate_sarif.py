#!/usr/bin/python3
"""Checks mirutona-check's SARIF against the published SARIF 2.1.0 schema.

usage: validate_sarif.py CHECKER SCHEMA FIXTURES
Exits 77 (skipped) when the schema has not been fetched (scripts/sarif-schema.sh).
"""
import json
import os
import subprocess
import sys

import jsonschema

checker, schema_path, fixtures = sys.argv[1:4]
if not os.path.exists(schema_path):
    print(f"no schema at {schema_path}: run scripts/sarif-schema.sh", file=sys.stderr)
    sys.exit(77)
with open(schema_path, encoding="utf-8") as f:
    validator = jsonschema.Draft4Validator(json.load(f))

cases = [
    # (arguments, standard input, expected (ruleId, level, line, column) of every result)
    ([os.path.join(fixtures, "stop.c")], b"",
     [("unmatched-closing-brace", "error", 3, 1), ("unclosed-brace", "error", 3, 1)]),
    (["--stdin-name", "src/a b.c", "-"], "\t{ /* \u202e } */\n".encode(),
     [("unclosed-brace", "error", 1, 2), ("bidi-control-character", "warning", 1, 7)]),
    ([os.path.join(fixtures, "balanced.c"), os.path.join(fixtures, "missing.c")], b"", []),
]
failed = False
for args, stdin, expected in cases:
    run = subprocess.run([checker, "--format=sarif", *args], input=stdin, capture_output=True, check=False)
    doc = json.loads(run.stdout)
    errors = [e.message for e in validator.iter_errors(doc)]
    results = [(r["ruleId"], r["level"], r["locations"][0]["physicalLocation"]["region"]["startLine"],
                r["locations"][0]["physicalLocation"]["region"]["startColumn"]) for r in doc["runs"][0]["results"]]
    if errors or results != expected:
        failed = True
        print(f"{args}: schema errors {errors}; results {results}, expected {expected}", file=sys.stderr)
sys.exit(1 if failed else 0)
