#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Varnel entier authors
# The Windows program beside a network drive that stops answering, under Wine on Xvfb: drive E:
# is a FUSE share of the tests (tests/fuse/slowfs.cpp), mounted only in this script's own mount
# namespace, in a copy of the Wine prefix. Once the window is up the share hangs; the input drive
# list is dropped down, E: picked, then Z: and E: five times over, while the window is pinged
# (_NET_WM_PING) every 10 ms: the window must answer every ping within a second (before, it
# froze on the drive list until the share answered). Two pictures are left in SHOTS: the list
# marking E: « (ne répond pas) », and E:'s folders once the share answers again. (Wine itself
# waits on a dead drive while it starts a process, so the share answers while the program starts.)
# Usage: tests/windows/dead-drive.sh ARCHIVE.zip WINE_PREFIX SHOTS_FOLDER   (CTest runs it)
set -euo pipefail
# shellcheck source=common.sh
. "$(dirname "${BASH_SOURCE[0]}")/common.sh"

if [ "${VARNEL_DEAD_DRIVE_INNER:-}" != 1 ]; then
  needs wine wineboot wineserver unzip xvfb-run xdotool g++ gcc pkg-config
  pkg-config --exists fuse3 x11 || not_run_here "libfuse3-dev ou libx11-dev n'est pas installé."
  unshare -m true 2>/dev/null || not_run_here "pas d'espace de montage privé possible ici."
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' EXIT
  echo "== Un lecteur réseau qui ne répond plus, sous Wine"
  g++ -std=c++20 -O2 -o "$work/slowfs" "$root/tests/fuse/slowfs.cpp" \
    $(pkg-config --cflags --libs fuse3)
  gcc -O2 -o "$work/ping" "$root/tests/launch/ping_window.c" -lX11
  (cd "$work" && unzip -q "$(realpath "$1")")
  # A copy of the checks' prefix, made once: E: is linked in this copy alone.
  [ -d "$2/drive_c" ] || WINEPREFIX="$2" WINEDEBUG=-all wineboot -i >/dev/null 2>&1
  WINEPREFIX="$2" wineserver -w
  cp -a "$2" "$work/prefix"
  VARNEL_DEAD_DRIVE_INNER=1 WORK="$work" unshare -m bash "$0" "$@"
  exit $?
fi
program="$WORK/varnel-entier/varnel-entier.exe"
shots="$(realpath "$3")"

# --- In the private mount namespace ---------------------------------------------------------
mount --make-rprivate /
mkdir -p "$WORK/partage/profils" "$WORK/part" "$WORK/demis"
cp "$root/tests/data/demi_exemple.dat" "$WORK/partage/profils/demi.dat"
cp "$root/tests/data/demi_exemple.dat" "$WORK/demis/demi.dat"
echo 0 >"$WORK/controle"
"$WORK/slowfs" "$WORK/partage" "$WORK/controle" "$WORK/part" \
  -o fsname=//serveur/partage,subtype=sshfs &
fs=$!
ending() {
  echo 0 >"$WORK/controle" # a hung request answered, so that nothing waits on the unmount
  WINEPREFIX="$WORK/prefix" wineserver -k 2>/dev/null || true
  kill "$fs" 2>/dev/null || true
  umount -l "$WORK/part" 2>/dev/null || true
}
trap ending EXIT
for _ in $(seq 1 100); do
  grep -q " $WORK/part " /proc/self/mountinfo && break
  sleep 0.05
done
ln -sfn "$WORK/part" "$WORK/prefix/dosdevices/e:"
export WINEPREFIX="$WORK/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset WINEPATH QT_PLUGIN_PATH QT_QPA_PLATFORM QT_QPA_FONTDIR
export WORK SHOTS="$shots" SHOT="$root/scripts/window-shot"
cd "$WORK/demis"
xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  set -euo pipefail
  program="$1"
  # Wine starts its desktop with the first program, on this display.
  wineboot -u >/dev/null 2>&1 || true
  wine "$program" & pid=$!
  trap "kill $pid 2>/dev/null || true; wineserver -k 2>/dev/null || true" EXIT
  wid=$("$WINDOW_NAMED" "varnels entiers" 120)
  [ -n "$wid" ] || { echo "La fenêtre ne s'\''est pas ouverte sous Wine." >&2; exit 1; }
  sleep 1
  echo hang >"$WORK/controle"
  sleep 2 # what the kernel keeps of the share'\''s root expires
  xdotool windowfocus --sync "$wid"
  key() { xdotool key --window "$wid" --delay 150 "$@"; sleep 0.5; }
  "$WORK/ping" "$wid" 12 >"$WORK/ping.txt" & pinger=$!
  key alt+Down
  key Escape
  key e
  sleep 2.5
  xdotool key --window "$wid" alt+Down
  sleep 0.5
  "$SHOT" "$wid" "$SHOTS/fenetre-windows-lecteur-mort.png"
  key Escape
  for _ in 1 2 3 4 5; do key z; key e; done
  wait "$pinger"
  read -r pings worst unanswered <"$WORK/ping.txt"
  echo "Pendant les choix : $pings pings, le plus lent $worst ms, $unanswered sans réponse"
  [ "$unanswered" = 0 ] && [ "$worst" -lt 1000 ] ||
    { echo "La fenêtre a cessé de répondre (${worst} ms)." >&2; exit 1; }
  echo 0 >"$WORK/controle"
  sleep 1
  key z
  key e
  sleep 2
  "$SHOT" "$wid" "$SHOTS/fenetre-windows-lecteur-revenu.png"
  xdotool key --window "$wid" alt+F4
' _ "$program"
echo "Sous Wine, la fenêtre a répondu pendant que E: ne répondait pas."
echo "Captures : $shots/fenetre-windows-lecteur-mort.png, $shots/fenetre-windows-lecteur-revenu.png"
