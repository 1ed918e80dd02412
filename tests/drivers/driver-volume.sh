#!/usr/bin/env bash
# Runs the driver volume test (argument 2) on a volume of one kind (argument 1: fat32, exfat,
# ntfs or sshfs) mounted through Debian's FUSE driver for it, in a temporary folder of its
# own: an image file (exFAT on a loop device, which its driver needs), or a folder shared by
# an sshd started here on 127.0.0.1 alone. The test remounts the volume through this script
# (argument "remount") and runs kairon-restore (argument 3). Exit 77 (skipped), with the
# reason, where the volume cannot be made here.
set -u

if [ "${1:-}" = remount ]; then
  # remount <work>: the volume's own unmount and mount, as saved in the work folder.
  work=$2
  # shellcheck source=/dev/null
  . "$work/volume"
  unmount_volume && mount_volume
  exit $?
fi

kind=$1 test=$2 restore=$3
work=$(mktemp -d)
mnt=$work/mnt
mkdir "$mnt"

skip() {
  echo "skipped: no $kind volume can be mounted here: $*"
  exit 77
}

cleanup() {
  if [ -f "$work/volume" ]; then
    # shellcheck source=/dev/null
    . "$work/volume"
    unmount_volume
  fi
  [ -n "${loop:-}" ] && losetup -d "$loop"
  [ -n "${sshd:-}" ] && kill "$sshd" && wait "$sshd"
  rm -rf "$work"
}
trap cleanup EXIT

export PATH=$PATH:/usr/sbin:/sbin
[ -e /dev/fuse ] || skip "no /dev/fuse"
need() {
  for tool in "$@"; do
    command -v "$tool" >/dev/null || skip "$tool is missing (scripts/install-deps.sh installs it)"
  done
}
need stat getfattr mountpoint fusermount3

# The volume's mount and unmount, written to $work/volume so that "remount" runs the same.
# A driver runs in the foreground under this script, which waits for its mount to show and,
# after an unmount, for the driver to end: only then is everything on the image.
cat >"$work/volume" <<EOF
mnt=$(printf %q "$mnt") work=$(printf %q "$work")
mounted() { mountpoint -q "\$mnt"; }
wait_for() { for _ in \$(seq 600); do "\$@" && return 0; sleep 0.05; done; return 1; }
unmount_volume() {
  mounted || return 0
  fusermount3 -u "\$mnt" 2>/dev/null || umount "\$mnt" || return 1
  [ -f "\$work/driver.pid" ] || return 0
  local pid; pid=\$(cat "\$work/driver.pid")
  wait_for eval '! kill -0 '"\$pid"' 2>/dev/null'
}
start_driver() {
  ( "\$@" >>"\$work/driver.log" 2>&1 & echo \$! >"\$work/driver.pid" )
  wait_for mounted || { cat "\$work/driver.log"; return 1; }
}
EOF

case $kind in
  fat32)
    need fusefat mkfs.vfat
    truncate -s 64M "$work/fat.img" && mkfs.vfat -F 32 -n KAIRON "$work/fat.img" >/dev/null ||
      skip "mkfs.vfat failed"
    # fusefat converts FAT's local times by the wrong offset outside UTC (every time it
    # writes comes back an offset away): it runs in UTC.
    echo "mount_volume() { TZ=UTC start_driver fusefat -f -o rw+ $(printf %q "$work/fat.img") \"\$mnt\"; }" >>"$work/volume"
    ;;
  exfat)
    need mount.exfat-fuse mkfs.exfat losetup
    truncate -s 64M "$work/exfat.img" && mkfs.exfat "$work/exfat.img" >/dev/null || skip "mkfs.exfat failed"
    # exfat-fuse mounts a block device only: the image on a loop device.
    loop=$(losetup -f --show "$work/exfat.img" 2>/dev/null) ||
      skip "no loop device for the image (exfat-fuse needs a block device)"
    # It goes to the background itself; its unmount waits for it (a block device's).
    echo "mount_volume() { mount.exfat-fuse $(printf %q "$loop") \"\$mnt\" >>\"\$work/driver.log\" 2>&1 && wait_for mounted; }" >>"$work/volume"
    ;;
  ntfs)
    need ntfs-3g mkntfs
    truncate -s 64M "$work/ntfs.img" && mkntfs -F -f -q "$work/ntfs.img" >/dev/null 2>&1 ||
      skip "mkntfs failed"
    echo "mount_volume() { start_driver ntfs-3g -o no_detach $(printf %q "$work/ntfs.img") \"\$mnt\"; }" >>"$work/volume"
    ;;
  sshfs)
    need sshfs ssh-keygen sshd
    mkdir "$work/share"
    ssh-keygen -q -t ed25519 -N '' -f "$work/host_key" && ssh-keygen -q -t ed25519 -N '' -f "$work/user_key" &&
      cp "$work/user_key.pub" "$work/authorized_keys" || skip "ssh-keygen failed"
    # A port nothing listens on now, on 127.0.0.1 alone.
    port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])' 2>/dev/null) ||
      skip "python3 is missing to find a free port"
    cat >"$work/sshd_config" <<EOF
ListenAddress 127.0.0.1
Port $port
HostKey $work/host_key
AuthorizedKeysFile $work/authorized_keys
PidFile none
PasswordAuthentication no
KbdInteractiveAuthentication no
PermitRootLogin prohibit-password
StrictModes no
UsePAM no
Subsystem sftp internal-sftp
EOF
    # sshd needs its privilege separation folder, which a fresh machine may lack.
    [ -d /run/sshd ] || mkdir -p /run/sshd 2>/dev/null
    "$(command -v sshd)" -D -f "$work/sshd_config" -E "$work/sshd.log" &
    sshd=$!
    listening() { (echo >"/dev/tcp/127.0.0.1/$port") 2>/dev/null; }
    for _ in $(seq 600); do listening && break; kill -0 "$sshd" 2>/dev/null || break; sleep 0.05; done
    listening || skip "sshd did not start: $(cat "$work/sshd.log")"
    options="port=$port,IdentityFile=$work/user_key,StrictHostKeyChecking=no,UserKnownHostsFile=/dev/null,BatchMode=yes"
    echo "mount_volume() { start_driver sshfs -f -o $(printf %q "$options") $(printf %q "$(id -un)@127.0.0.1:$work/share") \"\$mnt\"; }" >>"$work/volume"
    ;;
  *)
    echo "unknown volume kind: $kind"
    exit 2
    ;;
esac

# shellcheck source=/dev/null
. "$work/volume"
mount_volume || skip "the driver could not mount it: $(cat "$work/driver.log" 2>/dev/null)"
echo "on $kind through its FUSE driver"
KAIRON_DRIVER_KIND=$kind KAIRON_DRIVER_FOLDER=$mnt KAIRON_RESTORE=$restore \
  KAIRON_DRIVER_REMOUNT="bash $(printf %q "$0") remount $(printf %q "$work")" "$test"
