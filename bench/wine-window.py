#!/usr/bin/env python3
"""Times the real kairon.exe under wine as a user meets it, beside the floor of its calls.

For each file count: files on the prefix's drive C:, a list file naming them; the floor
(kairon_wine_bench.exe: the plain calls of a Start, file after file) measured in the same
run; then kairon.exe started on the list file on its own X display and driven with real keys
(xdotool): Alt+M checks Minutes (a pass), a digit typed into its Start field (a keystroke's
pass), Alt+A (Start), Ctrl+Z (its take-back). Each is timed from the key until the files
hold their dates (Start, Ctrl+Z) and the list has painted after the action (the program's
trace, KAIRON_TRACE, says when). A step that changed nothing is reported MISSED and voids
its figure; a window that never showed is reported so, with a screenshot and wine's
processes kept beside the build.

Usage: wine-window.py BUILD_FOLDER [file counts...]   (needs Xvfb, xdotool, wine)
"""
import os
import shutil
import subprocess
import sys
import time

OLD_TIME = 1053410400  # 2003-05-20 06:00 UTC: every file's last-write time to begin with
TIMEOUT = 120.0


def wine_env(prefix, display, trace):
    env = dict(os.environ)
    env.update(WINEPREFIX=prefix, WINEDEBUG="-all", DISPLAY=display,
               WINEDLLOVERRIDES="mscoree,mshtml=", TZ=env.get("TZ", "Europe/Berlin"),
               KAIRON_TRACE="Z:" + trace.replace("/", "\\"))
    return env


def make_files(folder, windows_folder, count):
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    lines = []
    for i in range(count):
        name = "IMG_%d.jpg" % (100000 + i)
        path = os.path.join(folder, name)
        open(path, "w").close()
        os.utime(path, (OLD_TIME, OLD_TIME))
        lines.append(windows_folder + "\\" + name)
    with open(os.path.join(folder, "list.txt"), "w", newline="") as out:
        out.write("\r\n".join(lines) + "\r\n")
    return [os.path.join(folder, "IMG_%d.jpg" % (100000 + i)) for i in range(count)]


def reset_times(files):
    for path in files:
        os.utime(path, (OLD_TIME, OLD_TIME))


def mtimes(files):
    return [os.stat(path).st_mtime for path in files]


class Trace:
    """The program's trace file: lines '<ms> <phase...> <ms it took> <processor ms>'."""

    def __init__(self, path):
        self.path = path
        open(path, "w").close()

    def lines(self):
        with open(self.path) as trace:
            return [line.rstrip("\n") for line in trace if line.strip()]

    def count(self):
        return len(self.lines())

    def phase(self, line):
        return line[10:].rsplit(None, 2)[0].strip()

    def wait_for(self, start, phases, deadline):
        """Waits until the lines from index `start` hold each phase in order; the index after."""
        while time.monotonic() < deadline:
            lines = self.lines()
            at, wanted = start, list(phases)
            while wanted and at < len(lines):
                if self.phase(lines[at]) == wanted[0]:
                    wanted.pop(0)
                at += 1
            if not wanted:
                return at
            time.sleep(0.01)
        return None

    def took(self, phase, start):
        for line in self.lines()[start:]:
            if self.phase(line) == phase:
                return float(line.rsplit(None, 2)[1])
        return None


def xdo(display, *args):
    subprocess.run(["xdotool", *args], env=dict(os.environ, DISPLAY=display),
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def find_window(display, deadline):
    while time.monotonic() < deadline:
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "Kairon"],
                               env=dict(os.environ, DISPLAY=display), capture_output=True,
                               text=True).stdout.split()
        if found:
            return found[0]
        time.sleep(0.05)
    return None


def key_step(display, window, keys, trace, phases, files=None, changed=None):
    """Sends the keys; seconds until the trace shows the phases (and the files changed as
    `changed` says), or None when that never came."""
    start = trace.count()
    before = mtimes(files) if files else None
    began = time.monotonic()
    xdo(display, "windowfocus", "--sync", window)
    xdo(display, "key", *keys)
    deadline = began + TIMEOUT
    end = trace.wait_for(start, phases, deadline)
    if end is None:
        return None, start
    if files:
        while time.monotonic() < deadline and not changed(before, mtimes(files)):
            time.sleep(0.01)
        if not changed(before, mtimes(files)):
            return None, start
    return time.monotonic() - began, start


