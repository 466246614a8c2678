#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Varnel entier authors
# The Windows installer tried under Wine as a user would: started with its pages (the first, the
# licences, in French; a picture of it), then silently; checks what it installed (the program,
# its Start-menu entry, the registry keys that offer it in « Ouvrir avec » without taking .dat
# over), starts the installed program on a file as Explorer does from the registered command and
# uses it (load, generate, save, the saved bytes compared), then uninstalls it and checks that
# every key it added has gone; then installs it again with the PATH option, with and without a
# PATH of the user's, and checks that the uninstaller takes back exactly what it added.
# Usage: tests/windows/installer.sh INSTALLER.exe WINE_PREFIX SHOTS_FOLDER   (CTest runs it)
set -euo pipefail
# shellcheck source=common.sh
. "$(dirname "${BASH_SOURCE[0]}")/common.sh"
needs wine wineserver xvfb-run xdotool
installer="$(realpath "$1")"
shots="$(realpath "$3")"
export WINEPREFIX="$2" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset WINEPATH QT_PLUGIN_PATH QT_QPA_PLATFORM QT_QPA_FONTDIR
version="$(project_version)"

# reg.exe's answer for a key, values or nothing; its status says whether the key exists.
# Wine's reg speaks the user's language (« (valeur non définie) »): read in English.
reg_query() { in_english wine reg query "$@" 2>/dev/null | tr -d '\r'; }
keys=('HKCU\Software\Classes\Applications\varnel-entier.exe'
  'HKCU\Software\Classes\VarnelEntier.dat'
  'HKCU\Software\Classes\.dat\OpenWithList\varnel-entier.exe'
  'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\VarnelEntier')
for key in "${keys[@]}"; do wine reg delete "$key" /f >/dev/null 2>&1 || true; done
wine reg delete 'HKCU\Software\Classes\.dat' /f >/dev/null 2>&1 || true
wineserver -w

# Started as a user starts it: its first page is the licences, in French; closed there.
xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  wine "$1" & pid=$!
  trap "kill $pid 2>/dev/null || true; wineserver -k 2>/dev/null || true" EXIT
  wid=$("$WINDOW_NAMED" "^Installation de Varnel entier $4" 120)
  [ -n "$wid" ] || { echo "L'\''installeur ne s'\''ouvre pas en français." >&2; exit 1; }
  sleep 2
  echo "Installeur : « $(xdotool getwindowname "$wid") », première page : les licences"
  "$SHOT" "$wid" "$2"
  # « Suivant » : the components, the PATH option unchecked.
  xdotool key --window "$wid" Return
  sleep 2
  "$SHOT" "$wid" "$3"
  echo "Deuxième page : les composants ($3)"
' _ "$installer" "$shots/installeur-licences.png" "$shots/installeur-options.png" "$version"
wineserver -w

# The user's own PATH, which the installer must leave as it is unless asked.
path_value() { reg_query 'HKCU\Environment' /v Path | sed -n 's/.*Path[[:space:]]*REG_[A-Z_]*SZ[[:space:]]*//p'; }
wine reg add 'HKCU\Environment' /v Path /t REG_EXPAND_SZ /d 'C:\outils' /f >/dev/null
wineserver -w

# Silently, where it installs for a user: %LOCALAPPDATA%\Programs\Varnel entier.
find "$WINEPREFIX/drive_c/users" -maxdepth 5 -path '*/AppData/Local/Programs/Varnel entier' \
  -exec rm -rf {} + 2>/dev/null || true
wine "$installer" /S
wineserver -w
[ "$(path_value)" = 'C:\outils' ] ||
  { echo "Sans l'option, l'installeur a changé le PATH : $(path_value)" >&2; exit 1; }
unix_target="$(find "$WINEPREFIX/drive_c/users" -maxdepth 5 \
  -path '*/AppData/Local/Programs/Varnel entier' | head -n 1)"
