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

wait_windows() {
  local want=$1
  for _ in $(seq 100); do
    [ "$(windows)" -eq "$want" ] && return 0
    sleep 0.1
  done
  fail "expected $want window(s) titled \"$title\", found $(windows)"
  return 1
}

focus_main() { xdotool windowfocus --sync "$main"; sleep 0.2; }

keys() {
  xdotool key --delay 120 "$@"
  sleep 0.4
}

typed() {
  xdotool type --delay 120 "$1"
  sleep 0.4
}

# The open message box: the window with the program's title that is not the main window.
box_window() { xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | grep -vx "$main" | head -1; }

# Waits for a message box, checks that it has the focus, and closes it with Enter; gives
# the window the focus back once no box is left.
dismiss_box() {
  wait_windows 2 || return
  sleep 0.5
  local box
  box=$(box_window)
  shot "$1" "$box"
  [ "$(xdotool getwindowfocus)" = "$box" ] || fail "the box for $1 does not have the focus"
  keys Return
  for _ in $(seq 50); do
    [ "$(box_window)" != "$box" ] && break
    sleep 0.1
  done
  [ "$(box_window)" != "$box" ] || fail "Enter did not close the box for $1"
  sleep 0.3
  [ "$(windows)" -eq 1 ] && focus_main
}

start_program() {
  "$program" "$work/list.txt" 2>>"$work/program.log" &
  pid=$!
  main=$(xdotool search --sync --onlyvisible --name "^$title\$" | head -1)
  sleep 0.5
  focus_main
}

expect_exit() {
  for _ in $(seq 50); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null; then
    fail "$1 did not end the program"
    kill "$pid"
  fi
  wait "$pid" || fail "the program ended with code $?"
}

mtime() { date -r "$work/$1" "+%Y-%m-%d %H:%M:%S"; }

times() { echo "$(mtime A.jpg)|$(mtime B.jpg)|$(mtime C.jpg)"; }

# The last-write times of A, B and C, given a few seconds to arrive on a busy machine.
expect_times() {
  local what=$1 want="$2|$3|$4"
  for _ in $(seq 50); do
    [ "$(times)" = "$want" ] && return 0
    sleep 0.1
  done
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
dismiss_box "refresh"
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

if [ "$failures" -gt 0 ]; then
  echo "== $failures check(s) failed; the program said:"
  cat "$work/program.log"
  exit 1
fi
echo "== all end-to-end checks passed"
