#!/usr/bin/env bash
# Makes the wine prefix of a build folder's Windows tests ($1): wine's own set-up, and the
# share \\localhost\C$ on its drive C: (wine maps \\server\share to dosdevices/unc).
set -uo pipefail
export WINEPREFIX="$1" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# The tests' display (cmake/wine-display.sh), where the test run has one: wineboot starts
# the prefix's desktop, which later windows of the same wine session share.
if [ -n "${KAIRON_DISPLAY_FILE:-}" ]; then
  [ -s "$KAIRON_DISPLAY_FILE" ] || { echo "no display in $KAIRON_DISPLAY_FILE" >&2; exit 1; }
  export DISPLAY=":$(cat "$KAIRON_DISPLAY_FILE")"
fi
# WINEARCH (win64 or win32) comes from the build: cmake/WindowsTests.cmake.
# A first set-up now and then fails half-way ("could not load kernel32.dll"); a fresh
# prefix then sets up fine, so a failed one is thrown away and made again.
made=0
for attempt in 1 2 3; do
  if wineboot --init && wineserver --wait && wine cmd /c exit 0 >/dev/null 2>&1; then
    made=1
    break
  fi
  echo "wine prefix set-up failed (attempt $attempt); making it afresh" >&2
  wineserver -k 2>/dev/null
  rm -rf "$WINEPREFIX"
done
[ "$made" = 1 ] || exit 1
mkdir -p "$WINEPREFIX/dosdevices/unc/localhost"
ln -sfn ../../../drive_c "$WINEPREFIX/dosdevices/unc/localhost/c\$"
# The set-up's own session ends here, a few seconds after its last program: a program that
# joined it would have its desktop, which has no display where the set-up had none.
wineserver --wait
# The test run's wine session stays until its end (cmake/WindowsTests.cmake ends it): without
# it every test started a session of its own, and ctest waited for the session's processes,
# which hold the test's output open, to end a few seconds after the test.
if [ -n "${KAIRON_WINE_SESSION:-}" ]; then
  wineserver -p </dev/null >/dev/null 2>&1
  wine cmd /c exit 0 </dev/null >/dev/null 2>&1
fi
