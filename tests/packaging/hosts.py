#!/usr/bin/python3
"""Stands in for the file managers: reads an installed integration file by its host's own
rules and starts the command it holds the way that host starts it, for a selection of files
in a panel folder.

    hosts.py HOST INTEGRATION_FILE PANEL_DIR FILE...
    hosts.py HOST INTEGRATION_FILE PANEL_DIR @NAMES     (full paths, NUL-separated, in NAMES)

The selected files (a folder among them) are given as full paths. Each host starts the
command as that host does (an argument vector, the shell with one command string, the
selection in environment variables too), so that the system's own limits on arguments and
environment apply as they do for the host. The command runs with
the PATH of the caller. Anything the stand-in does not know how to expand (an unknown
placeholder, a missing key) is an error, so that a wrong integration file fails here
instead of being guessed into shape; so is an entry that its host would hide for this
selection (a folder among the files hides an entry that asks for files only).
"""

import configparser
import os
import re
import shlex
import subprocess
import sys
import tempfile
import urllib.parse
import xml.etree.ElementTree as ElementTree


class HostError(Exception):
    pass


def fail(message):
    raise HostError(message)


# Key files: the Desktop Entry format (GKeyFile, KConfig) --------------------------------


def read_key_file(path, first_group):
    """Groups of a key file by the Desktop Entry rules: UTF-8, the first group named
    first_group, no key twice in a group, no group twice."""
    with open(path, "rb") as handle:
        text = handle.read().decode("utf-8")
    groups, current = {}, None
    for number, line in enumerate(text.split("\n"), 1):
        if line == "" or line.startswith("#"):
            continue
        if line.startswith("["):
            if not line.endswith("]"):
                fail(f"{path}:{number}: bad group header")
            current = line[1:-1]
            if current in groups:
                fail(f"{path}:{number}: group [{current}] twice")
            if not groups and current != first_group:
                fail(f"{path}: the first group is [{current}], not [{first_group}]")
            groups[current] = {}
            continue
        if current is None:
            fail(f"{path}:{number}: a key before the first group")
        key, equals, value = line.partition("=")
        key = key.rstrip()
        if not equals or not re.fullmatch(r"[A-Za-z0-9-]+(\[[^\]]+\])?", key):
            fail(f"{path}:{number}: not a key=value line")
        if key in groups[current]:
            fail(f"{path}:{number}: key {key} twice in [{current}]")
        groups[current][key] = value.lstrip()
    return groups


def need(group, key, path):
    if key not in group:
        fail(f"{path}: key {key} missing")
    return group[key]


def unescape_string(value):
    """A Desktop Entry string value: \\s \\n \\t \\r \\\\ escapes."""
    out, i = [], 0
    escapes = {"s": " ", "n": "\n", "t": "\t", "r": "\r", "\\": "\\"}
    while i < len(value):
        if value[i] == "\\" and i + 1 < len(value) and value[i + 1] in escapes:
            out.append(escapes[value[i + 1]])
            i += 2
        else:
            out.append(value[i])
            i += 1
    return "".join(out)


def desktop_exec_argv(exec_value, paths):
    """The argument vector of a Desktop Entry Exec key: the string unescaped, split at
    blanks outside double quotes (where \\" \\` \\$ \\\\ stand for the character), then the
    field codes expanded; %F gives one argument per file, without any shell."""
    line = unescape_string(exec_value)
    words, word, quoted, started, i = [], [], False, False, 0
    while i < len(line):
        c = line[i]
        if quoted:
            if c == "\\" and i + 1 < len(line) and line[i + 1] in '"`$\\':
                word.append(line[i + 1])
                i += 1
            elif c == '"':
                quoted = False
            else:
                word.append(c)
        elif c == '"':
            quoted, started = True, True
        elif c == " ":
            if started or word:
                words.append("".join(word))
            word, started = [], False
        elif c in "\\`$'><~|&;*?#()":
            fail(f"reserved character {c!r} outside quotes in Exec")
        else:
            word.append(c)
        i += 1
    if quoted:
        fail("unterminated quote in Exec")
    if started or word:
        words.append("".join(word))
    argv = []
    for w in words:
        if w == "%F":
            argv.extend(paths)
        elif w == "%f":
            argv.extend(paths[:1])
        elif "%" in w.replace("%%", ""):
            fail(f"field code in {w!r} not expanded by this stand-in")
        else:
            argv.append(w.replace("%%", "%"))
    return argv


