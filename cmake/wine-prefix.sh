#!/usr/bin/env bash
# Makes the wine prefix of a build folder's Windows tests ($1): wine's own set-up, and the
# share \\localhost\C$ on its drive C: (wine maps \\server\share to dosdevices/unc).
set -euo pipefail
export WINEPREFIX="$1" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wineboot --init
wineserver --wait
mkdir -p "$WINEPREFIX/dosdevices/unc/localhost"
ln -sfn ../../../drive_c "$WINEPREFIX/dosdevices/unc/localhost/c\$"
