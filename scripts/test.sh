#!/usr/bin/env bash
# Builds Kairon with warnings as errors and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

build=build-test
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKAIRON_WERROR=ON
cmake --build "$build" -j2
ctest --test-dir "$build" --output-on-failure
