#!/usr/bin/env bash
# Builds Kairon (Release) and makes its Debian package with CPack, the dependencies found
# by dpkg-shlibdeps: kairon_<version>_<arch>.deb in the repository's top folder.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

build=build-package
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DKAIRON_BUILD_TESTS=OFF \
  -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
cmake --build "$build" -j2
(cd "$build" && cpack -G DEB >/dev/null)
for deb in "$build"/kairon_*.deb; do
  cp "$deb" .
  echo "made $(basename "$deb")"
done
