# SPDX-License-Identifier: MIT
"""The window as a screen reader sees it over AT-SPI: names, roles, texts and
carets of its controls, and the choice window as a dialog. Drives the window
with real input (xdotool). Usage: atspi_tree.py APP_NAME"""
import subprocess
import sys
import time

import pyatspi

failures = []


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what)
    if not ok:
        failures.append(what)


def wait_for(find, what, seconds=10):
    end = time.time() + seconds
    while time.time() < end:
        found = find()
        if found:
            return found
        time.sleep(0.2)
    raise SystemExit("FAIL no " + what)


def app_named(name):
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        a = desktop.getChildAtIndex(i)
        if a is not None and a.name == name:
            return a
    return None


def descendants(node, depth=0):
    if node is None or depth > 12:
        return
    yield node
    for i in range(node.childCount):
        yield from descendants(node.getChildAtIndex(i), depth + 1)


def find(root, role, name=None, showing_only=False):
    for n in descendants(root):
        try:
            if n.getRoleName() != role or (name is not None and n.name != name):
                continue
            if showing_only and not n.getState().contains(pyatspi.STATE_SHOWING):
                continue
            return n
        except Exception:
            continue
    return None


def text_of(node):
    t = node.queryText()
    return t.getText(0, t.characterCount)


def xdotool(*args):
    subprocess.run(["xdotool", *args], check=True)


def double_click(node):
    x, y, w, h = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    xdotool("mousemove", str(x + w // 2), str(y + h // 2), "click", "--repeat", "2", "--delay", "80", "1")


app = wait_for(lambda: app_named(sys.argv[1]), "application on the bus", seconds=30)
grid = wait_for(lambda: find(app, "table", "ソース"), "table named ソース")
check(True, "grid is a table named ソース")
for role, name in [("text", "修正中の行の番号"), ("text", "ソース修正"), ("text", "チェック結果"), ("label", "読込行数: 3")]:
    check(find(app, role, name) is not None, "%s named %s" % (role, name))

text3 = find(app, "text", "チェック結果")
xdotool("key", "F5")
report = wait_for(lambda: text_of(text3), "report text after F5")
check("行目" in report, "report box reads the report: %r" % report.splitlines()[0])

# The source of line 2, double-clicked: the line box holds it, the line number box its number.
cell = wait_for(lambda: find(grid, "table cell", "        int x;"), "source cell of line 2")
double_click(cell)
text4 = find(app, "text", "ソース修正")
wait_for(lambda: text_of(text4) == "        int x;", "line 2 in ソース修正")
number = text_of(find(app, "text", "修正中の行の番号"))
check(number == "2", "line number box reads 2: %r" % number)
xdotool("key", "End")
time.sleep(0.3)
check(text4.queryText().caretOffset == len("        int x;"), "caret at the end after End")
xdotool("key", "Escape")
wait_for(lambda: text_of(text4) == "", "edit abandoned with Escape")

# Line 1's braces: the choice window, a dialog with a named combo box.
summary = wait_for(lambda: find(grid, "table cell", "{0 {3 "), "summary cell of line 1")
double_click(summary)
dialog = wait_for(lambda: find(app, "dialog", showing_only=True), "choice window as a dialog")
combo = find(dialog, "combo box")
check(combo is not None and combo.name != "", "combo box named %r" % (combo.name if combo else None))
time.sleep(0.5)  # the list opens with the window


def escape_closes():
    xdotool("key", "Escape")  # the list first, then the window
    time.sleep(0.3)
    return find(app, "dialog", showing_only=True) is None


wait_for(escape_closes, "choice window closed by Escape", seconds=5)

if failures:
    sys.exit("%d failed" % len(failures))
print("all passed")
