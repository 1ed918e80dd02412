#!/usr/bin/env bash
# Cross-builds Kairon for 64-bit Windows with mingw-w64 into build-windows/ (kairon.exe and
# the test programs). With --test it also runs the tests under wine.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build-windows
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=Release -DKAIRON_WERROR=ON >/dev/null
cmake --build "$build" -j2
if [ "${1:-}" = "--test" ]; then
  ctest --test-dir "$build" --output-on-failure
fi
