#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Varnel entier authors
# The Windows archive as a user meets it: unzipped into a fresh folder, started under Wine on
# Xvfb with nothing but what the archive holds, and used through its window with the keyboard
# (xdotool): the sample half contour is loaded from the drive Z: where it lies, generated, and
# saved to the root of drive C:, chosen in the output drive list. The saved bytes must be those
# of the Linux build.
# Usage: tests/windows/window.sh ARCHIVE.zip WINE_PREFIX SHOTS_FOLDER   (CTest runs it)
set -euo pipefail
# shellcheck source=common.sh
. "$(dirname "${BASH_SOURCE[0]}")/common.sh"
needs wine wineserver unzip xvfb-run xdotool
zip="$(realpath "$1")"
shots="$3"
export WINEPREFIX="$2" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset WINEPATH QT_PLUGIN_PATH QT_QPA_PLATFORM QT_QPA_FONTDIR

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir "$work/demis"
(cd "$work" && unzip -q "$zip")
cp "$root/tests/data/demi_exemple.dat" "$work/demis/demi.dat"
saved="$WINEPREFIX/drive_c/Varnel entier 12 x 180.dat"
rm -f "$saved"

echo "== L'archive décompressée dans $work, lancée sous Wine"
cd "$work/demis"
# Wine shows a prefix's windows on the display of its session: an earlier check's is over first.
wineserver -w
xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  set -euo pipefail
  program="$1" shots="$2" version="$3"
  wine "$program" & pid=$!
  trap "kill $pid 2>/dev/null || true; wineserver -k 2>/dev/null || true" EXIT
  caption="Génération de fichiers DAT de varnels entiers à partir de demi varnels. v$version"
  wid=$("$WINDOW_NAMED" "^Génération de fichiers DAT" 120)
  [ -n "$wid" ] || { echo "La fenêtre ne s'\''est pas ouverte sous Wine." >&2; exit 1; }
  sleep 2
  title=$(xdotool getwindowname "$wid")
  echo "Fenêtre : « $title »"
  [ "$title" = "$caption" ] || { echo "Titre inattendu." >&2; exit 1; }
  xdotool windowfocus --sync "$wid"
  key() { xdotool key --window "$wid" --delay 150 "$@"; sleep 0.5; }
  shot() { "$SHOT" "$wid" "$1"; }
  # The input drive list has the focus and shows Z:, the drive of the start folder; its list
  # dropped down for the picture.
  key alt+Down
  sleep 1
  shot "$shots/fenetre-windows-lecteurs.png"
  key Escape
  # File_In, Enter: the file under the cursor loads. Bt_Charge, Bt_Process, Enter: generated.
  key Tab Tab Return
  key Tab Tab Return
  # Drv_Out: C: chosen by its letter, then on to Bt_Sauve, which Space presses.
  key Tab c
  key Tab Tab Tab Tab space
  box=$("$WINDOW_NAMED" "Varnel entier 12 x 180.dat" 30)
  [ -n "$box" ] || { echo "Aucune confirmation de sauvegarde." >&2; exit 1; }
  echo "Confirmation : « $(xdotool getwindowname "$box") »"
  shot "$shots/fenetre-windows.png"
  xdotool key --window "$box" Return
  sleep 1
' _ "$work/varnel-entier/varnel-entier.exe" "$shots" "$(project_version)"

if ! cmp -s "$saved" "$root/tests/data/entier_exemple.dat"; then
  echo "Le fichier sauvé sous Wine ($saved) n'a pas les octets attendus." >&2
  exit 1
fi
rm -f "$saved"
echo "Sous Wine, l'archive s'ouvre, charge depuis Z:, sauve sur C: les octets de la version Linux."
echo "Captures : $shots/fenetre-windows.png, $shots/fenetre-windows-lecteurs.png"
