#!/usr/bin/env bash
# Runs a cross-built Windows program under wine: a throwaway prefix in the build folder
# (KAIRON_WINEPREFIX, else ./wineprefix), no wine debug output.
set -euo pipefail
export WINEPREFIX="${KAIRON_WINEPREFIX:-$PWD/wineprefix}"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
# The tests' display (cmake/wine-display.sh), where the test run has one.
if [ -n "${KAIRON_DISPLAY_FILE:-}" ]; then
  [ -s "$KAIRON_DISPLAY_FILE" ] || { echo "no display in $KAIRON_DISPLAY_FILE" >&2; exit 1; }
  export DISPLAY=":$(cat "$KAIRON_DISPLAY_FILE")"
fi
exec wine "$@"
