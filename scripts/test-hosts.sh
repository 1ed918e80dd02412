#!/usr/bin/env bash
# Tries Kairon's file-manager integrations in the real file managers: installs them from
# Debian, makes Kairon's Debian package and installs it (apt-get), and for each host starts
# it for real under Xvfb (a window manager, a session bus, the accessibility bus) in a fresh
# home, in three rounds:
#   few   takes the README's step for it (none where the entry comes with the package),
#         selects three files and a folder in the program, chooses the entry from the host's
#         own menu, and checks through the accessibility tree that the Kairon window opened
#         on exactly those files (the folder skipped, no error box), and that no list file is
#         left once Kairon is closed;
#   many  the same for a folder of 5,000 files: the window opens on all 5,000;
#   gone  after `kairon-entries remove` (Thunar's action, Nautilus' script) and the removal
#         of the package: the host's menu no longer holds the entry.
# The package is removed again at the end, also when the run is stopped.
# Usage: bash scripts/test-hosts.sh [--build DIR] [--deb FILE] [--rounds "few many gone"]
#                                   [--display N] [HOST...]
#   --build DIR  use an existing build folder (default: build a Release build in build-hosts)
#   --deb FILE   install this package instead of making one with CPack in the build folder
#   --rounds R   only these rounds (default: few many gone)
#   --display N  the first X display to use (default 71); each host and round takes the
#                next free one, so that runs beside others can keep to their own numbers
#   HOST         thunar (its Send To menu) thunar-action (its custom action) nemo caja
#                pcmanfm-qt nautilus dolphin krusader doublecmd (default: all)
# Prints one line per host and round: "passed", "FAILED: why" or "not driven: why"; ends
# non-zero unless every one passed. The logs of a host that did not pass, with a picture of
# the screen at that moment (xwd), are left in build-hosts-logs/.
set -uo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
all_hosts=(thunar thunar-action nemo caja pcmanfm-qt nautilus dolphin krusader doublecmd)

build=
deb=
display=71
rounds="few many gone"
hosts=()
while [ "$#" -gt 0 ]; do
  case $1 in
    --build) build=$2; shift 2 ;;
    --deb) deb=$(realpath "$2"); shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    --display) display=$2; shift 2 ;;
    --inside) shift; inside=1; break ;;
    *) hosts+=("$1"); shift ;;
  esac
done
[ "${#hosts[@]}" -gt 0 ] || hosts=("${all_hosts[@]}")

# --- one host, inside its own session bus (run by the part below) ----------------------------

driver=(/usr/bin/python3 "$repo/tests/packaging/realhosts.py")

# The README's step for a host, exactly as written there with /usr/share/kairon and
# kairon-entries, run with the scratch install's share/kairon and bin/kairon-entries.
readme_step() {
  local step=$1 run
  if ! grep -qF -- "$step" "$repo/README.md"; then
    echo "the README does not hold the step: $step"
    return 1
  fi
  run=${step//\/usr\/share\/kairon/$share}
  run=${run//kairon-entries/$prefix\/bin\/kairon-entries}
  bash -c "$run" >"$log.step" 2>&1 || {
    echo "the README's step failed: $(tail -n 3 "$log.step")"
    return 1
  }
}

# Selects everything in the host's window and opens its context menu from the keyboard;
# with a third argument, a click on an empty place of the view gives it the focus first.
select_all_and_open_menu() {
  local class=$1 menu_key=$2 click=${3:-} window
  window=$(xdotool search --sync --onlyvisible --class "$class" 2>/dev/null | tail -n 1)
  [ -n "$window" ] || { echo "no window of class $class"; return 1; }
  xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
  sleep 1
  # A host lists a folder of 5,000 files a while after its window shows: Select All takes
  # only what it has listed.
  [ "$round" = many ] && sleep 10
  if [ -n "$click" ]; then
    xdotool mousemove --window "$window" 420 420 click 1
    sleep 1
  fi
  xdotool key --clearmodifiers ctrl+a
  sleep 1
  # A host works a while on a menu for 5,000 files before it takes keys.
  [ "$round" = many ] && sleep 3
  xdotool key --clearmodifiers "$menu_key"
  sleep 1
  [ "$round" = many ] && sleep 3
  return 0
}

# Dolphin as a user drives it, each step once what it waits for shows: Select All once the
# status bar counts every file of the folder (a folder of 5,000 is listed a while after the
# window shows), the menu key once it says they are all selected, and the entries' keys
# once the menu's own window is on the screen (keys before it would go to the view).
dolphin_menu() {
  local files window before
  if [ "$round" = many ]; then files="5,000 Files"; else files="3 Files"; fi
  window=$(xdotool search --sync --onlyvisible --class dolphin 2>/dev/null | tail -n 1)
  [ -n "$window" ] || { echo "no window of Dolphin"; return 1; }
  xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
  "${driver[@]}" shows dolphin "$files (" 120 || return 1
  xdotool key --clearmodifiers ctrl+a
  "${driver[@]}" shows dolphin "$files selected" 30 || return 1
  before=$(xdotool search --onlyvisible --class dolphin 2>/dev/null | wc -l)
  xdotool key --clearmodifiers Menu
  for _ in $(seq 300); do
    [ "$(xdotool search --onlyvisible --class dolphin 2>/dev/null | wc -l)" -gt "$before" ] && return 0
    sleep 0.2
  done
  echo "Dolphin's context menu did not open within 60 s"
  return 1
}

quit_doublecmd() {
  local window
  window=$(xdotool search --onlyvisible --class doublecmd | tail -n 1)
  xdotool windowactivate --sync "$window" 2>/dev/null
  sleep 0.5
  # Its "Exit Alt+X" button, at the right end of the bottom row.
  eval "$(xdotool getwindowgeometry --shell "$window")"
  xdotool mousemove --window "$window" $((WIDTH - 60)) $((HEIGHT - 12)) click 1
  for _ in $(seq 20); do kill -0 "$doublecmd" 2>/dev/null || return 0; sleep 0.5; done
  xdotool key --clearmodifiers alt+x
  for _ in $(seq 20); do kill -0 "$doublecmd" 2>/dev/null || return 0; sleep 0.5; done
  echo "Double Commander did not end on its Exit button nor on Alt+X"
}

# What Kairon shows, its window closed, and the list files gone (after the command given,
# which ends the host, where the host removes its list file only when it ends).
# Whether a Kairon of this session (this home) runs; the machine may run others.
own_kairon() {
  local p
  for p in $(pgrep -x kairon); do
    tr '\0' '\n' <"/proc/$p/environ" 2>/dev/null | grep -qxF "HOME=$HOME" && return 0
  done
  return 1
}

check_kairon() {
  local before_check=${1:-} rows expected
  if [ "$round" = many ]; then
    local many=5000 chosen=$SECONDS progress=()
    # Dolphin records each selected file in the user's list of recent files before it
    # starts the entry, writing the whole list anew for each one: minutes for 5,000 files.
    # Kairon is waited for as long as that list keeps growing.
    [ "$host" = dolphin ] && progress=("$XDG_DATA_HOME/recently-used.xbel")
    rows=$("${driver[@]}" row-count 120 "${progress[@]}" 2>&1) || { echo "$rows"; return 1; }
    [ "$rows" = "$many" ] || { echo "Kairon shows $rows rows, not $many"; return 1; }
    echo "Kairon opened on all $rows files, $((SECONDS - chosen)) s after the entry was chosen"
  else
    rows=$("${driver[@]}" rows 60 2>&1) || { echo "$rows"; return 1; }
    expected=$(printf '%s\n' "a b.jpg" "c.jpg" "Élodie ÄÖü 日本.jpg")
    if [ "$(sort <<<"$rows")" != "$(sort <<<"$expected")" ]; then
      echo "Kairon shows the rows [$(tr '\n' '|' <<<"$rows")], not [$(tr '\n' '|' <<<"$expected")]"
      return 1
    fi
  fi
  "${driver[@]}" close-kairon >/dev/null 2>&1
  for _ in $(seq 40); do
    own_kairon || break
    sleep 0.5
  done
  if own_kairon; then
    echo "Kairon did not end after Close"
    return 1
  fi
  sleep 1
  if [ -n "$before_check" ]; then
    local said
    said=$("$before_check")
    [ -z "$said" ] || { echo "$said"; return 1; }
  fi
  local left
  left=$(grep -rlE "c\.jpg|IMG_00001\.jpg" "$TMPDIR" 2>/dev/null)
  [ -z "$left" ] || { echo "a list file is left: $left"; return 1; }
}

# After the removal: the host's menu for the selection holds no Kairon entry (an entry
# that is there already, ANCHOR, shows the menu is open).
entry_gone() {
  local host=$1
  case $host in
    thunar)
      thunar . >>"$log" 2>&1 &
      "${driver[@]}" wait-app thunar 120 || return 1
      select_all_and_open_menu Thunar shift+F10 || return 1
      "${driver[@]}" click thunar "Send To" 20 || return 1
      "${driver[@]}" absent thunar "Send To" "Set dates with Kairon" 20 || return 1 ;;
    thunar-action)
      thunar . >>"$log" 2>&1 &
      "${driver[@]}" wait-app thunar 120 || return 1
      select_all_and_open_menu Thunar shift+F10 || return 1
      "${driver[@]}" absent thunar "Copy" "Set dates with Kairon" 20 || return 1 ;;
    nemo)
      nemo --no-desktop . >>"$log" 2>&1 &
      "${driver[@]}" wait-app nemo 120 || return 1
      select_all_and_open_menu Nemo shift+F10 || return 1
      "${driver[@]}" absent nemo "Copy" "Set dates with Kairon" 20 || return 1 ;;
    caja)
      caja --no-desktop . >>"$log" 2>&1 &
      "${driver[@]}" wait-app caja 120 || return 1
      select_all_and_open_menu Caja shift+F10 || return 1
      "${driver[@]}" absent caja "Copy" "Caja-Actions actions" 20 || return 1 ;;
    nautilus)
      nautilus . >>"$log" 2>&1 &
      "${driver[@]}" wait-app org.gnome.Nautilus 120 || return 1
      select_all_and_open_menu org.gnome.Nautilus shift+F10 click || return 1
      "${driver[@]}" absent org.gnome.Nautilus "Copy" "Scripts" 20 || return 1 ;;
    pcmanfm-qt)
      pcmanfm-qt . >>"$log" 2>&1 &
      "${driver[@]}" wait-app pcmanfm-qt 120 || return 1
      select_all_and_open_menu pcmanfm-qt Menu || return 1
      "${driver[@]}" absent-keys "Set dates with Kairon" || return 1 ;;
    dolphin)
      dolphin . >>"$log" 2>&1 &
      "${driver[@]}" wait-app dolphin 120 || return 1
      dolphin_menu || return 1
      "${driver[@]}" absent-keys "Set dates with Kairon" || return 1 ;;
    *)
      echo "NOT DRIVEN: the user imports this entry into the host's own settings; the package does not put it there"
      return 2 ;;
  esac
  echo "the entry is gone"
}

drive_host() {
  local host=$1
  [ "$round" = gone ] && { entry_gone "$host"; return; }
  case $host in
    thunar)
      # The entry that comes with the installation: Send To.
      thunar . >>"$log" 2>&1 &
      "${driver[@]}" wait-app thunar 120 || return 1
      select_all_and_open_menu Thunar shift+F10 || return 1
      "${driver[@]}" click thunar "Send To" "Set dates with Kairon" 20 || return 1 ;;
    thunar-action)
      readme_step 'kairon-entries add thunar' || return 1
      thunar . >>"$log" 2>&1 &
      "${driver[@]}" wait-app thunar 120 || return 1
      select_all_and_open_menu Thunar shift+F10 || return 1
      "${driver[@]}" click thunar "Set dates with Kairon" 20 || return 1 ;;
    nemo)
      nemo --no-desktop . >>"$log" 2>&1 &
      "${driver[@]}" wait-app nemo 120 || return 1
      select_all_and_open_menu Nemo shift+F10 || return 1
      "${driver[@]}" click nemo "Set dates with Kairon" 20 || return 1 ;;
    caja)
      caja --no-desktop . >>"$log" 2>&1 &
      "${driver[@]}" wait-app caja 120 || return 1
      select_all_and_open_menu Caja shift+F10 || return 1
      "${driver[@]}" click caja "Caja-Actions actions" "Set dates with Kairon" 20 || return 1 ;;
    pcmanfm-qt)
      pcmanfm-qt . >>"$log" 2>&1 &
      "${driver[@]}" wait-app pcmanfm-qt 120 || return 1
      select_all_and_open_menu pcmanfm-qt Menu || return 1
      "${driver[@]}" keys "Set dates with Kairon" || return 1 ;;
    nautilus)
      readme_step 'kairon-entries add nautilus' || return 1
      nautilus . >>"$log" 2>&1 &
      "${driver[@]}" wait-app org.gnome.Nautilus 120 || return 1
      select_all_and_open_menu org.gnome.Nautilus shift+F10 click || return 1
      "${driver[@]}" click org.gnome.Nautilus "Scripts" "Set dates with Kairon" 20 || return 1 ;;
    dolphin)
      dolphin . >>"$log" 2>&1 &
      "${driver[@]}" wait-app dolphin 120 || return 1
      dolphin_menu || return 1
      "${driver[@]}" keys "Set dates with Kairon" || return 1 ;;
    krusader)
      # A returning user: Krusader's first-run wizard would otherwise come first.
      mkdir -p "$XDG_CONFIG_HOME"
      printf 'First Time=false\nVersion=2.8.0\n' >"$XDG_CONFIG_HOME/krusaderrc"
      # Both panels on the folder: whichever is active, the keys below select in it.
      krusader --left . --right . >>"$log" 2>&1 &
      "${driver[@]}" wait-app krusader 120 || return 1
      sleep 3
      # A notice that no editor plugin is installed comes once; nothing else asks "OK".
      "${driver[@]}" click krusader OK 5 >/dev/null 2>&1
      # The README's step: Useractions, Manage User Actions, Import the file, Close.
      grep -qF 'Useractions → Manage User Actions → Import** `/usr/share/kairon/krusader/kairon-useraction.xml`' \
        "$repo/README.md" || { echo "the README does not hold Krusader's step"; return 1; }
      "${driver[@]}" click krusader Useractions 10 || return 1
      "${driver[@]}" keys "Manage User Actions..." || return 1
      "${driver[@]}" click krusader "Import useractions" 20 || return 1
      sleep 2
      xdotool type --delay 20 "$share/krusader/kairon-useraction.xml"
      xdotool key Return
      sleep 2
      "${driver[@]}" click krusader Close 10 || return 1
      # The files and the folder, by Insert, which selects folders too (Select All takes
      # the files only).
      if [ "$round" = many ]; then
        xdotool key --clearmodifiers ctrl+a
      else
        xdotool key --clearmodifiers Home Down Insert Insert Insert Insert
      fi
      sleep 1
      "${driver[@]}" click krusader Useractions 10 || return 1
      "${driver[@]}" keys Kairon "Set dates with Kairon" || return 1 ;;
    doublecmd)
      readme_step 'xclip -sel clip < /usr/share/kairon/doublecmd/kairon-button.txt' || return 1
      grep -qF 'then right-click the toolbar and choose **Paste**' "$repo/README.md" ||
        { echo "the README does not hold Double Commander's step"; return 1; }
      # Driven without the accessibility bridge of GTK 2, which makes this build hang at
      # its start now and then, paste a button several times and ignore Alt+X.
      # It takes its settings from the user's real home, not $HOME: give it this run's.
      doublecmd --config-dir="$XDG_CONFIG_HOME/doublecmd" "$PWD" >>"$log" 2>&1 &
      doublecmd=$!
      local window=
      for _ in $(seq 120); do
        window=$(xdotool search --onlyvisible --class doublecmd 2>/dev/null | tail -n 1)
        [ -n "$window" ] && break
        sleep 1
      done
      [ -n "$window" ] || { echo "no window of Double Commander within 120 s"; return 1; }
      sleep 3
      # The same place in every run, since the buttons are found by their place.
      xdotool windowmove --sync "$window" 0 0
      sleep 1
      xdotool windowactivate --sync "$window" 2>/dev/null
      # Its toolbar and buttons are drawn by Double Commander itself, so they are found by
      # their place in its window (version 1.0: the toolbar row 38 pixels down, the pasted
      # button the rightmost one); the toolbar's menu holds Edit and Paste.
      xdotool mousemove --window "$window" 700 38 click 3
      sleep 1
      xdotool key Down Down Return
      sleep 2
      xdotool mousemove --window "$window" 300 199 click 1
      sleep 1
      xdotool key --clearmodifiers ctrl+a
      sleep 1
      local x
      x=$("${driver[@]}" last-button "$window" 38) || { echo "$x"; return 1; }
      xdotool mousemove --window "$window" "$x" 38 click 1
      # Double Commander removes its list files from its own temporary folder when it
      # ends: quit it (Alt+X) once Kairon is closed, then look for them.
      check_kairon quit_doublecmd
      return ;;
    *)
      echo "NOT DRIVEN: no driver for this host yet"
      return 2 ;;
  esac
  # Thunar's custom action and Nautilus' script cannot carry 5,000 names (the README's
  # limits): the system refuses to start the command and Kairon does not open.
  if [ "$round" = many ] && { [ "$host" = thunar-action ] || [ "$host" = nautilus ]; }; then
    local refused=
    for _ in $(seq 30); do
      if [ "$host" = thunar-action ]; then
        "${driver[@]}" shows thunar "Argument list too long" 1 >/dev/null 2>&1 && refused=1
      else
        grep -q "Argument list too long" "$log" && refused=1
      fi
      [ -n "$refused" ] && break
      "${driver[@]}" wait-app "Kairon Addon 1.1.2" 1 >/dev/null 2>&1 && break
    done
    if [ -z "$refused" ]; then
      echo "the host did not report \"Argument list too long\" for 5,000 files (the README's limit)"
      return 1
    fi
    echo "5,000 files refused: \"Argument list too long\", as the README says"
    return 0
  fi
  check_kairon
}

if [ -n "${inside:-}" ]; then
  # Arguments: host, round, log file.
  host=$1 round=$2 log=$3
  prefix=/usr
  share=$prefix/share/kairon
  if [ "$round" = many ]; then cd "$HOME/many" || exit 1; else cd "$HOME/sel/Mum's \"best\"" || exit 1; fi
  /usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
  sleep 2
  result=$(drive_host "$host" 2>&1)
  status=$?
  # What the screen showed when the host failed, for the log folder.
  [ "$status" = 1 ] && xwd -root -silent >"$log.xwd" 2>/dev/null
  printf '%s\n' "$result" >>"$log"
  printf '%s\n' "$result" >"$log.result"
  exit "$status"
fi

# --- the whole run --------------------------------------------------------------------------

# The hosts, a window manager, the accessibility bus and its Python client, the X tools.
packages=(thunar nemo caja caja-actions pcmanfm-qt nautilus dolphin krusader doublecmd-gtk
          openbox dbus-x11 at-spi2-core python3-pyatspi xvfb xdotool xclip x11-apps)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "installing ${missing[*]}"
  $sudo apt-get update >/dev/null
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}" >/dev/null ||
    { echo "could not install ${missing[*]}"; exit 1; }
fi

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
if [ -z "$deb" ]; then
  if [ -z "$build" ]; then
    build=build-hosts
    cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DKAIRON_BUILD_TESTS=OFF \
      -DCMAKE_INSTALL_PREFIX=/usr >/dev/null &&
      cmake --build "$build" -j2 --target kairon kairon-restore >/dev/null || { echo "the build failed"; exit 1; }
  fi
  (cd "$build" && cpack -G DEB >/dev/null) || { echo "cpack failed"; exit 1; }
  deb=$(ls -t "$PWD/$build"/kairon_*.deb | head -n 1)
fi

scratch=$(mktemp -d)
remove_package() {
  DEBIAN_FRONTEND=noninteractive $sudo apt-get remove -y kairon >/dev/null 2>&1
}
trap 'remove_package; rm -rf "$scratch"' EXIT
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "$deb" >/dev/null ||
  { echo "could not install $deb"; exit 1; }

version_of() {
  case $1 in
    doublecmd) dpkg-query -W -f='${Version}' doublecmd-gtk ;;
    thunar-action) dpkg-query -W -f='${Version}' thunar ;;
    caja) echo "$(dpkg-query -W -f='${Version}' caja), caja-actions $(dpkg-query -W -f='${Version}' caja-actions)" ;;
    *) dpkg-query -W -f='${Version}' "$1" ;;
  esac 2>/dev/null
}

summary=()
failures=0

# One host in one round, in its own session on its own display; its line in the summary.
run_host() {
  local host=$1 round=$2 home=$scratch/home-$1
  local panel=$home/sel/"Mum's \"best\"" log=$scratch/$host-$round.log
  mkdir -p "$panel/sub" "$home/tmp" "$home/run" "$home/many"
  chmod 700 "$home/run"
  touch "$panel/a b.jpg" "$panel/Élodie ÄÖü 日本.jpg" "$panel/c.jpg"
  if [ ! -e "$home/many/IMG_05000.jpg" ]; then
    (cd "$home/many" && seq -f 'IMG_%05g.jpg' 1 5000 | xargs touch)
  fi
  # A guard against a host that hangs; Dolphin takes minutes on 5,000 files (check_kairon).
  local limit=420
  [ "$host-$round" = dolphin-many ] && limit=3600
  while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done

  (
    export HOME=$home XDG_RUNTIME_DIR=$home/run TMPDIR=$home/tmp DISPLAY=:$display
    export XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share XDG_CACHE_HOME=$home/.cache
    export PATH=/usr/bin:/bin LANG=C.UTF-8 LC_ALL=C.UTF-8
    export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1 GSK_RENDERER=cairo
    export NO_AT_BRIDGE=0 GTK_USE_PORTAL=0
    Xvfb ":$display" -screen 0 1280x900x24 -nolisten tcp >"$log.xvfb" 2>&1 &
    xvfb=$!
    for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.2; done
    openbox >/dev/null 2>&1 &
    wm=$!
    sleep 1
    # Its own process group, so that every program of this host's session ends with it.
    setsid timeout "$limit" dbus-run-session -- bash "$repo/scripts/test-hosts.sh" --inside \
      "$host" "$round" "$log" >>"$log" 2>&1 &
    session=$!
    wait "$session"
    status=$?
    kill -TERM -- "-$session" 2>/dev/null
    sleep 1
    kill -KILL -- "-$session" 2>/dev/null
    kill "$wm" "$xvfb" 2>/dev/null
    wait "$wm" "$xvfb" 2>/dev/null
    exit "$status"
  )
  local status=$? result line
  # The driver's last word (not a warning that a library printed on its way).
  result=$(grep -v -e '^$' -e '^(' "$log.result" 2>/dev/null | tail -n 1)
  case $status in
    0) line="passed${result:+ ($result)}" ;;
    2) line="not driven: ${result#NOT DRIVEN: }" ;;
    *) line="FAILED: ${result:-the session ended with status $status (see the log)}"; failures=$((failures + 1)) ;;
  esac
  summary+=("$(printf '%-13s %-5s %-32s %s' "$host" "$round" "$(version_of "$host")" "$line")")
  if [ "$status" != 0 ]; then
    mkdir -p "$repo/build-hosts-logs"
    cp "$log" "$repo/build-hosts-logs/$host-$round.log" 2>/dev/null
    cp "$log.xwd" "$repo/build-hosts-logs/$host-$round.xwd" 2>/dev/null
  fi
  display=$((display + 1))
}

for round in $rounds; do
  if [ "$round" = gone ]; then
    # The user's own entries first, as the README says, then the package.
    for host in thunar-action nautilus; do
      [ -d "$scratch/home-$host" ] || continue
      HOME=$scratch/home-$host PATH=/usr/bin:/bin kairon-entries remove "${host%-action}" >/dev/null 2>&1 ||
        echo "kairon-entries remove ${host%-action} failed"
    done
    remove_package || { echo "could not remove the package"; exit 1; }
  fi
  for host in "${hosts[@]}"; do
    run_host "$host" "$round"
  done
done

echo "file manager  round Debian version                  result"
printf '%s\n' "${summary[@]}"
[ "$failures" = 0 ]
