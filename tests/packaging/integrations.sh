#!/usr/bin/env bash
# Installs Kairon from a build folder into a scratch prefix, puts a stand-in for the
# program next to the installed launcher, and checks
#   - kairon-files: the list file it hands over, byte for byte, and its refusals;
#   - every file-manager integration: its file parses by its host's rules, and its command,
#     expanded the way that host expands it for three selected files, starts Kairon on
#     exactly those files;
#   - the desktop entry, the icon and the man page.
# Usage: integrations.sh BUILD_DIR
set -uo pipefail
build=${1:?build folder}
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}
python=/usr/bin/python3

prefix=$scratch/usr
cmake --install "$build" --prefix "$prefix" >/dev/null || {
  echo "FAILED: cmake --install"
  exit 1
}
bin=$prefix/bin
share=$prefix/share

# The stand-in: where the real program would read its list file, it keeps a copy of it,
# where it was, its mode, the argument count and the folder it was started in; with
# KAIRON_STANDIN_WAIT it then waits, as the open window does.
out=$scratch/out
mkdir -p "$out"
cat >"$bin/kairon" <<'EOF'
#!/bin/sh
out=${KAIRON_STANDIN_OUT:?}
cp -- "$1" "$out/list"
printf '%s' "$1" >"$out/listpath"
stat -c %a -- "$1" >"$out/mode"
echo "$#" >"$out/argc"
echo started >>"$out/starts"
pwd -P >"$out/cwd"
echo $$ >"$out/pid"
[ -n "${KAIRON_STANDIN_WAIT:-}" ] && exec sleep 30
exit 0
EOF
chmod +x "$bin/kairon"
export KAIRON_STANDIN_OUT=$out
export PATH="$bin:/usr/bin:/bin"
unset DISPLAY WAYLAND_DISPLAY
export TMPDIR=$scratch/tmp
mkdir -p "$TMPDIR"

