#!/usr/bin/python3
"""Drives the real file managers and reads the real Kairon window through the
accessibility tree (AT-SPI), for scripts/test-hosts.sh.

    realhosts.py wait-app NAME SECONDS          an application named NAME is on the bus
    realhosts.py focus APP ROLE SECONDS         focus the first showing ROLE of APP
    realhosts.py click APP ITEM... SECONDS      click the showing menu item (or button) ITEM
                                                of APP, found by its name or description
                                                (an icon button's tooltip); several ITEMs
                                                are clicked in turn (each waited for)
    realhosts.py keys ITEM...                   walk an open popup menu from the keyboard
                                                (Down) to ITEM, following the focus events;
                                                Right opens a submenu, Return the last ITEM
                                                (Qt keeps its popup menus out of the tree)
    realhosts.py absent APP ANCHOR ITEM SECONDS  the open menu of APP shows ANCHOR (so it is
                                                open) and no ITEM
    realhosts.py absent-keys ITEM               walk the open popup menu from the keyboard
                                                (Down, until it comes round) and find no ITEM
    realhosts.py shows APP TEXT SECONDS         an element of APP shows a text holding TEXT
    realhosts.py rows SECONDS                   the Filename column of the Kairon window,
                                                one a line
    realhosts.py row-count SECONDS [FILE]       the number of rows of the Kairon window; with
                                                FILE, SECONDS count from FILE's last change
                                                (a host that writes it while it works)
    realhosts.py close-kairon                   presses Kairon's Close button
    realhosts.py last-button WINDOW Y           the x of the middle of the rightmost button
                                                on the row Y of the X window (a toolbar that
                                                its program draws itself), from a picture

Each command ends non-zero with a message when what it waits for does not come.
"""

import os
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

KAIRON = "Kairon Addon 1.1.2"


def walk(node, depth=0, limit=30):
    if node is None or depth > limit:
        return
    yield node
    try:
        count = node.childCount
    except Exception:
        return
    for i in range(min(count, 2000)):
        try:
            child = node.getChildAtIndex(i)
        except Exception:
            continue
        yield from walk(child, depth + 1, limit)


def applications(name=None):
    desktop = pyatspi.Registry.getDesktop(0)
    found = []
    for i in range(desktop.childCount):
        try:
            app = desktop.getChildAtIndex(i)
            if app is not None and (name is None or app.name == name):
                found.append(app)
        except Exception:
            pass
    return found


def showing(node):
    try:
        return node.getState().contains(pyatspi.STATE_SHOWING)
    except Exception:
        return False


def until(seconds, find, what):
    """The first non-None result of find(), polled until seconds have passed."""
    end = time.monotonic() + seconds
    while True:
        result = find()
        if result is not None:
            return result
        if time.monotonic() > end:
            sys.exit(f"realhosts: {what} did not come within {seconds:.0f} s")
        time.sleep(0.5)


def until_quiet(seconds, find, what, watched):
    """As until(), with the time counted from the last change of the file watched."""
    def mark():
        try:
            info = os.stat(watched)
            return (info.st_size, info.st_mtime_ns)
        except OSError:
            return None

    last, end = mark(), time.monotonic() + seconds
    while True:
        result = find()
        if result is not None:
            return result
        now = mark()
        if now != last:
            last, end = now, time.monotonic() + seconds
        if time.monotonic() > end:
            sys.exit(f"realhosts: {what} did not come within {seconds:.0f} s of the last change to {watched}")
        time.sleep(0.5)


def find_showing(app_name, roles, name):
    """The showing entry; GTK 4 marks the entries of an open popover menu visible only."""
    visible = None
    for app in applications(app_name):
        for node in walk(app):
            try:
                if node.getRoleName() in roles and name in (node.name, node.description):
                    if showing(node):
                        return node
                    if visible is None and node.getState().contains(pyatspi.STATE_VISIBLE):
                        visible = node
            except Exception:
                pass
    return visible


