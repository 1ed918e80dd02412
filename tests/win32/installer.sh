#!/usr/bin/env bash
# The installer end to end in a fresh wine prefix of its own: makes it (scripts/
# package-windows.sh --no-build, which packs both builds), installs silently, runs the "Installed" tests of
# InstallerWin32Test (files, registry, the context-menu verb, Send To), uninstalls silently
# and runs the "Uninstalled" ones; then checks that the prefix holds no file and no registry
# value of Kairon that it did not hold before, the journals aside. Then installs twice and
# uninstalls: %LOCALAPPDATA%\Programs goes when the first install made it, and stays when
# it was there before.
# Arguments: the source folder, the build folder, the test program, win64 or win32.
set -euo pipefail
source_dir="$1" build="$2" test_program="$3" arch="$4"
export WINEPREFIX="$build/installer-prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export KAIRON_WINEPREFIX="$WINEPREFIX"
rm -rf "$WINEPREFIX"
WINEARCH="$arch" bash "$source_dir/cmake/wine-prefix.sh" "$WINEPREFIX"

# The installer of this build: 64-bit in a 64-bit prefix, 32-bit in a 32-bit one.
installer=$(bash "$source_dir/scripts/package-windows.sh" --no-build |
            grep -- "-$([ "$arch" = win64 ] && echo x64 || echo x86).exe\$")
echo "installer: $installer, $(stat -c %s "$installer") bytes"

users="$WINEPREFIX/drive_c/users"
# Wine's own files that come and go by themselves (temporary files, its caches).
listing() { (cd "$users" && find . | grep -v -e '/Temp/' -e '/Temp$' | sort); }
registry() { grep -i -e kairon -e F0A06F17 "$WINEPREFIX/user.reg" "$WINEPREFIX/system.reg" || true; }
listing >"$build/installer-files-before.txt"
before_registry=$(registry)
local_app_data=$(wine cmd /c echo %LOCALAPPDATA% 2>/dev/null | tr -d '\r')
programs=$(winepath -u "$local_app_data\\Programs")
# The first install makes the Programs folder here, as on a Windows without it.
[ ! -e "$programs" ] || { echo "$programs is there before the install"; exit 1; }

wine "$installer" /S
wineserver -w
[ -f "$(winepath -u "$local_app_data\\Programs\\Kairon\\kairon.exe")" ] ||
  { echo "not installed"; exit 1; }

"$source_dir/cmake/wine-run.sh" "$test_program" --gtest_filter='Installed.*'
wineserver -w

# A journal of the user's, which the uninstaller leaves.
journals=$(winepath -u "$local_app_data\\Kairon")
mkdir -p "$journals" && : >"$journals/kept.journal"
wine "$(winepath -u "$local_app_data\\Programs\\Kairon\\uninstall.exe")" /S
wineserver -w
"$source_dir/cmake/wine-run.sh" "$test_program" --gtest_filter='Uninstalled.*'
rm -rf "$journals"

listing >"$build/installer-files-after.txt"
diff -u "$build/installer-files-before.txt" "$build/installer-files-after.txt" ||
  { echo "files left or taken by the install and uninstall"; exit 1; }
after_registry=$(registry)
[ "$before_registry" = "$after_registry" ] ||
  { echo "registry values left:"; echo "$after_registry"; exit 1; }
echo "installed, used and removed without a trace"

# A reinstall over the first install, then an uninstall.
reinstall_and_uninstall() {
  wine "$installer" /S && wineserver -w
  wine "$installer" /S && wineserver -w
  wine "$(winepath -u "$local_app_data\\Programs\\Kairon\\uninstall.exe")" /S
  wineserver -w
}
reinstall_and_uninstall
[ ! -e "$programs" ] || { echo "the Programs folder the first install made is left"; exit 1; }
mkdir "$programs"
reinstall_and_uninstall
[ -d "$programs" ] || { echo "the Programs folder that was there before is gone"; exit 1; }
rmdir "$programs"
echo "reinstalled and removed: the Programs folder goes only when Kairon made it"