reset_out() { rm -f "$out"/*; }

# --- kairon-files -------------------------------------------------------------------------

work=$scratch/work
mkdir -p "$work/folder" "$work/sub/deeper" "$work/other"
cd "$work" || exit 1

# Names in the current folder pass byte for byte, one a line: blanks, non-ASCII letters,
# bytes that are no UTF-8, quotes, a backslash, a leading dash; a leading "./" is dropped.
names=("a b.jpg" "Élodie ÄÖü 日本.jpg" "$(printf 'raw\377\376.jpg')" "Mum's \"best\".jpg"
       'back\slash.jpg' "-x.jpg" "./dot.jpg")
reset_out
kairon-files "${names[@]}" || fail "kairon-files ended non-zero"
if cmp -s "$out/list" <(printf '%s\n' "${names[@]:0:6}" dot.jpg); then :; else
  fail "kairon-files: the list file is not the names, byte for byte, one a line"
  od -c "$out/list" | head -20
fi
[ "$(cat "$out/mode")" = 600 ] || fail "kairon-files: the list file's mode is $(cat "$out/mode"), not 600"
[ "$(cat "$out/argc")" = 1 ] || fail "kairon-files: kairon got $(cat "$out/argc") arguments, not 1"
[ "$(cat "$out/cwd")" = "$work" ] || fail "kairon-files: Kairon started in $(cat "$out/cwd"), not $work"
[ ! -e "$(cat "$out/listpath")" ] || fail "kairon-files: the list file is left behind"
[ "$(dirname "$(cat "$out/listpath")")" = "$TMPDIR" ] || fail "kairon-files: list file not in TMPDIR"

# Kairon starts in the folder that holds every selected name, and the names are written
# relative to it; folders get their trailing slash.
# label | folder the launcher runs in | names (;-separated) | Kairon's folder | lines (;)
while IFS='|' read -r label from given folder expected; do
  reset_out
  IFS=';' read -r -a args <<<"$given"
  (cd "$scratch/$from" && kairon-files "${args[@]}") || fail "kairon-files, $label: ended non-zero"
  [[ $folder == /* ]] || folder=$scratch/$folder
  [ "$(cat "$out/cwd" 2>/dev/null)" = "$(cd "$folder" && pwd -P)" ] ||
    fail "kairon-files, $label: Kairon started in '$(cat "$out/cwd" 2>/dev/null)', not '$folder'"
  [ "$(tr '\n' ';' <"$out/list" 2>/dev/null)" = "$expected;" ] ||
    fail "kairon-files, $label: list '$(tr '\n' ';' <"$out/list" 2>/dev/null)', not '$expected;'"
done <<EOF
names in a subfolder|work|sub/x.jpg;sub/y.jpg|work/sub|x.jpg;y.jpg
a deeper name|work|sub/x.jpg;sub/deeper/z.jpg|work/sub|x.jpg;deeper/z.jpg
full names|work/other|$work/sub/x.jpg;$work/other/y.jpg|work|sub/x.jpg;other/y.jpg
a name above the current folder|work/sub|../a.jpg;x.jpg|work/sub|../a.jpg;x.jpg
a folder|work|folder;b.jpg|work|folder/;b.jpg
a folder with its slash|work|folder/;b.jpg|work|folder/;b.jpg
a folder alone|work|sub|work|sub/
names in the root|work|/nowhere-a.jpg;/nowhere-b.jpg|/|nowhere-a.jpg;nowhere-b.jpg
EOF

# The first line never starts like a byte-order mark.
while IFS='|' read -r label given expected; do
  given=$(printf "$given")
  expected=$(printf "$expected")
  reset_out
  kairon-files "$given" b.jpg
  [ "$(head -n 1 "$out/list")" = "$expected" ] || fail "kairon-files, $label: first line $(head -n 1 "$out/list" | od -c | head -1)"
done <<'EOF'
UTF-8 mark|\357\273\277x.jpg|./\357\273\277x.jpg
UTF-16 LE mark|\377\376x.jpg|./\377\376x.jpg
UTF-16 BE mark|\376\377x.jpg|./\376\377x.jpg
no mark|\357\273x.jpg|\357\273x.jpg
EOF

# "--" ends the options: a selected file may be named like one.
reset_out
kairon-files -- --take-list b.jpg
[ "$(tr '\n' ';' <"$out/list")" = "--take-list;b.jpg;" ] || fail "kairon-files --: list $(cat "$out/list")"

# --files-only: a start with folders alone ends quietly, without Kairon; with a file among
# them, Kairon starts on all of them.
reset_out
message=$(kairon-files --files-only folder sub 2>&1)
status=$?
[ "$status" = 0 ] && [ -z "$message" ] && [ ! -e "$out/list" ] ||
  fail "kairon-files --files-only, folders alone: exit code $status, message '$message', Kairon started: $([ -e "$out/list" ] && echo yes)"
reset_out
kairon-files --files-only -- folder -x.jpg || fail "kairon-files --files-only: ended non-zero"
[ "$(tr '\n' ';' <"$out/list")" = "folder/;-x.jpg;" ] || fail "kairon-files --files-only: list $(cat "$out/list")"

# Refusals: no file, an empty name, only names with a line break; Kairon is not started,
# nothing is left.
while IFS='|' read -r label arg expected; do
  reset_out
  args=()
  case $label in
    "no file") ;;
    "only "*) args=("$(printf "$arg")") ;;
    *) args=("$(printf "$arg")" b.jpg) ;;
  esac
  message=$(kairon-files "${args[@]}" 2>&1 >/dev/null)
  status=$?
  [ "$status" = 2 ] || fail "kairon-files, $label: exit code $status, not 2"
  [[ $message == *"$expected"* ]] || fail "kairon-files, $label: message '$message'"
  [ ! -e "$out/list" ] || fail "kairon-files, $label: Kairon was started"
done <<'EOF'
no file||No file given
empty name||An empty file name was given
only a line feed|a\nb.jpg|  a\nb.jpg
only a carriage return|a\rb.jpg|  a\rb.jpg
EOF
[ -z "$(ls -A "$TMPDIR")" ] || fail "kairon-files left files in TMPDIR: $(ls -A "$TMPDIR")"

# A name with a line break is left out and named, its line break made visible, in a box
# that the user can read (xmessage gets the text wrapped, as it does not wrap it); the other
# files open.
boxbin=$scratch/boxbin
mkdir -p "$boxbin"
for tool in sh cat cp rm mv mktemp stat fold sleep; do
  ln -s "$(command -v "$tool")" "$boxbin/$tool"
done
cat >"$boxbin/xmessage" <<'XMESSAGE'
#!/bin/sh
# The stand-in for xmessage: keeps its arguments and the text it was given.
out=${KAIRON_STANDIN_OUT:?}
printf '%s\n' "$@" >"$out/box-args.part"
cat >"$out/box.part"
mv "$out/box-args.part" "$out/box-args"
mv "$out/box.part" "$out/box"
XMESSAGE
chmod +x "$boxbin/xmessage"
reset_out
long=$(printf 'a rather long name of a holiday photograph taken at the seaside in\nAugust.jpg')
message=$(PATH="$boxbin:$bin" DISPLAY=:99 kairon-files "$long" "$(printf 'c\rd.jpg')" b.jpg 2>&1 >/dev/null)
status=$?
[ "$status" = 0 ] || fail "kairon-files, names with a line break: exit code $status, not 0"
[ "$(cat "$out/list" 2>/dev/null)" = b.jpg ] ||
  fail "kairon-files, names with a line break: the list is '$(cat "$out/list" 2>/dev/null)', not b.jpg"
for shown in 'seaside in\nAugust.jpg' 'c\rd.jpg' 'These 2 files are left out'; do
  [[ $message == *"$shown"* ]] || fail "kairon-files, names with a line break: message '$message'"
done
for _ in $(seq 50); do [ -e "$out/box" ] && break; sleep 0.1; done
if [ -e "$out/box" ]; then
  box=$(cat "$out/box")
  grep -qx -- '-file' "$out/box-args" || fail "kairon-files: xmessage not given the text as a file"
  [ "$(awk '{ if (length($0) > 72) n++ } END { print n + 0 }' "$out/box")" = 0 ] ||
    fail "kairon-files: a line of the box is longer than 72 columns: $box"
  flat=$(printf '%s' "$box" | tr '\n' ' ')
  [[ $flat == *'in\nAugust.jpg'* && $flat == *'c\rd.jpg'* ]] ||
    fail "kairon-files: the box does not name the files left out: $box"
else
  fail "kairon-files, names with a line break: no box was shown"
fi

# --take-list: a host's list (full names, folders without their slash, an empty line) is
# read, marked and removed.
reset_out
hostlist=$TMPDIR/host.itemlist
printf '%s\n' "$work/folder" "$work/a b.jpg" "" "$work/sub/x.jpg" >"$hostlist"
kairon-files --take-list "$hostlist" || fail "kairon-files --take-list ended non-zero"
[ "$(tr '\n' ';' <"$out/list")" = "folder/;a b.jpg;sub/x.jpg;" ] ||
  fail "kairon-files --take-list: list '$(tr '\n' ';' <"$out/list")'"
[ ! -e "$hostlist" ] || fail "kairon-files --take-list: the host's list file is left behind"
while IFS='|' read -r label expected; do
  reset_out
  case $label in
    "no list file") args=(--take-list) ;;
    "a missing list file") args=(--take-list "$TMPDIR/missing") ;;
    "a folder as list file") args=(--take-list "$work/folder") ;;
    "an empty list file") : >"$hostlist"; args=(--take-list "$hostlist") ;;
  esac
  message=$(kairon-files "${args[@]}" 2>&1 >/dev/null)
  status=$?
  [ "$status" = 2 ] || fail "kairon-files, $label: exit code $status, not 2"
  [[ $message == *"$expected"* ]] || fail "kairon-files, $label: message '$message'"
  [ ! -e "$out/list" ] || fail "kairon-files, $label: Kairon was started"
done <<'EOF'
no list file|needs exactly one list file
a missing list file|cannot be read
a folder as list file|cannot be read
an empty list file|No file given
EOF
[ -d "$work/folder" ] || fail "kairon-files --take-list removed a folder"
rm -f "$hostlist"

# No process per name: 3,000 names start no more processes than 3 names do.
processes() {
  strace -f -qq -e signal=none -e trace=fork,vfork,clone,clone3 -o "$scratch/trace" \
    kairon-files "$@" >/dev/null 2>&1
  grep -cE '^[0-9]+ +(fork|vfork|clone|clone3)\(' "$scratch/trace"
}
if command -v strace >/dev/null; then
  many=()
  for i in $(seq 3000); do many+=("sub/img$i.jpg"); done
  few=$(processes "${many[@]:0:3}")
  lots=$(processes "${many[@]}")
  [ "$few" -gt 0 ] && [ "$lots" = "$few" ] ||
    fail "kairon-files starts $few processes for 3 names and $lots for 3,000"
  printf '%s\n' "${many[@]:0:3}" >"$hostlist"
  few=$(processes --take-list "$hostlist")
  printf '%s\n' "${many[@]}" >"$hostlist"
  lots=$(processes --take-list "$hostlist")
  [ "$few" -gt 0 ] && [ "$lots" = "$few" ] ||
    fail "kairon-files --take-list starts $few processes for 3 names and $lots for 3,000"
else
  fail "strace is missing: the count of the launcher's processes cannot be checked"
fi

# Stopped while Kairon runs: Kairon is stopped too and the list file removed.
reset_out
KAIRON_STANDIN_WAIT=1 kairon-files a.jpg &
launcher=$!
for _ in $(seq 100); do [ -s "$out/pid" ] && break; sleep 0.05; done
kill -TERM "$launcher"
wait "$launcher"
sleep 0.2
[ -s "$out/listpath" ] || fail "kairon-files (stopped): Kairon never started"
[ ! -e "$(cat "$out/listpath")" ] || fail "kairon-files (stopped): the list file is left behind"
if kill -0 "$(cat "$out/pid")" 2>/dev/null; then
  fail "kairon-files (stopped): Kairon still runs"
  kill "$(cat "$out/pid")"
fi

# Kairon next to the launcher wins over one on the PATH; alone, the launcher uses the PATH.
mkdir -p "$scratch/other" "$scratch/alone"
printf '#!/bin/sh\nexit 7\n' >"$scratch/other/kairon"
chmod +x "$scratch/other/kairon"
reset_out
PATH="$scratch/other:$PATH" "$bin/kairon-files" a.jpg || fail "kairon-files took the kairon on the PATH over its own"
cp "$bin/kairon-files" "$scratch/alone/"
PATH="$scratch/other:$PATH" "$scratch/alone/kairon-files" a.jpg
[ $? = 7 ] || fail "kairon-files alone did not take the kairon on the PATH"

# --- the file managers ----------------------------------------------------------------------

# The selection: three files (one with a blank, one with non-ASCII letters, one under a
# folder whose name holds quotes) and a folder, as Ctrl+A selects one along with the files.
panel=$scratch/selection
quoted="$panel/Mum's \"best\""
mkdir -p "$quoted" "$panel/sub folder"
selection=("$panel/a b.jpg" "$panel/Élodie ÄÖü 日本.jpg" "$quoted/c.jpg" "$panel/sub folder")
touch "${selection[@]:0:3}"

# True when the stand-in got a list file naming exactly the selection, in order, names
# taken relative to the folder it was started in, the folder with its trailing slash.
opens_exactly_selection() {
  local label=$1 line resolved i=0
  [ -s "$out/list" ] || { fail "$label: Kairon was not started"; return; }
  if [ "$(head -c 3 "$out/list" | od -An -tx1 | tr -d ' ')" = efbbbf ] ||
     grep -q $'\r' "$out/list"; then
    fail "$label: list file with a byte-order mark or CR"
  fi
  while IFS= read -r line; do
    [[ $line == /* ]] || line="$(cat "$out/cwd")/$line"
    resolved=$(readlink -f -- "$line")
    [ "$resolved" = "$(readlink -f -- "${selection[$i]}")" ] ||
      fail "$label: entry $i is '$line', not '${selection[$i]}'"
    [ -d "${selection[$i]}" ] && [[ $line != */ ]] && fail "$label: the folder '$line' has no trailing slash"
    i=$((i + 1))
  done <"$out/list"
  [ "$i" = 4 ] || fail "$label: $i entries instead of 4"
}

# The integrations run with a PATH that lacks the install's bin folder, as a file manager
# started from a desktop session often has for an install under ~/.local.
check_host() {
  local label=$1 host=$2 file=$3 path=${4:-/usr/bin:/bin}
  reset_out
  PATH=$path "$python" "$here/hosts.py" "$host" "$file" "$panel" "${selection[@]}" ||
    fail "$label: the host's stand-in ended non-zero"
  opens_exactly_selection "$label"
}

fm=$share/kairon
# The entries of the hosts that read a system folder are installed there; the others wait
# under share/kairon for kairon-entries or the user's step.
servicemenu=$share/kio/servicemenus/kairon-setdates.desktop
nemo_action=$share/nemo/actions/kairon.nemo_action
fm_action=$share/file-manager/actions/kairon-setdates.desktop
sendto=$share/Thunar/sendto/kairon-setdates.desktop
for file in "$servicemenu" "$nemo_action" "$fm_action" "$sendto" "$fm/thunar/uca.xml" \
            "$fm/nautilus/Set dates with Kairon" "$fm/krusader/kairon-useraction.xml" \
            "$fm/doublecmd/kairon-button.txt"; do
  [ -f "$file" ] || fail "not installed: $file"
done
for file in dolphin nemo file-manager-actions thunar/kairon-sendto.desktop thunar/add-action.sh; do
  [ ! -e "$fm/$file" ] || fail "installed in share/kairon as well: $file"
