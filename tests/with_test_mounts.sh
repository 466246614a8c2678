#!/bin/sh
# Runs a test with VARNEL_READONLY_DIR naming a read-only file system that holds existant.dat,
# mounted in a private mount namespace: as root, or in a user namespace where the kernel allows
# it. Where neither is possible the test runs without it and skips that case.
set -u
test="$1"
shift
dir=$(mktemp -d)
trap 'rmdir "$dir" 2>/dev/null' EXIT
inner='mount -t tmpfs -o size=1m tmpfs "$1" && printf earlier > "$1/existant.dat" &&
       mount -o remount,ro "$1" && dir="$1" && test="$2" && shift 2 &&
       VARNEL_READONLY_DIR="$dir" "$test" "$@"'
for namespace in "unshare -m" "unshare -r -m"; do
  if $namespace true 2>/dev/null; then
    $namespace sh -c "$inner" sh "$dir" "$test" "$@"
    exit $?
  fi
done
"$test" "$@"