def click(app_name, items, seconds):
    roles = ("menu item", "menu", "push button", "toggle button", "check menu item")
    for item in items:
        node = until(seconds, lambda: find_showing(app_name, roles, item), f'the entry "{item}" of {app_name}')
        action = node.queryAction()
        names = [action.getName(i) for i in range(action.nActions)]
        index = names.index("click") if "click" in names else 0
        try:
            action.doAction(index)
        except GLib.GError:
            pass  # an entry that opens a modal dialog answers only once the dialog closes
        time.sleep(1)


def focus(app_name, role, seconds):
    def find():
        for app in applications(app_name):
            for node in walk(app):
                try:
                    if node.getRoleName() == role and showing(node):
                        return node
                except Exception:
                    pass
        return None

    node = until(seconds, find, f"a {role} of {app_name}")
    node.queryComponent().grabFocus()


def keys(items):
    focused = []

    def on_focus(event):
        try:
            if event.detail1 == 1:
                focused.append(event.source.name)
        except Exception:
            pass

    pyatspi.Registry.registerEventListener(on_focus, "object:state-changed:focused")
    context = GLib.MainContext.default()

    def pump(seconds):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            while context.pending():
                context.iteration(False)
            time.sleep(0.05)

    def press(key):
        subprocess.run(["xdotool", "key", "--clearmodifiers", key], check=True)
        pump(0.6)

    pump(0.5)
    for number, item in enumerate(items):
        steps = 0
        while not focused or focused[-1] != item:
            if steps == 60:
                sys.exit(f'realhosts: no menu entry "{item}" (last one focused: {focused[-1] if focused else "none"})')
            press("Down")
            steps += 1
        press("Right" if number + 1 < len(items) else "Return")
        # A submenu opened from the keyboard focuses its first entry.
        pump(0.5)


def absent(app_name, anchor, item, seconds):
    roles = ("menu item", "menu", "push button", "toggle button", "check menu item")
    until(seconds, lambda: find_showing(app_name, roles, anchor), f'the entry "{anchor}" of {app_name}')
    # The menu is open: give a late entry the time to come, then look.
    time.sleep(2)
    if find_showing(app_name, roles, item) is not None:
        sys.exit(f'realhosts: the entry "{item}" of {app_name} is still there')


def absent_keys(item):
    """Walks the whole open popup menu from the keyboard: every entry it focuses, until one
    comes round again or 60 steps were taken."""
    focused = []

    def on_focus(event):
        try:
            if event.detail1 == 1:
                focused.append(event.source.name)
        except Exception:
            pass

    pyatspi.Registry.registerEventListener(on_focus, "object:state-changed:focused")
    context = GLib.MainContext.default()

    def pump(seconds):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            while context.pending():
                context.iteration(False)
            time.sleep(0.05)

    pump(0.5)
    for _ in range(60):
        subprocess.run(["xdotool", "key", "--clearmodifiers", "Down"], check=True)
        pump(0.4)
        if len(focused) > 2 and focused[-1] in focused[:-1]:
            break
    subprocess.run(["xdotool", "key", "--clearmodifiers", "Escape"], check=True)
    if len(set(focused)) < 3:
        sys.exit(f"realhosts: the menu did not open (entries focused: {focused})")
    if item in focused:
        sys.exit(f'realhosts: the entry "{item}" is still in the menu')


def shows(app_name, text):
    for app in applications(app_name):
        for node in walk(app):
            try:
                if text in (node.name or "") or text in (node.description or ""):
                    return node
                if node.getRoleName() == "label" and text in node.queryText().getText(0, -1):
                    return node
            except Exception:
                pass
    return None


def kairon_message():
    """The text of a message box that Kairon shows (an error before its window opens)."""
    for app in applications(KAIRON):
        for node in walk(app):
            try:
                if node.getRoleName() in ("alert", "dialog"):
                    texts = [n.name for n in walk(node) if n.getRoleName() == "label" and n.name]
                    return " ".join(texts) or node.name
            except Exception:
                pass
    return None


