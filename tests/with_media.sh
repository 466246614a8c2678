#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Varnel entier authors
# Runs a test with the media users carry files on, each through Debian's own driver, mounted in a
# private mount namespace made here, so that no other program of the machine ever sees them:
#   VARNEL_MEDIA_EXFAT  an exFAT USB stick (exfat-fuse, on a loop device)
#   VARNEL_MEDIA_FAT    a FAT32 USB stick (fusefat, on a loop device)
#   VARNEL_MEDIA_NTFS   an NTFS disk shared with Windows (ntfs-3g, on a loop device)
#   VARNEL_MEDIA_SSHFS  an SSH share (sshfs, to this machine's own SFTP server)
#   VARNEL_MEDIA_SMB    an SMB share (smbd on the loopback of a network namespace of its own,
#                       mounted with rclone, as users mount a NAS), without rclone's cache
#   VARNEL_MEDIA_SMB_CACHED  the same share, mounted again with rclone's cache of writes
#   VARNEL_MEDIA_PULLED an exFAT stick of its own, that the test pulls out by ending
#                       VARNEL_MEDIA_PULLED_DRIVER, its driver's process
# The mounts end with the namespace; the loop devices are detached and the images removed on
# every exit. Where no namespace or no loop device can be had, the test runs without them and
# says which cases it could not try.
set -u