[ -n "$unix_target" ] || { echo "Rien n'a été installé." >&2; exit 1; }
target="C:$(printf '%s' "${unix_target#"$WINEPREFIX"/drive_c}" | tr / '\\')"
for file in varnel-entier.exe varnel-entier.com Qt6Core.dll platforms/qwindows.dll LISEZMOI.txt LICENCES.txt \
  licences/GPL-3.txt licences/LGPL-3.txt licences/GCC-RUNTIME-LIBRARY-EXCEPTION.txt \
  licences/winpthreads.txt desinstaller.exe; do
  [ -e "$unix_target/$file" ] || { echo "Manquant après installation : $file" >&2; exit 1; }
done
menu="$(find "$WINEPREFIX/drive_c/users" -path '*Start Menu/Programs/Varnel entier.lnk' | head -n 1)"
[ -n "$menu" ] || { echo "L'entrée du menu Démarrer manque." >&2; exit 1; }
echo "Installé dans $target ; entrée du menu Démarrer : ${menu##*/Start Menu/}"

# « Ouvrir avec » : the program, its name, the type it opens and its command.
app='HKCU\Software\Classes\Applications\varnel-entier.exe'
expect_value() { # KEY EXPECTED_TEXT REG_QUERY_OPTION...
  local key="$1" expected="$2" got
  shift 2
  got="$(reg_query "$key" "$@")"
  grep -qF -- "$expected" <<<"$got" ||
    { echo "Registre : $key $* ne contient pas « $expected » :" >&2; echo "$got" >&2; exit 1; }
}
command="\"$target\\varnel-entier.exe\" \"%1\""
expect_value "$app" "Varnel entier" /v FriendlyAppName
expect_value "$app\\SupportedTypes" ".dat" /v .dat
expect_value "$app\\shell\\open\\command" "$command" /ve
expect_value 'HKCU\Software\Classes\.dat\OpenWithList\varnel-entier.exe' "(Default)" /ve
expect_value 'HKCU\Software\Classes\.dat\OpenWithProgids' "VarnelEntier.dat" /v VarnelEntier.dat
expect_value 'HKCU\Software\Classes\VarnelEntier.dat\shell\open\command' "$command" /ve
# .dat's default program is left alone.
if grep -E 'REG_SZ\s+\S' <<<"$(reg_query 'HKCU\Software\Classes\.dat' /ve)" | grep -qv '(value not set)'; then
  echo "L'installeur a fait du programme celui qui ouvre les fichiers .dat par défaut." >&2
  exit 1
fi
echo "Registre : « Ouvrir avec » propose Varnel entier pour .dat, commande $command ;" \
  "le programme par défaut de .dat n'est pas changé."

# As Explorer opens a file with it: the registered command, "%1" replaced by the file's path
# (with a small drive letter, as a user may type it).
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir "$work/demis"
cp "$root/tests/data/demi_exemple.dat" "$work/demis/demi.dat"
file="z:$(printf '%s' "$work/demis/demi.dat" | tr / '\\')"
registered="$(reg_query "$app\\shell\\open\\command" /ve | sed -n 's/.*REG_SZ[[:space:]]*//p')"
[ "$registered" = "$command" ] || { echo "Commande inattendue : $registered" >&2; exit 1; }
program="${registered#\"}"
program="${program%%\"*}"
echo "== Ouvrir avec : « $program » « $file »"
# The programs run for the registry belong to no display: they are gone before the window opens.
wineserver -w
xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  set -euo pipefail
  wine "$1" "$2" & pid=$!
  trap "kill $pid 2>/dev/null || true; wineserver -k 2>/dev/null || true" EXIT
  wid=$("$WINDOW_NAMED" "^Génération de fichiers DAT" 120)
  [ -n "$wid" ] || { echo "Le programme ouvert avec un fichier n'\''a pas ouvert sa fenêtre." >&2; exit 1; }
  sleep 3
  xdotool windowfocus --sync "$wid"
  key() { xdotool key --window "$wid" --delay 150 "$@"; sleep 0.5; }
  "$SHOT" "$wid" "$3"
  # The file is loaded and File_In has the focus: Bt_Charge, Bt_Process, Enter generates; then
  # Drv_Out, Dir_Out, File_Out, Txt_File_Out, Bt_Sauve, Space saves beside the half contour.
  key Tab Tab Return
  key Tab Tab Tab Tab Tab space
  box=$("$WINDOW_NAMED" "Varnel entier 12 x 180.dat" 30)
  [ -n "$box" ] || { echo "Aucune confirmation de sauvegarde : le fichier n'\''était pas chargé ?" >&2; exit 1; }
  echo "Confirmation : « $(xdotool getwindowname "$box") »"
  xdotool key --window "$box" Return
  sleep 1
' _ "$program" "$file" "$shots/ouvrir-avec-windows.png"
cmp "$work/demis/Varnel entier 12 x 180.dat" "$root/tests/data/entier_exemple.dat" ||
  { echo "Le fichier sauvé n'a pas les octets attendus." >&2; exit 1; }
echo "Ouvert avec un fichier, le programme installé le charge ; généré et sauvé, il a les octets attendus."

wine "$unix_target/desinstaller.exe" /S
wineserver -w
sleep 2
[ ! -e "$menu" ] || { echo "La désinstallation a laissé l'entrée du menu." >&2; exit 1; }
[ ! -e "$unix_target" ] || { echo "La désinstallation a laissé $target." >&2; exit 1; }
for key in "${keys[@]}" 'HKCU\Software\Classes\.dat'; do
  if reg_query "$key" >/dev/null; then
    echo "La désinstallation a laissé la clé $key :" >&2
    reg_query "$key" /s >&2
    exit 1
  fi
done
echo "Désinstallé : programme, menu et clés du registre retirés."

# The PATH option: its folder added at the end of the user's PATH, taken back by the uninstaller;
# a PATH that the installer made is removed whole.
for before in 'C:\outils' ''; do
  if [ -n "$before" ]; then
    wine reg add 'HKCU\Environment' /v Path /t REG_EXPAND_SZ /d "$before" /f >/dev/null
  else
    wine reg delete 'HKCU\Environment' /v Path /f >/dev/null 2>&1 || true
  fi
  wineserver -w
  wine "$installer" /S /CHEMIN
  wineserver -w
  expected="${before:+$before;}$target"
  [ "$(path_value)" = "$expected" ] ||
    { echo "Avec /CHEMIN, le PATH est « $(path_value) » au lieu de « $expected »." >&2; exit 1; }
  wine "$unix_target/desinstaller.exe" /S
  wineserver -w
  sleep 2
  if [ -n "$before" ]; then
    [ "$(path_value)" = "$before" ] ||
      { echo "Après désinstallation, le PATH est « $(path_value) » au lieu de « $before »." >&2; exit 1; }
  elif reg_query 'HKCU\Environment' /v Path >/dev/null; then
    echo "La désinstallation a laissé le PATH que l'installeur avait créé : $(path_value)" >&2
    exit 1
  fi
  echo "PATH ${before:-absent} → avec l'option : $expected → désinstallé : ${before:-absent}"
done
wine reg delete 'HKCU\Environment' /v Path /f >/dev/null 2>&1 || true
