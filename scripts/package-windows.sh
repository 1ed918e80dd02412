#!/usr/bin/env bash
# Makes the Windows installers with NSIS (makensis, packaging/windows/kairon.nsi):
# kairon-<version>-setup-x64.exe with the 64-bit programs, for 64-bit Windows, and
# kairon-<version>-setup-x86.exe with the 32-bit programs, for 32-bit Windows. Builds both first
# (scripts/build-windows.sh) unless --no-build is given. Prints the installers' paths.
set -euo pipefail
cd "$(dirname "$0")/.."

[ "${1:-}" = "--no-build" ] || bash scripts/build-windows.sh >&2
# The project's version: project(VERSION) in CMakeLists.txt.
version=$(sed -n 's/^project(Kairon VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "CMakeLists.txt's project() names no version" >&2; exit 1; }

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
for set in "build-windows x86_64-w64-mingw32 64 x64" "build-windows32 i686-w64-mingw32 32 x86"; do
  read -r build prefix bits name <<<"$set"
  mkdir -p "$stage/$bits"
  # The programs without their symbol tables, which an installer need not carry.
  for program in kairon.exe kairon-restore.exe; do
    [ -f "$build/$program" ] ||
      { echo "$build/$program is missing: run scripts/build-windows.sh" >&2; exit 1; }
    "$prefix-strip" -o "$stage/$bits/$program" "$build/$program"
  done
  out="$PWD/kairon-$version-setup-$name.exe"
  makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$version" -DBITS="$bits" -DBUILD="$stage/$bits" \
    -DICON="$PWD/build-windows/resources/kairon.ico" -DOUTFILE="$out" \
    packaging/windows/kairon.nsi >&2
  echo "$out"
done
