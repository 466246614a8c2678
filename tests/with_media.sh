#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Varnel entier authors
# Runs a test with the media users carry files on, each through Debian's own driver, mounted in a
# private mount namespace made here, so that no other program of the machine ever sees them:
#   VARNEL_MEDIA_EXFAT  an exFAT USB stick (exfat-fuse, on a loop device)
#   VARNEL_MEDIA_FAT    a FAT32 USB stick (fusefat, on a loop device)
#   VARNEL_MEDIA_NTFS   an NTFS disk shared with Windows (ntfs-3g, on a loop device)
#   VARNEL_MEDIA_SSHFS  an SSH share (sshfs, to this machine's own SFTP server)
#   VARNEL_MEDIA_PULLED an exFAT stick of its own, that the test pulls out by ending
#                       VARNEL_MEDIA_PULLED_DRIVER, its driver's process
# The mounts end with the namespace; the loop devices are detached and the images removed on
# every exit. Where no namespace or no loop device can be had, the test runs without them and
# says which cases it could not try.
set -u
test="$1"
shift
if [ "${VARNEL_MEDIA_INSIDE:-}" != 1 ]; then
  VARNEL_OUTER_MOUNTS=$(readlink /proc/self/ns/mnt)
  export VARNEL_OUTER_MOUNTS
  if unshare -m --propagation private true 2>/dev/null; then
    VARNEL_MEDIA_INSIDE=1 exec unshare -m --propagation private sh "$0" "$test" "$@"
  fi
  exec "$test" "$@"
fi

work=$(mktemp -d)
cleanup() {
  for point in "$work"/m-*; do
    umount -l "$point" 2>/dev/null
  done
  # A driver lets go of its device once it has seen its file system unmounted: until then the
  # device cannot be detached.
  for loop in $(for made in "$work"/*.img; do losetup -n -O NAME -j "$made" 2>/dev/null; done); do
    tries=0
    until losetup -d "$loop" 2>/dev/null || [ "$tries" -gt 100 ]; do
      tries=$((tries + 1))
      sleep 0.05
    done
    [ "$tries" -gt 100 ] && echo "with_media.sh : $loop n'a pas pu être détaché." >&2
  done
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

# An image of SIZE MiB made by MKFS, on a loop device of its own; its device, or nothing.
image() { # NAME SIZE MKFS...
  name="$1" size="$2"
  shift 2
  truncate -s "${size}M" "$work/$name.img" || return 1
  "$@" "$work/$name.img" >/dev/null 2>&1 || return 1
  losetup -f --show "$work/$name.img" 2>/dev/null
}

# Waits until something is mounted at a place.
mounted() {
  tries=0
  while ! grep -q " $1 " /proc/self/mountinfo; do
    tries=$((tries + 1))
    [ "$tries" -gt 200 ] && return 1
    sleep 0.05
  done
}

if device=$(image exfat 256 mkfs.exfat) && mkdir "$work/m-exfat" &&
  mount.exfat-fuse "$device" "$work/m-exfat" >/dev/null 2>&1 && mounted "$work/m-exfat"; then
  export VARNEL_MEDIA_EXFAT="$work/m-exfat"
fi
if device=$(image fat 256 mkfs.vfat -F 32) && mkdir "$work/m-fat" &&
  fusefat -o rw+ "$device" "$work/m-fat" >/dev/null 2>&1 && mounted "$work/m-fat"; then
  export VARNEL_MEDIA_FAT="$work/m-fat"
fi
if device=$(image ntfs 256 mkntfs -q -F) && mkdir "$work/m-ntfs" &&
  ntfs-3g "$device" "$work/m-ntfs" >/dev/null 2>&1 && mounted "$work/m-ntfs"; then
  export VARNEL_MEDIA_NTFS="$work/m-ntfs"
fi
# The SFTP server of this machine, started by sshfs in place of ssh: the share's « server » is a
# folder of this machine, reached through the SFTP protocol as any SSH share is.
sftp_server=""
for candidate in /usr/lib/openssh/sftp-server /usr/libexec/sftp-server /usr/lib/sftp-server; do
  [ -x "$candidate" ] && sftp_server="$candidate" && break
done
if [ -n "$sftp_server" ] && mkdir "$work/serveur" "$work/m-sshfs"; then
  printf '#!/bin/sh\nexec %s\n' "$sftp_server" >"$work/ssh"
  chmod +x "$work/ssh"
  if sshfs -o "ssh_command=$work/ssh" "localhost:$work/serveur" "$work/m-sshfs" >/dev/null 2>&1 &&
    mounted "$work/m-sshfs"; then
    export VARNEL_MEDIA_SSHFS="$work/m-sshfs"
  fi
fi
if device=$(image pulled 256 mkfs.exfat) && mkdir "$work/m-pulled" &&
  mount.exfat-fuse "$device" "$work/m-pulled" >/dev/null 2>&1 && mounted "$work/m-pulled"; then
  driver=""
  for process in /proc/[0-9]*; do
    if tr '\0' ' ' <"$process/cmdline" 2>/dev/null | grep -q "exfat-fuse $device "; then
      driver=${process#/proc/}
    fi
  done
  if [ -n "$driver" ]; then
    export VARNEL_MEDIA_PULLED="$work/m-pulled" VARNEL_MEDIA_PULLED_DRIVER="$driver"
  fi
fi
"$test" "$@"