# The hosts -------------------------------------------------------------------------------


def doublecmd(path, panel, paths, scratch):
    """A toolbar button pasted from the clipboard: its Params expanded by Double Commander's
    variables (%/1 keeps a folder's trailing separator; %L with U writes a UTF-8 list
    file of full names, one a line, LF line ends, no byte-order mark), then split into
    arguments like a shell command line."""
    header = "DOUBLECMD#TOOLBAR#XMLDATA"
    with open(path, encoding="utf-8") as handle:
        text = handle.read()
    if not text.startswith(header):
        fail("not a Double Commander toolbar button")
    program = ElementTree.fromstring(text[len(header):].encode("utf-8")).find("Program")
    if program is None:
        fail("no <Program> button")
    command = program.findtext("Command")
    params = program.findtext("Params") or ""
    start = program.findtext("StartPath") or panel
    out, i, trailing = [], 0, False
    while i < len(params):
        c = params[i]
        if c != "%":
            out.append(c)
            i += 1
            continue
        nxt = params[i + 1 : i + 2]
        if nxt == "/" and params[i + 2 : i + 3] in ("0", "1"):
            trailing = params[i + 2] == "1"
            i += 3
        elif nxt == "%":
            out.append("%")
            i += 2
        elif nxt in ("L", "F", "R"):
            i += 2
            modifiers = set()
            while params[i : i + 1] in ("U", "W", "Q", "s"):
                modifiers.add(params[i])
                i += 1
            if nxt != "L" or "W" in modifiers or "Q" in modifiers:
                fail("the stand-in writes full-name lists only (%L, %LU)")
            lines = []
            for p in paths:
                name = p + "/" if trailing and os.path.isdir(p) else p
                lines.append(name.encode("utf-8") + b"\n")
            fd, listfile = tempfile.mkstemp(prefix="Filelist", suffix=".lst", dir=scratch)
            with os.fdopen(fd, "wb") as handle:
                handle.write(b"".join(lines))
            out.append(listfile)
        else:
            fail(f"variable %{nxt} not expanded by this stand-in")
    return [command] + shlex.split("".join(out)), start


def krusader(path, panel, paths, scratch):
    """A user action: %aListFile(...)% becomes a file of the selected items in the
    temporary folder (folders without a trailing slash), joined by the separator with a
    line end after the last, which Krusader never removes; the command then runs through
    /bin/sh -c in the active panel's folder."""
    root = ElementTree.parse(path).getroot()
    if root.tag != "KrusaderUserActions":
        fail("not a Krusader user action file")
    command = root.find("action/command")
    if command is None or command.get("executionmode", "normal") != "normal":
        fail("no action with a normal command")
    text = command.text

    def list_file(match):
        params = [p.strip() for p in re.findall(r'"((?:[^"\\]|\\.)*)"', match.group(1))]
        if not params or params[0].lower() != "selected":
            fail("ListFile of something other than the selection")
        separator = params[1].replace("\\n", "\n").replace("\\t", "\t") if len(params) > 1 else "\n"
        omit_path = len(params) > 2 and params[2].lower() == "yes"
        escape = len(params) <= 4 or params[4].lower() == "yes"
        items = [os.path.basename(p) if omit_path else p for p in paths]
        if escape:
            items = [re.sub(r"""([\\"'`()\[\]{}!?;$&<>| \t\r\n])""", r"\\\1", p) for p in items]
        fd, listfile = tempfile.mkstemp(prefix="krusader_", suffix=".itemlist")
        with os.fdopen(fd, "w", encoding="utf-8") as handle:
            handle.write(separator.join(items) + "\n")
        return listfile

    expanded = re.sub(r"%aListFile\((.*?)\)%", list_file, text)
    if "%" in expanded:
        fail("a placeholder not expanded by this stand-in")
    return ["/bin/sh", "-c", expanded], panel


