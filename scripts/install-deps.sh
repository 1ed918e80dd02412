#!/usr/bin/env bash
# Installs what Kairon needs to build, run and test, with apt-get, when it is missing.
set -euo pipefail

# clang and its run-time libraries build the fuzz targets (scripts/fuzz.sh); xvfb, xauth
# and xdotool run the end-to-end tests (tests/e2e) with real keys.
packages=(cmake g++ make qt6-base-dev libgl-dev libgtest-dev libbenchmark-dev
          xvfb xauth xdotool fonts-dejavu-core fonts-liberation2 clang libclang-rt-14-dev)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi
