#!/usr/bin/env bash
# The end-to-end scenarios, run by e2e.sh inside an X server of their own. The outcome is
# read where the user would find it: the files' times. There is no window manager, so the
# script gives the window the focus, as a desktop does when it opens and when a box closes.
set -uo pipefail
program=$1
work=$2
touch "$work/display-up"
export TZ=Europe/Berlin LC_ALL=C.UTF-8 QT_QPA_PLATFORM=xcb
readonly title="Kairon Addon 1.1.2"
failures=0
step=0

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# A screenshot of the screen, or of one window (a box is drawn black on the root's).
shot() {
  [ -n "${KAIRON_E2E_SHOTS:-}" ] && command -v xwd >/dev/null && command -v convert >/dev/null ||
    return 0
  mkdir -p "$KAIRON_E2E_SHOTS"
  step=$((step + 1))
  local source=(-root)
  [ -n "${2:-}" ] && source=(-id "$2")
  xwd "${source[@]}" -silent | convert xwd:- "$KAIRON_E2E_SHOTS/$(printf %02d "$step")-$1.png"
}

# Visible windows with the program's title: the main window and any open message box.
windows() { xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | wc -l; }

# Polls a condition (a command) until it holds, for up to 20 s: the waits are for what the
# program shows, never for a fixed time.
until_true() {
  for _ in $(seq 200); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

windows_are() { [ "$(windows)" -eq "$1" ]; }

wait_windows() {
  until_true windows_are "$1" && return 0
  fail "expected $1 window(s) titled \"$title\", found $(windows)"
  return 1
}

has_focus() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ]; }

# Gives the main window the focus, as a desktop does, and waits until it has it.
focus_main() {
  until_true eval 'xdotool windowfocus --sync "$main" 2>/dev/null; has_focus "$main"' ||
    fail "the window does not take the focus"
}

# Keys go through the X server's queue in order, so the program reads them in the order
# sent; what they did is waited for where it shows (times, windows, focus).
keys() { xdotool key --delay 120 "$@"; }

typed() { xdotool type --delay 120 "$1"; }

# The open message box: the window with the program's title that is not the main window.
box_window() { xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | grep -vx "$main" | head -1; }

# Waits for a message box, checks that it has the focus, and closes it with Enter; given
# "last", waits until no box is left and gives the window the focus back.
dismiss_box() {
  wait_windows 2 || return
  local box
  box=$(box_window)
  until_true has_focus "$box" || fail "the box for $1 does not have the focus"
  shot "$1" "$box"
  keys Return
  box_closed() { [ "$(box_window)" != "$box" ]; }
  until_true box_closed || fail "Enter did not close the box for $1"
  if [ "${2:-}" = last ]; then
    wait_windows 1 && focus_main
  fi
}

start_program() {
  "$program" "$work/list.txt" 2>>"$work/program.log" &
  pid=$!
  main=$(xdotool search --sync --onlyvisible --name "^$title\$" | head -1)
  focus_main
}

ended() { ! kill -0 "$pid" 2>/dev/null; }

expect_exit() {
  if ! until_true ended; then
    fail "$1 did not end the program"
    kill "$pid"
  fi
  wait "$pid" || fail "the program ended with code $?"
}

mtime() { date -r "$work/$1" "+%Y-%m-%d %H:%M:%S"; }

times() { echo "$(mtime A.jpg)|$(mtime B.jpg)|$(mtime C.jpg)"; }

# The last-write times of A, B and C, given time to arrive on a busy machine.
expect_times() {
  local what=$1 want="$2|$3|$4"
  times_are() { [ "$(times)" = "$want" ]; }
  until_true times_are && return 0
  fail "$what: the files are $(times), not $want"
}

for name in A B C; do echo "$name" >"$work/$name.jpg"; done
touch -d "2019-05-03 10:15:42" "$work/A.jpg"
touch -d "2019-05-07 18:02:10" "$work/B.jpg"
touch -d "2019-05-20 07:45:00" "$work/C.jpg"
chmod a-w "$work/A.jpg"
printf '%s\n' "$work/A.jpg" "$work/B.jpg" "$work/C.jpg" >"$work/list.txt"