done
header=DOUBLECMD#TOOLBAR#XMLDATA
tail -c +$((${#header} + 1)) "$fm/doublecmd/kairon-button.txt" | xmllint --noout - ||
  fail "Double Commander button: not XML after its clipboard header"
xmllint --noout "$fm/krusader/kairon-useraction.xml" || fail "Krusader user action: not XML"
xmllint --noout "$fm/thunar/uca.xml" || fail "Thunar custom action: not XML"
sh -n "$fm/nautilus/Set dates with Kairon" || fail "Nautilus script: not a shell script"
desktop-file-validate "$share/applications/kairon.desktop" || fail "desktop entry: not valid"
desktop-file-validate "$sendto" || fail "Thunar's Send To entry: not valid"

check_host "Double Commander toolbar button" doublecmd "$fm/doublecmd/kairon-button.txt"
check_host "Krusader user action" krusader "$fm/krusader/kairon-useraction.xml"
check_host "Dolphin service menu" dolphin "$servicemenu"
check_host "Nautilus script" nautilus "$fm/nautilus/Set dates with Kairon"
check_host "Thunar custom action" thunar "$fm/thunar/uca.xml"
# Thunar's Send To starts the entry for the folders of a selection apart from its files:
# the folders' start opens nothing, the files' start opens Kairon once, on the files.
reset_out
PATH=/usr/bin:/bin "$python" "$here/hosts.py" thunar-sendto "$sendto" "$panel" "${selection[@]}" ||
  fail "Thunar Send To: the host's stand-in ended non-zero"
[ "$(wc -l <"$out/starts" 2>/dev/null)" = 1 ] ||
  fail "Thunar Send To: Kairon started $(wc -l <"$out/starts" 2>/dev/null) times, not once"
[ "$(sed 's|.*/||' "$out/list" 2>/dev/null | tr '\n' ';')" = "a b.jpg;Élodie ÄÖü 日本.jpg;c.jpg;" ] ||
  fail "Thunar Send To: the list is '$(tr '\n' ';' <"$out/list" 2>/dev/null)', not the three files"
check_host "Nemo action" nemo "$nemo_action"
check_host "PCManFM-Qt / Caja action" file-manager-actions "$fm_action"
check_host "desktop entry (Open with)" application "$share/applications/kairon.desktop" "$PATH"
[ -z "$(ls -A "$TMPDIR")" ] || fail "list files left in TMPDIR: $(ls -A "$TMPDIR")"

# --- kairon-entries ------------------------------------------------------------------------

# In a fresh home, with Thunar's own actions in the system's uca.xml and a stand-in for
# Thunar that notes when it is asked to quit: add, add again, remove, for both hosts;
# other actions and other programs' files stay.
entries_home=$scratch/entries-home
entries_bin=$scratch/entries-bin
mkdir -p "$entries_home" "$entries_bin" "$scratch/xdg/Thunar"
cat >"$scratch/xdg/Thunar/uca.xml" <<'UCA'
<?xml version="1.0" encoding="UTF-8"?>
<actions>
<action>
	<icon>utilities-terminal</icon>
	<name>Open Terminal Here</name>
	<unique-id>1111111111-1</unique-id>
	<command>exo-open --working-directory %f --launch TerminalEmulator</command>
	<patterns>*</patterns>
	<directories/>
</action>
</actions>
UCA
printf '#!/bin/sh\necho "$*" >>"%s/thunar-calls"\n' "$scratch" >"$entries_bin/thunar"
chmod +x "$entries_bin/thunar"
entries() {
  HOME=$entries_home XDG_CONFIG_DIRS=$scratch/xdg PATH="$entries_bin:/usr/bin:/bin" \
    "$bin/kairon-entries" "$@" >/dev/null
}
uca=$entries_home/.config/Thunar/uca.xml
script="$entries_home/.local/share/nautilus/scripts/Set dates with Kairon"
kairon_actions() { grep -c '<unique-id>kairon-set-dates-1</unique-id>' "$uca"; }
entries add thunar && entries add thunar || fail "kairon-entries add thunar ended non-zero"
[ "$(kairon_actions)" = 1 ] || fail "kairon-entries add thunar: $(kairon_actions) Kairon actions, not 1"
grep -q 'Open Terminal Here' "$uca" || fail "kairon-entries add thunar: Thunar's own action is gone"
xmllint --noout "$uca" || fail "kairon-entries add thunar: uca.xml is no XML"
grep -qx -- -q "$scratch/thunar-calls" || fail "kairon-entries add thunar: Thunar was not closed first"
check_host "Thunar custom action (kairon-entries)" thunar "$uca"
entries remove thunar || fail "kairon-entries remove thunar ended non-zero"
[ "$(kairon_actions)" = 0 ] || fail "kairon-entries remove thunar: the action is still there"
grep -q 'Open Terminal Here' "$uca" || fail "kairon-entries remove thunar: Thunar's own action is gone"
xmllint --noout "$uca" || fail "kairon-entries remove thunar: uca.xml is no XML"
entries add nautilus || fail "kairon-entries add nautilus ended non-zero"
[ -x "$script" ] || fail "kairon-entries add nautilus: no executable script"
check_host "Nautilus script (kairon-entries)" nautilus "$script"
entries remove nautilus || fail "kairon-entries remove nautilus ended non-zero"
[ ! -e "$script" ] || fail "kairon-entries remove nautilus: the script is still there"
# remove all: the hand-made copies go, another program's file with a like name stays.
hand=$entries_home/.local/share
install -D "$servicemenu" "$hand/kio/servicemenus/kairon-setdates.desktop"
install -D "$nemo_action" "$hand/nemo/actions/kairon.nemo_action"
mkdir -p "$hand/file-manager/actions"
echo '[Desktop Entry]' >"$hand/file-manager/actions/kairon-setdates.desktop"
entries add thunar && entries add nautilus && entries remove all ||
  fail "kairon-entries remove all ended non-zero"
[ "$(kairon_actions)" = 0 ] && [ ! -e "$script" ] &&
  [ ! -e "$hand/kio/servicemenus/kairon-setdates.desktop" ] &&
  [ ! -e "$hand/nemo/actions/kairon.nemo_action" ] ||
  fail "kairon-entries remove all: an entry is left"
[ -e "$hand/file-manager/actions/kairon-setdates.desktop" ] ||
  fail "kairon-entries remove all: removed a file that is not Kairon's"
HOME=$entries_home "$bin/kairon-entries" add dolphin >/dev/null 2>&1
[ $? = 2 ] || fail "kairon-entries add dolphin: not refused with 2"

# --- large selections -----------------------------------------------------------------------

# Files whose full names are 72 characters long, as the hosts start the command for them:
# every entry that comes with the installation takes 20,000; the two that go through the
# shell's one string (Thunar's custom action) or environment variables (Nautilus' script)
# take what the README says and are refused by the system beyond it.
large="$scratch/large selection"
mkdir -p "$large"
pad=$((72 - ${#large} - 1 - 10 - 4))
[ "$pad" -gt 0 ] || fail "the scratch folder's name is too long for 72-character names"
filler=$(printf "%${pad}s" '' | tr ' ' x)
large_names=$scratch/large-names
for i in $(seq -w 100000 119999); do printf '%s\0' "$large/IMG_$i$filler.jpg"; done >"$large_names"
(cd "$large" && sed -z 's|.*/||' "$large_names" | xargs -0 touch)

# True when the stand-in got exactly the first COUNT of the large selection.
opens_large() {
  local label=$1 host=$2 file=$3 count=$4
  reset_out
  head -z -n "$count" "$large_names" >"$scratch/names"
  "$python" "$here/hosts.py" "$host" "$file" "$large" "@$scratch/names" 2>"$scratch/host.err" ||
    { fail "$label, $count files: $(tail -n 1 "$scratch/host.err")"; return; }
  # The names alone: a host's own list file (Double Commander's) holds the full paths.
  cmp -s <(sed 's|.*/||' "$out/list") <(sed -z 's|.*/||' "$scratch/names" | tr '\0' '\n') ||
    fail "$label, $count files: the list file is not the $count names"
}
refuses_large() {
  local label=$1 host=$2 file=$3 count=$4
  reset_out
  head -z -n "$count" "$large_names" >"$scratch/names"
  if "$python" "$here/hosts.py" "$host" "$file" "$large" "@$scratch/names" 2>/dev/null ||
     [ -e "$out/list" ]; then
    fail "$label: $count files open; the README's limit is out of date"
  fi
}
while IFS='|' read -r label host file opens refused; do
  opens_large "$label" "$host" "$file" "$opens"
  [ -z "$refused" ] || refuses_large "$label" "$host" "$file" "$refused"
done <<EOF
Dolphin service menu|dolphin|$servicemenu|20000|
Nemo action|nemo|$nemo_action|20000|
PCManFM-Qt / Caja action|file-manager-actions|$fm_action|20000|
Thunar Send To|thunar-sendto|$sendto|20000|
Krusader user action|krusader|$fm/krusader/kairon-useraction.xml|20000|
Double Commander toolbar button|doublecmd|$fm/doublecmd/kairon-button.txt|20000|
Thunar custom action|thunar|$fm/thunar/uca.xml|1700|1800
Nautilus script|nautilus|$fm/nautilus/Set dates with Kairon|1500|1700
EOF
[ -z "$(ls -A "$TMPDIR")" ] || fail "large selections: list files left in TMPDIR: $(ls -A "$TMPDIR")"

# --- icon and man page ----------------------------------------------------------------------

xmllint --noout "$share/icons/hicolor/scalable/apps/kairon.svg" || fail "icon: SVG not XML"
for size in 16 24 32 48 64 128 256; do
  png=$share/icons/hicolor/${size}x${size}/apps/kairon.png
  file -b "$png" | grep -q "PNG image data, $size x $size" || fail "icon: $png is not $size x $size"
done
for page in kairon kairon-restore; do
  warnings=$(groff -man -ww -z -Tutf8 "$share/man/man1/$page.1" 2>&1)
  [ -z "$warnings" ] || fail "man page $page: $warnings"
done
for section in ARGUMENTS "LIST FILE" KEYS "FILE TIMES" UNDO "EXIT STATUS"; do
  grep -q "^\.SH \"\?$section" "$share/man/man1/kairon.1" || fail "man page: no section $section"
done

[ "$failures" = 0 ] && echo "all packaging checks passed"
exit $((failures > 0))
