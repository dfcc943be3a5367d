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
    (["--stdin-name", "A.java", "-"], b"class A {\n    @Override\n    }\n    void m() {\n        a();\n    }\n}\n",
     [("unmatched-closing-brace", "error", 7, 1), ("extra-brace", "note", 3, 5)]),
    (["--stdin-name", "a.c", "-"], b"int f(int x)\n{\n#if A\n    if (x) {\n#else\n    if (!x) {\n#endif\n        x++;\n    }\n}\n",
     [("unclosed-brace", "error", 2, 1), ("conditional-braces", "note", 3, 1)]),
    (["--stdin-name", "a.c", "-"], b"void f()\n{\n    puts(\"{\");\n}\n",
     [("unclosed-brace", "error", 2, 1), ("brace-in-literal", "note", 3, 11)]),
    ([os.path.join(fixtures, "balanced.c"), os.path.join(fixtures, "missing.c")], b"", []),
    ([os.path.join(fixtures, "fullwidth_sjis.c")], b"",
     [("unclosed-brace", "error", 4, 16), ("fullwidth-space", "warning", 7, 1), ("fullwidth-brace", "warning", 7, 16),
      ("fullwidth-space", "warning", 8, 1), ("fullwidth-brace", "warning", 8, 5), ("lost-brace", "note", 8, 5)]),
    ([many], b"", 25000),  # as many as GitHub takes in a run; a notification says how many more
]
# Each note's fix, applied as a SARIF consumer applies it, gives back the file
# the brace was lost from (tests/fixtures/fix: NAME.broken.EXT and NAME.fixed.EXT).
fix_dir = os.path.join(fixtures, "fix")
fix_cases = sorted(n for n in os.listdir(fix_dir) if ".broken." in n)
for name in fix_cases:
    path = os.path.join(fix_dir, name)
    cases.append(([path], b"", None))


def decoded(data):
    try:
        return data.decode("utf-8")
    except UnicodeDecodeError:
        return data.decode("cp932")


def apply_fix(text, fix):
    import re
    change = fix["artifactChanges"][0]["replacements"][0]
    region = change["deletedRegion"]
    lines = re.split(r"(?<=\r\n)|(?<=\n)|(?<=\r)(?!\n)", text)
    def offset(line, column):
        return sum(len(l) for l in lines[:line - 1]) + column - 1
    start = offset(region["startLine"], region["startColumn"])
    end = offset(region["endLine"], region["endColumn"])
    return text[:start] + change.get("insertedContent", {}).get("text", "") + text[end:]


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
    if expected is None:
        # A fixture that lost a brace (or got one too many): its note's fix gives the original back.
        with open(args[0], "rb") as f:
            broken = decoded(f.read())
        with open(args[0].replace(".broken.", ".fixed."), "rb") as f:
            fixed = decoded(f.read())
        notes = [r for r in run0["results"] if r["ruleId"] in ("lost-brace", "extra-brace")]
        if len(notes) != 1 or "fixes" not in notes[0]:
            errors.append(f"no note with a fix: {run0['results']}")
        elif apply_fix(broken, notes[0]["fixes"][0]) != fixed:
            errors.append(f"the fix gives {apply_fix(broken, notes[0]['fixes'][0])!r}")
    elif isinstance(expected, int):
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