def dolphin(path, panel, paths, scratch):
    """A service menu: its action's Exec by the Desktop Entry rules, %F one argument a
    file."""
    groups = read_key_file(path, "Desktop Entry")
    entry = groups["Desktop Entry"]
    if need(entry, "Type", path) != "Service":
        fail("a service menu has Type=Service")
    actions = [a for a in need(entry, "Actions", path).split(";") if a]
    if not actions:
        fail("no action")
    mime_types = [m for m in need(entry, "MimeType", path).split(";") if m]
    if any(os.path.isdir(p) for p in paths) and not {"all/all", "inode/directory"} & set(mime_types):
        fail("Dolphin hides the entry when a folder is selected (MimeType)")
    action = groups.get(f"Desktop Action {actions[0]}")
    if action is None:
        fail(f"group of action {actions[0]} missing")
    need(action, "Name", path)
    return desktop_exec_argv(need(action, "Exec", path), paths), panel


def application(path, panel, paths, scratch):
    """The program's own desktop entry, as "Open with" starts it."""
    entry = read_key_file(path, "Desktop Entry")["Desktop Entry"]
    return desktop_exec_argv(need(entry, "Exec", path), paths), panel


def thunar_sendto(path, panel, paths, scratch):
    """An entry of Thunar's Send To menu: a desktop entry (no MimeType: shown for every
    selection) started as an application, %F one argument a file; the selection's folders
    go in a start of their own, before the one with its files."""
    entry = read_key_file(path, "Desktop Entry")["Desktop Entry"]
    if need(entry, "Type", path) != "Application":
        fail("a Send To entry has Type=Application")
    need(entry, "Name", path)
    if "MimeType" in entry:
        fail("Thunar shows a Send To entry with a MimeType only for files of those types")
    command = need(entry, "Exec", path)
    folders = [p for p in paths if os.path.isdir(p)]
    files = [p for p in paths if not os.path.isdir(p)]
    return [(desktop_exec_argv(command, group), panel) for group in (folders, files) if group]


def file_uri(p):
    return "file://" + urllib.parse.quote(os.fsencode(p), safe="/!$&'()*+,;=:@~")


def nautilus(path, panel, paths, scratch):
    """A script: run in the shown folder, the selected files as arguments, each relative
    to that folder, and as newline-separated lists of paths and addresses in Nautilus'
    environment variables."""
    if not os.access(path, os.X_OK):
        fail("a Nautilus script must be executable")
    env = dict(os.environ)
    env["NAUTILUS_SCRIPT_SELECTED_FILE_PATHS"] = "".join(p + "\n" for p in paths)
    env["NAUTILUS_SCRIPT_SELECTED_URIS"] = "".join(file_uri(p) + "\n" for p in paths)
    env["NAUTILUS_SCRIPT_CURRENT_URI"] = file_uri(panel)
    return [path] + [os.path.relpath(p, panel) for p in paths], panel, env


def quoted_command_argv(command, paths, quote):
    """A command line whose %F is replaced by the quoted paths, then split into arguments
    by the shell's quoting rules (g_shell_parse_argv)."""
    if "%F" not in command:
        fail("no %F in the command")
    if re.search(r"%[a-zA-Z]", command.replace("%F", "")):
        fail("a field code not expanded by this stand-in")
    return shlex.split(command.replace("%F", " ".join(quote(p) for p in paths)))


def thunar(path, panel, paths, scratch):
    """A custom action from uca.xml: %F becomes the paths, each quoted for the shell
    (g_shell_quote); the whole line goes to /bin/sh -c as one argument; it runs in the
    folder of the first file."""
    root = ElementTree.parse(path).getroot()
    actions = root.findall("action") if root.tag == "actions" else []
    if not actions:
        fail("no <action> in <actions>")
    # A user's file holds Thunar's own actions too: the one the user chooses is Kairon's.
    action = next((a for a in actions if a.findtext("name") == "Set dates with Kairon"), actions[0])
    for element in ("name", "unique-id", "command", "patterns"):
        if action.find(element) is None:
            fail(f"<{element}> missing")
    if any(os.path.isdir(p) for p in paths) and action.find("directories") is None:
        fail("Thunar hides the action when a folder is selected (no <directories/>)")
    command = action.findtext("command")
    quoted_command_argv(command, paths, shlex.quote)
    line = command.replace("%F", " ".join(shlex.quote(p) for p in paths))
    return ["/bin/sh", "-c", line], os.path.dirname(paths[0])