echo "== a Start whose first file fails, with a year out of range in the focused field"
start_program
shot started
keys alt+d                  # Days: its Start field gets the focus with its text selected
typed 2
keys alt+y                  # Years, likewise
typed 1975
keys alt+q alt+z alt+5 super+q # no control has these access keys: nothing is typed
shot typed
keys alt+a                  # Start, with the focus left in the Years field
dismiss_box "write-pass"
dismiss_box "refresh" last
expect_times "the files get the texts the column showed" \
  "2019-05-03 10:15:42" "1976-05-03 18:02:10" "1977-05-04 07:45:00"

echo "== the field is as it was when the boxes closed: caret at the end, nothing selected"
keys BackSpace
typed 6
chmod u+w "$work/A.jpg"
keys alt+a
expect_times "after 1976 is typed" \
  "1976-05-02 10:15:42" "1977-05-03 18:02:10" "1978-05-04 07:45:00"
[ "$(windows)" -eq 1 ] || fail "a box is open after a Start that failed nowhere"

echo "== leaving the field clamps it; Enter presses a focused Start, keypad Enter a focused Close"
touch -d "2000-01-01 00:00:00" "$work/A.jpg"
# Years increment (1976 is clamped to 1980 and a pass runs from A's new time), Days start,
# Days increment, Start.
keys Tab Tab Tab Tab
keys Return
expect_times "Enter on Start" \
  "1980-01-02 00:00:00" "1981-05-03 18:02:10" "1982-05-04 07:45:00"
keys Tab KP_Enter
expect_exit "keypad Enter on Close"

echo "== Alt+A with Start disabled, and Alt+R, Alt+U, in a field"
start_program
keys Tab Tab space          # from the list to Creation, to Last Write: unchecked
keys alt+d
typed 9
keys alt+a alt+r alt+u super+a
shot disabled-start
keys Tab Tab Tab Tab Tab space # Days increment, Close, the list, Creation, Last Write
keys a                      # a check box takes the plain access letter: Start
expect_times "after Start" \
  "1980-01-09 00:00:00" "1981-05-10 18:02:10" "1982-05-11 07:45:00"
keys alt+e
expect_exit "Alt+E"

echo "== a session that asks Qt for Wayland alone, where it has none: the window opens on X11"
QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY=kairon-e2e-none "$program" "$work/list.txt" 2>>"$work/program.log" &
pid=$!
if wait_windows 1; then
  main=$(xdotool search --onlyvisible --name "^$title\$" | head -1)
  focus_main
  keys alt+e
  expect_exit "Alt+E"
else
  kill "$pid" 2>/dev/null
fi

echo "== dates from the names, shifted an hour back; a file without one is left and said once"
echo photo >"$work/IMG_20190704_123456.jpg"
touch -d "2001-02-03 04:05:06" "$work/IMG_20190704_123456.jpg" "$work/D.jpg"
printf '%s\n' "$work/IMG_20190704_123456.jpg" "$work/D.jpg" >"$work/list.txt"
start_program
keys alt+f Down Down Down Down # Dates from: the last item, Date in the name
keys alt+t
keys minus                  # xdotool would read a leading "-" as one of its options
typed "1:00:00"
shot sources
keys alt+a
dismiss_box "files left without a date" last
named_times() { echo "$(mtime IMG_20190704_123456.jpg)|$(mtime D.jpg)"; }
named_times_are() { [ "$(named_times)" = "2019-07-04 11:34:56|2001-02-03 04:05:06" ]; }
until_true named_times_are || fail "dates from the names: the files are $(named_times)"
keys alt+e
expect_exit "Alt+E"

if [ "$failures" -gt 0 ]; then
  echo "== $failures check(s) failed; the program said:"
  cat "$work/program.log"
  exit 1
fi
echo "== all end-to-end checks passed"