def preview_table():
    for app in applications(KAIRON):
        for node in walk(app, limit=12):
            try:
                if node.getRoleName() in ("tree", "table", "tree table"):
                    return node
            except Exception:
                continue
    return None


def row_count():
    message = kairon_message()
    if message:
        sys.exit(f'realhosts: Kairon shows the message "{message}"')
    table = preview_table()
    if table is None:
        return None
    try:
        count = table.queryTable().nRows
    except Exception:
        return None
    return count or None


def preview_rows():
    """The Filename cells of Kairon's preview, or None while it is not there yet; ends the
    driver when Kairon shows a message box instead."""
    message = kairon_message()
    if message:
        sys.exit(f'realhosts: Kairon shows the message "{message}"')
    for app in applications(KAIRON):
        for node in walk(app):
            try:
                if node.getRoleName() not in ("tree", "table", "tree table"):
                    continue
                children = [node.getChildAtIndex(i) for i in range(node.childCount)]
            except Exception:
                continue
            headers = [c.name for c in children if c.getRoleName() == "table column header"]
            if "Filename" not in headers:
                continue
            cells = [c.name for c in children if c.getRoleName() == "table cell"]
            column = headers.index("Filename")
            return cells[column :: len(headers)]
    return None


def last_button(window, y):
    """Looks at the window's picture (xwd, 24 or 32 bits a pixel): the toolbar's background
    is the colour at the right end of row y; the rightmost run of other colours is the last
    button's icon."""
    picture = subprocess.run(["xwd", "-silent", "-id", window], capture_output=True, check=True).stdout
    header = [int.from_bytes(picture[i : i + 4], "big") for i in range(0, 100, 4)]
    size, width, height, bits, line = header[0], header[4], header[5], header[11], header[12]
    start = size + header[19] * 12 + y * line
    step = bits // 8
    row = [picture[start + x * step : start + x * step + 3] for x in range(width)]
    background = row[width - 3]
    right = max((x for x in range(width * 3 // 4) if row[x] != background), default=None)
    if right is None:
        sys.exit("realhosts: no button on that row")
    left = right
    while left > 0 and any(row[x] != background for x in range(max(0, left - 4), left)):
        left -= 1
    print((left + right) // 2)


def main():
    command, args = sys.argv[1], sys.argv[2:]
    if command == "wait-app":
        until(float(args[1]), lambda: (applications(args[0]) or [None])[0], f"the application {args[0]}")
    elif command == "focus":
        focus(args[0], args[1], float(args[2]))
    elif command == "click":
        click(args[0], args[1:-1], float(args[-1]))
    elif command == "keys":
        keys(args)
    elif command == "rows":
        rows = until(float(args[0]), preview_rows, "the Kairon window")
        # The rows are filled once the window shows; a second look after a pause gives
        # the whole preview.
        time.sleep(1)
        rows = preview_rows() or rows
        for row in rows:
            print(row)
    elif command == "row-count":
        # A large selection fills its rows while the window shows: read until they stay.
        if len(args) > 1:
            count = until_quiet(float(args[0]), row_count, "the Kairon window", args[1])
        else:
            count = until(float(args[0]), row_count, "the Kairon window")
        while True:
            time.sleep(2)
            again = row_count() or count
            if again == count:
                break
            count = again
        print(count)
    elif command == "shows":
        until(float(args[2]), lambda: shows(args[0], args[1]), f'the text "{args[1]}" in {args[0]}')
    elif command == "absent":
        absent(args[0], args[1], args[2], float(args[3]))
    elif command == "absent-keys":
        absent_keys(args[0])
    elif command == "last-button":
        last_button(args[0], int(args[1]))
    elif command == "close-kairon":
        click(KAIRON, ["Close"], 10)
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