def measure(build, prefix, display, count, out):
    drive = os.path.join(prefix, "drive_c")
    folder = os.path.join(drive, "kairon-bench-%d" % count)
    windows_folder = "C:\\kairon-bench-%d" % count
    files = make_files(folder, windows_folder, count)
    trace_path = os.path.join(folder, "trace.txt")
    env = wine_env(prefix, display, trace_path)
    floor_out = subprocess.run(
        ["wine", os.path.join(build, "bench", "kairon_wine_bench.exe"),
         windows_folder + "\\list.txt"], env=env, capture_output=True, text=True).stdout
    floor_ms = float(floor_out.split()[3]) if floor_out.startswith("floor") else None
    floor_moved = mtimes([files[0], files[-1]]) != [OLD_TIME, OLD_TIME]
    reset_times(files)
    trace = Trace(trace_path)
    program = subprocess.Popen(["wine", os.path.join(build, "kairon.exe"),
                                windows_folder + "\\list.txt"], env=env)
    try:
        began = time.monotonic()
        window = find_window(display, began + TIMEOUT)
        # The first paint comes straight from the window's showing, not through the loop.
        shown = trace.wait_for(0, ["first reading"], began + TIMEOUT)
        startup = time.monotonic() - began if window and shown else None
        if window is None:
            out("%7d files  MISSED: no window of kairon.exe within %.0f s (every figure void); "
                "what the display and wine showed: %s" % (
                    count, TIMEOUT, keep_evidence(build, display, count)))
            return
        missed = []
        ends = [files[0], files[-1]]
        moved = lambda before, now: all(a != b for a, b in zip(before, now))
        # Alt+M checks Minutes: a pass, untimed; then a digit: the keystroke's pass.
        key_step(display, window, ["alt+m"], trace, ["recoding pass", "list painted"])
        keystroke, at = key_step(display, window, ["7"], trace, ["recoding pass", "list painted"])
        keystroke_pass = trace.took("recoding pass", at)
        start, at = key_step(display, window, ["alt+a"], trace, ["Start's reaction", "list painted"],
                             ends, moved)
        start_inside = trace.took("Start's reaction", at)
        undo, at = key_step(display, window, ["ctrl+z"], trace, ["take-back", "list painted"],
                            ends, lambda before, now: now == [OLD_TIME, OLD_TIME])
        undo_inside = trace.took("take-back", at)
        for name, figure in (("start-up", startup), ("keystroke", keystroke), ("Start", start),
                             ("Ctrl+Z", undo)):
            if figure is None:
                missed.append(name)
        if floor_ms is None or not floor_moved:
            missed.append("floor")
        line = lambda what, s, inside, floor, target: out(
            "%7d files  wine %-10s %8s  in the program %8s  floor %8s%s" % (
                count, what, "%.0f ms" % (s * 1e3) if s is not None else "MISSED",
                "%.0f ms" % inside if inside is not None else "-",
                "%.0f ms" % floor if floor else "-",
                verdict(s, floor, target)))
        line("start-up", startup, trace.took("first reading", 0), None, None)
        line("keystroke", keystroke, keystroke_pass, None, ("<=", 0.5))
        line("Start", start, start_inside, floor_ms, ("x", 1.5))
        line("Ctrl+Z", undo, undo_inside, floor_ms, ("x", 1.5))
        if missed:
            out("%7d files  MISSED: %s changed nothing (their figures are void)" % (
                count, ", ".join(missed)))
    finally:
        program.kill()
        subprocess.run(["wineserver", "-k"], env=env)
        program.wait()
        # The trace stays beside the build for a look at the phases.
        shutil.copy(trace_path, os.path.join(build, "wine-window-trace-%d.txt" % count))
        shutil.rmtree(folder, ignore_errors=True)


def keep_evidence(build, display, count):
    """Keeps a screenshot of the display and wine's processes beside the build; their names."""
    shot = os.path.join(build, "wine-window-missed-%d.png" % count)
    processes = os.path.join(build, "wine-window-missed-%d.txt" % count)
    try:
        xwd = subprocess.run(["xwd", "-root", "-silent", "-display", display],
                             capture_output=True)
        subprocess.run(["convert", "xwd:-", shot], input=xwd.stdout, stderr=subprocess.DEVNULL)
    except OSError as error:  # no xwd or no ImageMagick here
        shot = "no screenshot (%s)" % error
    with open(processes, "w") as listing:
        listing.write(subprocess.run(["ps", "-eo", "pid,etimes,args"], capture_output=True,
                                     text=True).stdout)
    return "%s, %s" % (shot, processes)


def verdict(seconds, floor_ms, target):
    if seconds is None or target is None:
        return ""
    kind, value = target
    if kind == "<=":
        return "  target <= %.0f ms  %s" % (value * 1e3, "ok" if seconds <= value else "MISSED")
    if not floor_ms:
        return ""
    ratio = seconds * 1e3 / floor_ms
    return "  %.2fx the floor, target <= %.1fx  %s" % (ratio, value,
                                                        "ok" if ratio <= value else "MISSED")


def main():
    build = os.path.abspath(sys.argv[1])
    counts = [int(c) for c in sys.argv[2:]] or [1000, 10000]
    prefix = os.environ.get("KAIRON_WINEPREFIX", os.path.join(build, "wineprefix"))
    # A display of its own, on a number Xvfb finds free.
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", "1", "-screen", "0", "1280x1024x24"],
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    try:
        display = ":" + xvfb.stdout.readline().strip()
        for count in counts:
            measure(build, prefix, display, count, lambda text: print(text, flush=True))
    finally:
        xvfb.kill()
        xvfb.wait()


if __name__ == "__main__":
    main()
