#!/usr/bin/env bash
# Installs what Kairon needs to build, run and test, with apt-get, when it is missing.
set -euo pipefail

# clang and its run-time libraries build the fuzz targets (scripts/fuzz.sh).
# The packaging tests check the file-manager integrations by their hosts' rules
# (desktop-file-validate, xmllint, a Python stand-in for each host) and the man page
# (groff); scripts/package.sh needs dpkg-shlibdeps (dpkg-dev) and file. libfuse3 and
# fuse3 give the benchmark its network share (scripts/bench.sh).
packages=(cmake g++ make qt6-base-dev libgl-dev libgtest-dev libbenchmark-dev
          xvfb xauth fonts-dejavu-core fonts-liberation2 clang libclang-rt-14-dev
          desktop-file-utils libxml2-utils python3-minimal groff-base dpkg-dev file
          pkg-config libfuse3-dev fuse3)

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
