#!/usr/bin/python3
"""Reads the running window as a screen reader does, through AT-SPI: finds the address box by
its name, types a sample feed's file: address into it, presses OK by its name and compares the
list's cells with the rows pelmora-feed prints for the same file; then the next sample.

Runs inside an X server and a private session bus (atspi-window-test.sh starts both).
Usage: atspi_window_test.py PELMORA PELMORA_FEED SAMPLE...
"""
import os
import pathlib
import subprocess
import sys
import time

TIMEOUT = 60.0
ADDRESS_NAME = "URL adresa RRS kanálu"
BUTTON_NAME = "OK"
LIST_NAME = "Položky kanálu"


def fail(message):
    print("FAIL: " + message, flush=True)
    sys.exit(1)


def wait_for(what, condition, timeout=TIMEOUT):
    """condition's first true value, polled until it comes or timeout seconds have gone."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            fail("timed out waiting for " + what)
        time.sleep(0.05)


def unescaped(cell):
    """A cell of pelmora-feed's output with its escapes undone."""
    out = bytearray()
    i = 0
    while i < len(cell):
        if cell[i] != ord("\\") or i + 1 >= len(cell):
            out.append(cell[i])
            i += 1
            continue
        code = chr(cell[i + 1])
        if code == "x":
            out.append(int(cell[i + 2:i + 4], 16))
            i += 4
            continue
        out += {"t": b"\t", "n": b"\n", "r": b"\r"}.get(code, code.encode())
        i += 2
    return out.decode("utf-8")


def tool_rows(feed_tool, sample):
    """The rows pelmora-feed prints for sample, each a list of four cells."""
    out = subprocess.run([feed_tool, "--", sample], check=True, capture_output=True).stdout
    return [[unescaped(c) for c in line.split(b"\t")] for line in out.rstrip(b"\n").split(b"\n")]


def a11y_bus_up():
    """Whether the accessibility bus has announced itself on the session bus."""
    from gi.repository import Gio, GLib
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    reply = bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus",
                          "org.freedesktop.DBus", "NameHasOwner",
                          GLib.Variant("(s)", ("org.a11y.Bus",)), None,
                          Gio.DBusCallFlags.NONE, -1, None)
    return reply.unpack()[0]


def main():
    program, feed_tool = sys.argv[1:3]
    samples = sys.argv[3:]
    import gi
    gi.require_version("Atspi", "2.0")
    from gi.repository import Atspi, GLib
    import pyatspi

    wait_for("the accessibility bus", a11y_bus_up)
    env = dict(os.environ, QT_ACCESSIBILITY="1", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
               QT_QPA_PLATFORM="xcb")
    window = subprocess.Popen([program], env=env)
    try:
        def application():
            if window.poll() is not None:
                fail("pelmora ended with %d before it was seen" % window.returncode)
            desktop = pyatspi.Registry.getDesktop(0)
            for index in range(desktop.childCount):
                app = desktop.getChildAtIndex(index)
                if app is not None and app.get_process_id() == window.pid:
                    return app
            return None

        app = wait_for("pelmora on the accessibility bus", application)
        # Every look goes to the program: its rows change while the test watches.
        app.set_cache_mask(Atspi.Cache.NONE)

        def find(role, name):
            def found():
                Atspi.Accessible.clear_cache(app)
                return pyatspi.findDescendant(
                    app, lambda a: a.getRole() == role and a.name == name)
            return wait_for("the %s named %r" % (pyatspi.Role(role), name), found)

        # The address box's text field carries its name; the box itself is labelled by the
        # label before it (a combo box's own name is its text there).
        field = find(pyatspi.ROLE_TEXT, ADDRESS_NAME)
        button = find(pyatspi.ROLE_PUSH_BUTTON, BUTTON_NAME)
        tree = find(pyatspi.ROLE_TREE, LIST_NAME)
        for control in (field, button, tree):
            if not control.description:
                fail("%r has no description" % control.name)
        box = field.parent
        if box is None or box.getRole() != pyatspi.ROLE_COMBO_BOX:
            fail("the text field named %r is in no combo box" % ADDRESS_NAME)
        labels = [relation.getTarget(i).name for relation in box.getRelationSet()
                  if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY
                  for i in range(relation.getNTargets())]
        if ADDRESS_NAME + ":" not in labels:
            fail("the address box is labelled by %r, not by its label" % labels)

        actions = button.queryAction()
        names = [actions.getName(i) for i in range(actions.nActions)]
        if "Press" not in names:
            fail("OK offers no press action, only %r" % names)
        table = tree.queryTable()

        def cells():
            """The list's cells by row; None when the rows change while they are read."""
            Atspi.Accessible.clear_cache(tree)
            rows = []
            try:
                for row in range(table.nRows):
                    cells_of_row = []
                    for column in range(table.nColumns):
                        cell = table.getAccessibleAt(row, column)
                        if cell is None:
                            return None
                        cells_of_row.append(cell.name)
                    rows.append(cells_of_row)
            except GLib.Error:
                return None
            return rows

        # At first the list holds the author's row; then each sample's rows replace the last.
        shown = wait_for("the list's first rows", cells)
        for sample in samples:
            expected = tool_rows(feed_tool, sample)
            if expected == shown:
                fail("%s lists as the rows already shown; the test would see no change" % sample)
            address = pathlib.Path(sample).resolve().as_uri()
            field.queryEditableText().setTextContents(address)
            wait_for("the typed address in the box",
                     lambda: field.queryText().getText(0, -1) == address)
            actions.doAction(names.index("Press"))

            # The listing ends by selecting the last row: OK's handler is done then.
            def listed():
                shown[:] = cells() or []
                return shown == expected and table.isRowSelected(len(shown) - 1)

            deadline = time.monotonic() + TIMEOUT
            while not listed():
                if time.monotonic() > deadline:
                    fail("%s: the list's cells read through AT-SPI differ from pelmora-feed's "
                         "rows:\nshown:    %r\nexpected: %r" % (sample, shown, expected))
                time.sleep(0.05)
            print("PASS: %d rows of %s read through AT-SPI" % (len(shown), sample), flush=True)
    finally:
        window.terminate()
        window.wait(timeout=TIMEOUT)


if __name__ == "__main__":
    main()
