#!/usr/bin/env bash
# Installs what Kairon needs, with apt-get, when it is missing: `install-deps.sh run` what
# building and running the program needs (scripts/run.sh), with no argument also what the
# tests need (scripts/test.sh), and `install-deps.sh bench` besides that what the benchmarks
# need (scripts/bench.sh).
set -euo pipefail
set_name="${1:-test}"

# One line per purpose, so that each can be read (and merged) on its own.
# Building and running: the compiler, Qt, a display for a machine without one, the fonts the
# window's design suits.
packages=(cmake g++ make qt6-base-dev libgl-dev xvfb xauth fonts-dejavu-core fonts-liberation2)
if [ "$set_name" != run ]; then
# The tests: GoogleTest; lld links their many programs faster than ld (scripts/test.sh).
packages+=(libgtest-dev lld)
# xdotool gives the end-to-end tests (tests/e2e) real keys.
packages+=(xdotool)
# clang and its run-time libraries build the fuzz targets (scripts/fuzz.sh).
packages+=(clang libclang-rt-14-dev)
# libfuse3 and fuse3 give the FAT volume test (tests/fat) its FUSE layer and the benchmarks
# their network share.
packages+=(pkg-config libfuse3-dev fuse3)
# The packaging tests check the file-manager integrations by their hosts' rules
# (desktop-file-validate, xmllint, a Python stand-in for each host) and the man page
# (groff); scripts/package.sh needs dpkg-shlibdeps (dpkg-dev) and file.
packages+=(desktop-file-utils libxml2-utils python3 groff-base dpkg-dev file)
# strace counts the processes kairon-files starts (none per name).
packages+=(strace)
# mingw-w64, GoogleTest's sources and wine build and run the Windows tests
# (scripts/build-windows.sh).
packages+=(g++-mingw-w64-x86-64-posix googletest wine wine64)
# The FAT volume test (tests/fat): mkfs.vfat makes its vfat image where the kernel has vfat;
# elsewhere the FUSE layer above stands in.
packages+=(dosfstools)
# The driver volume tests (tests/drivers) mount volumes through Debian's own FUSE drivers:
# FAT32 (fusefat), exFAT (exfat-fuse, made by exfatprogs), NTFS (ntfs-3g, with mkntfs), an
# SSH share (sshfs to an sshd of the test's own); getfattr (attr) reads NTFS's creation time.
packages+=(fusefat exfat-fuse exfatprogs ntfs-3g sshfs openssh-server attr)
# The 32-bit Windows build. Its tests need wine32:i386, which is not installed here: on a
# kernel without 32-bit support (as on this project's machines) its loader cannot start,
# and once installed the wine command takes that loader and no Windows program runs at all.
# The 32-bit tests under wine are then disabled (cmake/WindowsTests.cmake).
packages+=(g++-mingw-w64-i686-posix)
# kairon.exe's icon is packed with icotool; scripts/package-windows.sh makes the installer
# with NSIS.
packages+=(icoutils nsis)
# exiftool reads the dates of the media files the date reader is tested on (tests/media);
# those files are made by tests/media/make-fixtures.sh, which alone needs ffmpeg and heif-enc.
packages+=(libimage-exiftool-perl)
# locales holds the sources of every glibc locale, whose date patterns the tests read and
# build.
packages+=(locales)
fi
if [ "$set_name" = bench ]; then
# The benchmarks (scripts/bench.sh): Google Benchmark.
packages+=(libbenchmark-dev)
fi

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