def nemo(path, panel, paths, scratch):
    """A Nemo action: %F becomes the paths with the shell's special characters escaped by
    a backslash (its default without Quote=), and the line is split into arguments."""
    entry = read_key_file(path, "Nemo Action")["Nemo Action"]
    need(entry, "Name", path)
    need(entry, "Selection", path)
    extensions = [e.lower() for e in need(entry, "Extensions", path).split(";") if e]
    if any(os.path.isdir(p) for p in paths) and not {"any", "dir"} & set(extensions):
        fail("Nemo hides the action when a folder is selected (Extensions)")
    if "Dependencies" in entry:
        fail("Nemo hides the action silently when a dependency is not on its PATH")
    command = need(entry, "Exec", path)
    if "Quote" in entry:
        fail("the stand-in knows the default quoting only")

    def escape(p):
        return re.sub(r"""([\\"'`$&()*;<>?\[\]{}|~#! \t])""", r"\\\1", p)

    return quoted_command_argv(command, paths, escape), panel


def file_manager_actions(path, panel, paths, scratch):
    """A file-manager action (PCManFM-Qt, Caja): the first profile's Exec, %F the paths
    quoted for the shell, split into arguments."""
    groups = read_key_file(path, "Desktop Entry")
    entry = groups["Desktop Entry"]
    if need(entry, "Type", path) != "Action":
        fail("a file-manager action has Type=Action")
    need(entry, "Name", path)
    profiles = [p for p in need(entry, "Profiles", path).split(";") if p]
    profile = groups.get(f"X-Action-Profile {profiles[0]}") if profiles else None
    if profile is None:
        fail("profile group missing")
    mime_types = [m for m in profile.get("MimeTypes", "*").split(";") if m]
    if any(os.path.isdir(p) for p in paths) and not {"*", "all/all", "inode/directory"} & set(mime_types):
        fail("the action is hidden when a folder is selected (MimeTypes)")
    return quoted_command_argv(need(profile, "Exec", path), paths, shlex.quote), panel


HOSTS = {
    "application": application,
    "doublecmd": doublecmd,
    "krusader": krusader,
    "dolphin": dolphin,
    "nautilus": nautilus,
    "thunar": thunar,
    "thunar-sendto": thunar_sendto,
    "nemo": nemo,
    "file-manager-actions": file_manager_actions,
}


def main():
    if len(sys.argv) < 5 or sys.argv[1] not in HOSTS:
        print(__doc__, file=sys.stderr)
        return 2
    host, path, panel, paths = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]
    if len(paths) == 1 and paths[0].startswith("@"):
        with open(paths[0][1:], "rb") as names:
            paths = [os.fsdecode(n) for n in names.read().split(b"\0") if n]
    with tempfile.TemporaryDirectory() as scratch:
        try:
            starts = HOSTS[host](path, panel, paths, scratch)
        except (HostError, ElementTree.ParseError, configparser.Error, UnicodeDecodeError) as e:
            print(f"{host}: {e}", file=sys.stderr)
            return 3
        # A host starts the command once, or (a list) once for each group of the selection.
        for argv, cwd, *env in starts if isinstance(starts, list) else [starts]:
            try:
                status = subprocess.run(argv, cwd=cwd, env=env[0] if env else None).returncode
            except OSError as e:
                # What the host meets too: the system refuses to start the command.
                print(f"{host}: the command cannot be started: {e}", file=sys.stderr)
                return 4
            if status != 0:
                return status
        return 0


if __name__ == "__main__":
    sys.exit(main())
