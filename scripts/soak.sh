#!/usr/bin/env bash
# The soak run, outside the default tests: `scripts/soak.sh [files] [rounds] [seed]`
# (10000 files, 50 rounds, a seed from the clock). Builds the soak program and runs it on
# a fresh folder of files; prints the rounds, files and checks done, non-zero on a failure.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
build="${KAIRON_SOAK_BUILD:-build-rel}"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j2 --target kairon_soak
TZ="${TZ:-Europe/Berlin}" LC_ALL=C.UTF-8 "$build/tests/kairon_soak" "${1:-10000}" "${2:-50}" ${3:+"$3"}
