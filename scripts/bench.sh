#!/usr/bin/env bash
# Builds Kairon's benchmark program (Release) and runs it: each figure at 10,000 and 100,000
# files next to its floor, Start next to touch and Python's os.utime, and the start-up, a
# keystroke and Start on a delaying FUSE share at 10,000 and 100,000 files. Other file counts
# may be given as arguments (--share=N,... for the share; --share= skips it). Then reading
# the date taken of 10,000 JPEGs and 1,000 MP4s next to reading each file's first 64 KiB.
# Then the real kairon.exe under wine, driven with real keys: its start-up, a keystroke's
# pass, Start and Ctrl+Z at 1,000 and 10,000 files beside the floor of the calls a Start
# makes (--wine runs only that part; --no-wine skips it).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh bench

wine=1
args=()
for arg in "$@"; do
  case "$arg" in
    --wine) wine=only ;;
    --no-wine) wine=0 ;;
    *) args+=("$arg") ;;
  esac
done

if [ "$wine" != only ]; then
  build=build-bench
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DKAIRON_BUILD_BENCH=ON -DKAIRON_WERROR=ON
  cmake --build "$build" -j2 --target kairon_bench kairon_media_bench
  "$build/bench/kairon_bench" "${args[@]}"
  "$build/bench/kairon_media_bench"
fi

if [ "$wine" != 0 ]; then
  winbuild=build-bench-windows
  cmake -S . -B "$winbuild" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
    -DCMAKE_BUILD_TYPE=Release -DKAIRON_BUILD_BENCH=ON -DKAIRON_WERROR=ON >/dev/null
  cmake --build "$winbuild" -j2 --target kairon kairon_wine_bench
  export KAIRON_WINEPREFIX="$PWD/$winbuild/wineprefix"
  [ -d "$KAIRON_WINEPREFIX" ] || bash cmake/wine-prefix.sh "$KAIRON_WINEPREFIX"
  TZ=Europe/Berlin python3 bench/wine-window.py "$winbuild"
fi
