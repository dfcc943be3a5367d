# SPDX-License-Identifier: MIT
"""The window as a screen reader sees it over AT-SPI: names, roles, texts and
carets of its controls, and the choice window as a dialog. A listener for
every kind of event a screen reader follows is registered before the window
starts and reads what each event names, as a screen reader would, over the
whole flow: load, check, jump from a report line, correct a line, save.
Drives the window with real input (xdotool).
Usage: atspi_tree.py MIRUTONA FILE LOG"""
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

failures = []


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what)
    if not ok:
        failures.append(what)


# What a screen reader registers for (Orca's list, and whole classes besides).
EVENT_TYPES = [
    "object:text-changed", "object:text-caret-moved", "object:text-selection-changed",
    "object:text-attributes-changed", "object:children-changed", "object:state-changed",
    "object:property-change", "object:active-descendant-changed", "object:visible-data-changed",
    "object:value-changed", "object:selection-changed", "object:bounds-changed",
    "object:attributes-changed", "object:model-changed", "object:row-inserted", "object:row-deleted",
    "object:row-reordered", "object:column-inserted", "object:column-deleted", "object:column-reordered",
    "object:link-selected", "object:announcement", "object:", "focus:", "window:", "document:",
    "mouse:button",
]
heard = {}
changes = []  # (source's name, kind, where, text) of each text change


def on_event(event):
    # As a screen reader does: who sent it, what it is, and its text near the caret.
    kind = ":".join(str(event.type).split(":")[:2])
    heard[kind] = heard.get(kind, 0) + 1
    try:
        source = event.source
        if kind == "object:text-changed":
            changes.append((source.name, str(event.type).split(":")[2], event.detail1, event.any_data))
        source.name, source.getRoleName(), source.getState()
        text = source.queryText()
        caret = text.caretOffset
        text.getTextAtOffset(max(0, caret), pyatspi.TEXT_BOUNDARY_LINE_START)
        text.getText(0, min(text.characterCount, 4096))
    except Exception:
        pass


def pump(seconds=0.0):
    """Lets the listener hear what has come, for at least `seconds`."""
    context = GLib.MainContext.default()
    end = time.time() + seconds
    while True:
        while context.pending():
            context.iteration(False)
        if time.time() >= end:
            return
        time.sleep(0.05)


def alive():
    if window.poll() is not None:
        raise SystemExit("FAIL the window ended (status %s):\n%s" % (window.returncode, open(sys.argv[3]).read()))


def wait_for(find, what, seconds=10):
    end = time.time() + seconds
    while time.time() < end:
        alive()
        found = find()
        if found:
            return found
        pump(0.2)
    raise SystemExit("FAIL no " + what)


def focused(acc):
    """Whether acc has the focus, asking for it again if not: a request made
    while the window manager is busy can be dropped."""
    if acc.getState().contains(pyatspi.STATE_FOCUSED):
        return True
    acc.queryComponent().grabFocus()
    return False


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


pyatspi.Registry.registerEventListener(on_event, *EVENT_TYPES)
pump(1.0)
window = subprocess.Popen([sys.argv[1], sys.argv[2]], stdout=open(sys.argv[3], "w"), stderr=subprocess.STDOUT)
app = wait_for(lambda: app_named("mirutona"), "application on the bus", seconds=30)
grid = wait_for(lambda: find(app, "table", "ソース"), "table named ソース")
check(True, "grid is a table named ソース")
for role, name in [("text", "修正中の行の番号"), ("text", "ソース修正"), ("text", "チェック結果"), ("label", "読込行数: 3")]:
    check(find(app, role, name) is not None, "%s named %s" % (role, name))

text3 = find(app, "text", "チェック結果")
xdotool("key", "F5")
report = wait_for(lambda: text_of(text3), "report text after F5")
pump(0.5)
check(("チェック結果", "insert", 0, report) in changes, "the report told as inserted whole")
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

# A report line leads to its line: Enter on the report box's first line, then
# Enter in the table opens that line; corrected, saved, and checked again.
wait_for(lambda: focused(text3), "report box focused")
xdotool("key", "Return")
pump(0.3)
xdotool("key", "shift+Tab", "shift+Tab")  # past the line box, back to the table
wait_for(lambda: grid.getState().contains(pyatspi.STATE_FOCUSED), "table focused")
xdotool("key", "Return")
first = report.splitlines()[0]
r = first[: len(first) - len(first.lstrip("0123456789"))]
wait_for(lambda: text_of(find(app, "text", "修正中の行の番号")) == r, "line %s opened from the report" % r)
check(text_of(text4) == open(sys.argv[2]).read().splitlines()[int(r) - 1], "line box holds line %s" % r)
xdotool("key", "End")
xdotool("type", " }")
wait_for(lambda: text_of(text4).endswith(" }"), "typed text in the line box")
pump(0.5)
typed = [c for c in changes if c[0] == "ソース修正" and c[1] == "insert"][-2:]
n = len(text_of(text4))
check(typed == [("ソース修正", "insert", n - 2, " "), ("ソース修正", "insert", n - 1, "}")], "typing told where and what: %r" % typed)
xdotool("key", "Return")
wait_for(lambda: text_of(text4) == "", "correction taken with Enter")
xdotool("key", "ctrl+s")
saved = wait_for(lambda: find(app, "label", "保存できました", showing_only=True), "message that the file was saved")
xdotool("key", "Return")
wait_for(lambda: find(app, "label", "保存できました", showing_only=True) is None, "message closed")
check(open(sys.argv[2]).read().splitlines()[int(r) - 1].endswith(" }"), "the corrected line saved")
xdotool("key", "F5")
wait_for(lambda: "合ってます" in text_of(text3), "the second report: the braces balance")
pump(1.0)
alive()
for kind in ["object:text-changed", "object:text-caret-moved", "object:state-changed", "focus:"]:
    check(heard.get(kind, 0) > 0, "heard %s (%d)" % (kind, heard.get(kind, 0)))
window.terminate()
window.wait(10)

if failures:
    sys.exit("%d failed" % len(failures))
print("all passed")
