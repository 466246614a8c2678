#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Varnel entier authors
# The Windows archive, and the folder its installer installs, start on their own: in a Wine
# prefix made for this check alone, with nothing else on the programs' DLL path (no WINEPATH, no
# Qt of the cache, no MinGW folder), varnel-entier.com converts a half contour into the bytes of
# the Linux build and varnel-entier.exe opens its window. A DLL that Windows' loader cannot find
# fails the check, named (the install step itself stops on a DLL it cannot find).
# Usage: tests/windows/alone.sh ARCHIVE.zip | INSTALLER.exe   (CTest runs it for both)
set -euo pipefail
# shellcheck source=common.sh
. "$(dirname "${BASH_SOURCE[0]}")/common.sh"
needs wine wineboot wineserver unzip xvfb-run xdotool
artefact="$(realpath "$1")"

work="$(mktemp -d)"
export WINEPREFIX="$work/prefixe" WINEDLLOVERRIDES="mscoree,mshtml="
trap 'wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT
unset WINEPATH QT_PLUGIN_PATH QT_QPA_PLATFORM QT_QPA_FONTDIR WINEDLLPATH
for name in $(env | sed -n 's/^\(WINEQT_[A-Za-z0-9_]*\)=.*/\1/p'); do unset "$name"; done
WINEDEBUG=-all wineboot -i >/dev/null 2>&1
wineserver -w
[ -d "$WINEPREFIX/drive_c/windows/system32" ] ||
  { echo "Wine n'a pas créé de préfixe dans $WINEPREFIX." >&2; exit 1; }

# Runs a program of the folder, from a folder of its own (the loader must not find DLLs there),
# with the loader's complaints kept; a DLL it could not find is named.
run_alone() { # WHAT LOG PROGRAM ARGUMENT...
  local what="$1" log="$2" status=0
  shift 2
  WINEDEBUG=-all,err+module wine "$@" 2>"$log" || status=$?
  local lost
  lost="$(sed -n 's/.*Library \([^ ]*\) (which is needed by.*not found.*/\1/p' "$log" | LC_ALL=C sort -u)"
  if [ -n "$lost" ]; then
    echo "$what ne démarre pas seul : Windows ne trouve pas $(tr '\n' ' ' <<<"$lost")" >&2
    exit 1
  fi
  return "$status"
}

try_folder() { # FOLDER WHAT
  local folder="$1" what="$2"
  local data="$work/donnees"
  rm -rf "$data"
  mkdir -p "$data/entiers"
  cp "$root/tests/data/demi_exemple.dat" "$data/demi.dat"
  local status=0
  (cd "$data" && run_alone "$what" "$work/console.log" "$folder/varnel-entier.com" -o entiers \
    demi.dat >"$work/console.txt") || status=$?
  if [ "$status" -ne 0 ] || ! cmp -s "$data/entiers/Varnel entier 12 x 180.dat" \
    "$root/tests/data/entier_exemple.dat"; then
    echo "$what : varnel-entier.com -o entiers demi.dat n'a pas écrit le varnel entier attendu" \
      "(code $status) :" >&2
    cat "$work/console.txt" "$work/console.log" >&2
    exit 1
  fi
  wineserver -w
  export WORK="$work" WHAT="$what"
  if ! (cd "$data" && xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
    WINEDEBUG=-all,err+module wine "$1" demi.dat 2>"$WORK/fenetre.log" & pid=$!
    trap "kill $pid 2>/dev/null || true; wineserver -k 2>/dev/null || true" EXIT
    [ -n "$("$WINDOW_NAMED" "^Génération de fichiers DAT" 90)" ]
  ' _ "$folder/varnel-entier.exe"); then
    lost="$(sed -n 's/.*Library \([^ ]*\) (which is needed by.*not found.*/\1/p' \
      "$work/fenetre.log" | LC_ALL=C sort -u | tr '\n' ' ')"
    echo "$what : varnel-entier.exe n'a pas ouvert sa fenêtre${lost:+ : Windows ne trouve pas $lost}." >&2
    exit 1
  fi
  wineserver -k 2>/dev/null || true
  wineserver -w
  echo "$what : démarre seul (les DLL importées sont dans le dossier ou dans Windows)," \
    "convertit un demi-varnel en console et ouvre sa fenêtre."
}

case "$artefact" in
*.zip)
  (cd "$work" && unzip -q "$artefact")
  try_folder "$work/varnel-entier" "L'archive $(basename "$artefact")"
  ;;
*.exe)
  WINEDEBUG=-all wine "$artefact" /S
  wineserver -w
  installed="$(find "$WINEPREFIX/drive_c/users" -maxdepth 5 \
    -path '*/AppData/Local/Programs/Varnel entier' | head -n 1)"
  [ -n "$installed" ] || { echo "L'installeur $(basename "$artefact") n'a rien installé." >&2; exit 1; }
  try_folder "$installed" "L'installation par $(basename "$artefact")"
  ;;
*)
  echo "alone.sh : ni archive .zip ni installeur .exe : $artefact" >&2
  exit 2
  ;;
esac