# Ends the drivers of what is mounted in WORK, detaches its loop devices and removes it: run by
# the test's own shell as it ends, and by a watcher outside the namespace once that shell has
# ended, however it ended (CTest ends a test past its time with SIGKILL, which no trap sees).
cleanup() { # WORK
  for point in "$1"/m-*; do
    umount -l "$point" 2>/dev/null
  done
  # The drivers end with their mounts, or are ended (a run stopped half-way may leave one busy);
  # a driver lets go of its device only once it has ended.
  for process in /proc/[0-9]*; do
    if { tr '\0' ' ' <"$process/cmdline"; } 2>/dev/null | grep -qF "$1/"; then
      kill -9 "${process#/proc/}" 2>/dev/null
    fi
  done
  for loop in $(for made in "$1"/*.img; do losetup -n -O NAME -j "$made" 2>/dev/null; done); do
    tries=0
    until losetup -d "$loop" 2>/dev/null || [ "$tries" -gt 200 ]; do
      tries=$((tries + 1))
      sleep 0.05
    done
    [ "$tries" -gt 200 ] && echo "with_media.sh : $loop n'a pas pu être détaché." >&2
  done
  rm -rf "$1"
}

if [ "${1:-}" = --nettoyer ]; then
  cleanup "$2"
  exit 0
fi

# Called by the test, inside its namespace: what a medium holds at this moment, as a stick pulled
# out now would hold it. Its driver is stopped while a copy is taken (of the stick's image, or of
# the share's folder on its server), then the copy is shown at DEST, an image through the same
# driver, read-only. --lacher DEST takes the copy away.
#   with_media.sh --copie KIND SOURCE DRIVER DEST    KIND: exfat, fat, ntfs or dossier
if [ "${1:-}" = --copie ]; then
  kind="$2" source="$3" driver="$4" dest="$5"
  PATH="$PATH:/usr/sbin:/sbin"
  kill -STOP "$driver" || exit 1
  if [ "$kind" = dossier ]; then
    mkdir -p "$dest" && cp -a "$source/." "$dest"
  else
    cp --sparse=always "$source" "$dest.img"
  fi
  copied=$?
  kill -CONT "$driver"
  [ "$copied" = 0 ] || exit 1
  [ "$kind" = dossier ] && exit 0
  mkdir -p "$dest" && device=$(losetup -r -f --show "$dest.img") || exit 1
  case "$kind" in
  exfat) mount.exfat-fuse -o ro "$device" "$dest" >/dev/null 2>&1 ;;
  fat) fusefat -o ro "$device" "$dest" >/dev/null 2>&1 ;;
  ntfs) ntfs-3g -o ro "$device" "$dest" >/dev/null 2>&1 ;;
  *) exit 2 ;;
  esac || exit 1
  tries=0
  until grep -q " $dest " /proc/self/mountinfo; do
    tries=$((tries + 1))
    [ "$tries" -gt 200 ] && exit 1
    sleep 0.05
  done
  exit 0
fi
if [ "${1:-}" = --lacher ]; then
  umount "$2" 2>/dev/null
  # The driver lets go of its device once it has ended.
  for loop in $(losetup -n -O NAME -j "$2.img" 2>/dev/null); do
    tries=0
    until losetup -d "$loop" 2>/dev/null || [ "$tries" -gt 200 ]; do
      tries=$((tries + 1))
      sleep 0.05
    done
  done
  rm -rf "$2" "$2.img"
  exit 0
fi
if [ "${1:-}" != --dedans ]; then
  VARNEL_OUTER_MOUNTS=$(readlink /proc/self/ns/mnt)
  export VARNEL_OUTER_MOUNTS
  # A network namespace of its own too, where the system allows one: the SMB server listens on
  # a loopback that no other program sees, so that two runs never share a port.
  namespaces="-m"
  if unshare -m -n --propagation private true 2>/dev/null; then
    namespaces="-m -n"
  elif ! unshare -m --propagation private true 2>/dev/null; then
    exec "$@"
  fi
  work=$(mktemp -d)
  # The watcher: once the shell below (this process, once it has become unshare's) has ended.
  sh -c 'while kill -0 "$1" 2>/dev/null; do sleep 0.5; done; sh "$2" --nettoyer "$3"' \
    _ "$$" "$0" "$work" </dev/null >/dev/null 2>&1 &
  # shellcheck disable=SC2086 # the namespaces' options, split
  exec unshare $namespaces --propagation private sh "$0" --dedans "$work" "$@"
fi
work="$2"
shift 2
test="$1"
shift
trap 'cleanup "$work"' EXIT
# A signal ends the test at once: the shell would otherwise heed it only once the test has ended.
trap 'kill -9 "$child" 2>/dev/null; exit 1' INT TERM HUP

# The tools a medium needs, each with its Debian package: those missing (a release may lack a
# package) are given to the test as VARIABLE_ABSENT, which it names when it skips the medium.
PATH="$PATH:/usr/sbin:/sbin"
needs() { # VARIABLE COMMAND:PACKAGE...
  variable="$1" absent=""
  shift
  for need in "$@"; do
    command -v "${need%%:*}" >/dev/null 2>&1 || absent="$absent ${need#*:}"
  done
  [ -z "$absent" ] && return 0
  export "${variable}_ABSENT=${absent# }"
  return 1
}

# An image of SIZE MiB made by MKFS, on a loop device of its own; its device, or nothing.
image() { # NAME SIZE MKFS...
  name="$1" size="$2"
  shift 2
  truncate -s "${size}M" "$work/$name.img" || return 1
  "$@" "$work/$name.img" >/dev/null 2>&1 || return 1
  losetup -f --show "$work/$name.img" 2>/dev/null
}

# The process of the driver that serves a mount point.
driver_of() { # MOUNT-POINT
  for process in /proc/[0-9]*; do
    if { tr '\0' ' ' <"$process/cmdline"; } 2>/dev/null | grep -qF " $1 "; then
      echo "${process#/proc/}"
      return 0
    fi
  done
  return 1
}

# What the test needs to take a copy of a medium (with_media.sh --copie): VARIABLE_COPY.
copyable() { # VARIABLE KIND SOURCE MOUNT-POINT
  driver=$(driver_of "$4") && export "${1}_COPY=$2 $3 $driver"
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

if needs VARNEL_MEDIA_EXFAT mount.exfat-fuse:exfat-fuse mkfs.exfat:exfatprogs &&
  device=$(image exfat 256 mkfs.exfat) && mkdir "$work/m-exfat" &&
  mount.exfat-fuse "$device" "$work/m-exfat" >/dev/null 2>&1 && mounted "$work/m-exfat"; then
  export VARNEL_MEDIA_EXFAT="$work/m-exfat"
  copyable VARNEL_MEDIA_EXFAT exfat "$work/exfat.img" "$work/m-exfat"
fi
if needs VARNEL_MEDIA_FAT fusefat:fusefat mkfs.vfat:dosfstools &&
  device=$(image fat 256 mkfs.vfat -F 32) && mkdir "$work/m-fat" &&
  fusefat -o rw+ "$device" "$work/m-fat" >/dev/null 2>&1 && mounted "$work/m-fat"; then
  export VARNEL_MEDIA_FAT="$work/m-fat"
  copyable VARNEL_MEDIA_FAT fat "$work/fat.img" "$work/m-fat"
fi
if needs VARNEL_MEDIA_NTFS ntfs-3g:ntfs-3g mkntfs:ntfs-3g &&
  device=$(image ntfs 256 mkntfs -q -F) && mkdir "$work/m-ntfs" &&
  ntfs-3g "$device" "$work/m-ntfs" >/dev/null 2>&1 && mounted "$work/m-ntfs"; then
  export VARNEL_MEDIA_NTFS="$work/m-ntfs"
  copyable VARNEL_MEDIA_NTFS ntfs "$work/ntfs.img" "$work/m-ntfs"
fi
# The SFTP server of this machine, started by sshfs in place of ssh: the share's « server » is a
# folder of this machine, reached through the SFTP protocol as any SSH share is.
sftp_server=""
for candidate in /usr/lib/openssh/sftp-server /usr/libexec/sftp-server /usr/lib/sftp-server; do
  [ -x "$candidate" ] && sftp_server="$candidate" && break
done
[ -n "$sftp_server" ] || export VARNEL_MEDIA_SSHFS_ABSENT=openssh-sftp-server
if [ -n "$sftp_server" ] && needs VARNEL_MEDIA_SSHFS sshfs:sshfs && mkdir "$work/serveur" "$work/m-sshfs"; then
  printf '#!/bin/sh\nexec %s\n' "$sftp_server" >"$work/ssh"
  chmod +x "$work/ssh"
  if sshfs -o "ssh_command=$work/ssh" "localhost:$work/serveur" "$work/m-sshfs" >/dev/null 2>&1 &&
    mounted "$work/m-sshfs"; then
    export VARNEL_MEDIA_SSHFS="$work/m-sshfs"
    copyable VARNEL_MEDIA_SSHFS dossier "$work/serveur" "$work/m-sshfs"
  fi
fi
# An SMB share, served by smbd on the loopback of this network namespace (only where it is the
# test's own), as a guest share, and mounted with rclone as users mount a NAS: once without a
# cache, once with its cache of writes.
smb_tools=1
if ! needs VARNEL_MEDIA_SMB smbd:samba rclone:rclone ip:iproute2; then
  smb_tools=0
  export VARNEL_MEDIA_SMB_CACHED_ABSENT="$VARNEL_MEDIA_SMB_ABSENT"
fi
if [ "$smb_tools" = 1 ] &&
  [ "$(readlink /proc/self/ns/net)" != "$(readlink /proc/1/ns/net 2>/dev/null)" ] &&
  ip link set lo up 2>/dev/null &&
  mkdir "$work/smb" "$work/smb/partage" "$work/m-smb" "$work/m-smb-cached"; then
  cat >"$work/smb/smb.conf" <<EOF
[global]
  server role = standalone server
  map to guest = Bad User
  guest account = nobody
  smb ports = 445
  interfaces = 127.0.0.1
  bind interfaces only = yes
  server min protocol = SMB2
  disable spoolss = yes
  load printers = no
  printcap name = /dev/null
  pid directory = $work/smb
  lock directory = $work/smb
  state directory = $work/smb
  cache directory = $work/smb
  private dir = $work/smb
  ncalrpc dir = $work/smb/ncalrpc
  log file = $work/smb/log
[partage]
  path = $work/smb/partage
  read only = no
  guest ok = yes
  force user = root
EOF
  smbd --foreground --no-process-group "--configfile=$work/smb/smb.conf" </dev/null \
    >"$work/smb/sortie" 2>&1 &
  # Listening: port 445 (01BD) in state LISTEN (0A).
  tries=0
  until grep -q ':01BD 00000000:0000 0A' /proc/net/tcp 2>/dev/null || [ "$tries" -gt 400 ]; do
    tries=$((tries + 1))
    sleep 0.05
  done
  : >"$work/smb/rclone.conf"
  for cache in off writes; do
    point="$work/m-smb"
    [ "$cache" = writes ] && point="$work/m-smb-cached"
    if RCLONE_CONFIG_NAS_TYPE=smb RCLONE_CONFIG_NAS_HOST=127.0.0.1 RCLONE_CONFIG_NAS_USER=guest \
      rclone mount nas:partage "$point" --daemon --config "$work/smb/rclone.conf" \
      --vfs-cache-mode "$cache" --cache-dir "$work/smb/cache-$cache" >/dev/null 2>&1 &&
      mounted "$point"; then
      if [ "$cache" = off ]; then
        export VARNEL_MEDIA_SMB="$point"
        copyable VARNEL_MEDIA_SMB dossier "$work/smb/partage" "$point"
      else
        export VARNEL_MEDIA_SMB_CACHED="$point"
        copyable VARNEL_MEDIA_SMB_CACHED dossier "$work/smb/partage" "$point"
      fi
    fi
  done
fi
if needs VARNEL_MEDIA_PULLED mount.exfat-fuse:exfat-fuse mkfs.exfat:exfatprogs &&
  device=$(image pulled 256 mkfs.exfat) && mkdir "$work/m-pulled" &&
  mount.exfat-fuse "$device" "$work/m-pulled" >/dev/null 2>&1 && mounted "$work/m-pulled"; then
  driver=""
  for process in /proc/[0-9]*; do
    if { tr '\0' ' ' <"$process/cmdline"; } 2>/dev/null | grep -q "exfat-fuse $device "; then
      driver=${process#/proc/}
    fi
  done
  if [ -n "$driver" ]; then
    export VARNEL_MEDIA_PULLED="$work/m-pulled" VARNEL_MEDIA_PULLED_DRIVER="$driver"
  fi
fi
export VARNEL_MEDIA_WORK="$work" VARNEL_MEDIA_SCRIPT="$0"
"$test" "$@" &
child=$!
wait "$child"
