#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Varnel entier authors
# Runs a test as an ordinary user: root passes every permission check, so permission faults are
# only real for someone else. As root, the test binary is copied where that user can run it.
set -u
test="$1"
shift
if [ "$(id -u)" -ne 0 ]; then
  exec "$test" "$@"
fi
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cp "$test" "$dir/"
chmod 755 "$dir" "$dir/$(basename "$test")"
cd "$dir"
setpriv --reuid=65534 --regid=65534 --clear-groups \
  env HOME="$dir" XDG_RUNTIME_DIR= "$dir/$(basename "$test")" "$@"
