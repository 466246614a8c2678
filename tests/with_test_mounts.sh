#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Varnel entier authors
# Runs a test with two small file systems of its own, mounted in a private mount namespace (as
# root, or in a user namespace where the kernel allows it):
#   VARNEL_READONLY_DIR  a read-only file system holding existant.dat;
#   VARNEL_SMALL_FS_DIR  a writable file system of 64 KiB, for a full disk.
#   VARNEL_OUTER_MOUNTS  the mount namespace the test was started from, so that a test that
#                        mounts more (a FUSE share that hangs) can check it is in its own.
# Where neither namespace is possible the test runs without them and skips those cases.
set -u
VARNEL_OUTER_MOUNTS=$(readlink /proc/self/ns/mnt)
export VARNEL_OUTER_MOUNTS
test="$1"
shift
readonly_dir=$(mktemp -d)
small_dir=$(mktemp -d)
trap 'rmdir "$readonly_dir" "$small_dir" 2>/dev/null' EXIT
inner='mount -t tmpfs -o size=1m tmpfs "$1" && printf earlier > "$1/existant.dat" &&
       mount -o remount,bind,ro "$1" && mount -t tmpfs -o size=64k,mode=1777 tmpfs "$2" &&
       VARNEL_READONLY_DIR="$1" VARNEL_SMALL_FS_DIR="$2" && export VARNEL_READONLY_DIR VARNEL_SMALL_FS_DIR &&
       test="$3" && shift 3 && "$test" "$@"'
for namespace in "unshare -m" "unshare -r -m"; do
  if $namespace true 2>/dev/null; then
    $namespace sh -c "$inner" sh "$readonly_dir" "$small_dir" "$test" "$@"
    exit $?
  fi
done
"$test" "$@"
