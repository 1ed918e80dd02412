#!/usr/bin/env bash
# Runs a cross-built Windows program under wine: a throwaway prefix in the build folder
# (KAIRON_WINEPREFIX, else ./wineprefix), no wine debug output.
set -euo pipefail
export WINEPREFIX="${KAIRON_WINEPREFIX:-$PWD/wineprefix}"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
exec wine "$@"
