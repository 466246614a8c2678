#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Varnel entier authors
# The Windows command line as a Windows user meets it, through Wine's own cmd, from the archive
# unzipped into a fresh folder that is put on the PATH: a bare « varnel-entier » is the console
# program (varnel-entier.com), whose status reaches %ERRORLEVEL% and whose lines, redirected to
# a file, are whole, in UTF-8 with CR LF; « *.dat » is expanded by the program; the console's
# code page is the same before and after a run, and its lines show their accents; names alone
# hand the window to varnel-entier.exe and give the prompt back at once; started as Explorer
# starts it (start "" varnel-entier.exe FICHIER.dat), the window opens and no console shows.
# Usage: tests/windows/console.sh ARCHIVE.zip WINE_PREFIX   (CTest runs it)
set -euo pipefail
# shellcheck source=common.sh
. "$(dirname "${BASH_SOURCE[0]}")/common.sh"
needs wine unzip script
zip="$(realpath "$1")"
export WINEPREFIX="$2" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset WINEPATH QT_PLUGIN_PATH QT_QPA_PLATFORM QT_QPA_FONTDIR

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
(cd "$work" && unzip -q "$zip")
[ -f "$work/varnel-entier/varnel-entier.com" ] ||
  { echo "L'archive n'a pas de varnel-entier.com." >&2; exit 1; }
windows() { printf 'Z:%s' "$1" | tr / '\\'; }
program="$(windows "$work/varnel-entier")"
cd "$work"
mkdir demis entiers vide
cp "$root/tests/data/demi_exemple.dat" demi.dat
cp demi.dat demis/a.dat
printf 'Profil : 12 x 90\r\n0 0\r\n' >etranger.dat
cp etranger.dat demis/b.dat
printf 'Varnel : 1 x 2 - petit\r\n1 0\r\n0.5 -0.2\r\n0.2 -0.1\r\n0 0\r\n' >demis/C.DAT
cp demi.dat '[essai] demi.dat'
# A batch file, as a Windows user writes one: CR LF, the program found on the PATH.
bat() { { printf '@echo off\r\nset PATH=%s;%%PATH%%\r\n' "$program"; sed 's/$/\r/'; } >"$1"; }
fail() { echo "$*" >&2; exit 1; }
expect_file() { # FILE EXPECTED_BYTES
  cmp -s "$1" <(printf '%s' "$2") ||
    { echo "$1 :" >&2; od -c "$1" | head -n 8 >&2; fail "$1 n'a pas les octets attendus."; }
}

echo "== cmd : statut, redirection, UTF-8"
bat statut.bat <<'EOF'
varnel-entier -c demi.dat etranger.dat > sortie.txt 2> erreurs.txt
> statut.txt echo %ERRORLEVEL%
EOF
wine cmd /c statut.bat || true # its status is the last one, which the file holds
expect_file statut.txt $'1\r\n'
expect_file sortie.txt $'demi.dat \xe2\x86\x92 .\\Varnel entier 12 x 180.dat : 31 points\r\n'
expect_file erreurs.txt $'etranger.dat : Impossible de continuer : Fichier non issu de Vevozed v2.1.1 ou sup\xc3\xa9rieure\r\n'
cmp -s "Varnel entier 12 x 180.dat" "$root/tests/data/entier_exemple.dat" ||
  fail "Le varnel entier converti dans cmd n'a pas les octets attendus."
echo "statut 1 dans %ERRORLEVEL% ; sortie.txt et erreurs.txt : lignes entières, UTF-8, CR LF, accents"

echo "== cmd : motifs"
bat motifs.bat <<'EOF'
varnel-entier -o entiers demis\*.dat > motifs-sortie.txt 2> motifs-erreurs.txt
> motifs-statut.txt echo %ERRORLEVEL%
varnel-entier -c vide\*.dat > vide-sortie.txt 2> vide-erreurs.txt
> vide-statut.txt echo %ERRORLEVEL%
varnel-entier -c "[essai] demi.dat" > crochets-sortie.txt 2> crochets-erreurs.txt
> crochets-statut.txt echo %ERRORLEVEL%
EOF
rm -f "Varnel entier 12 x 180.dat"
wine cmd /c motifs.bat || true
expect_file motifs-statut.txt $'1\r\n'
expect_file motifs-sortie.txt $'demis\\a.dat \xe2\x86\x92 entiers\\Varnel entier 12 x 180.dat : 31 points\r\ndemis\\C.DAT \xe2\x86\x92 entiers\\Varnel entier 1 x 4.dat : 4 points\r\n'
expect_file motifs-erreurs.txt $'demis\\b.dat : Impossible de continuer : Fichier non issu de Vevozed v2.1.1 ou sup\xc3\xa9rieure\r\n'
expect_file vide-statut.txt $'1\r\n'
expect_file vide-sortie.txt ''
expect_file vide-erreurs.txt $'vide\\*.dat : aucun fichier ne correspond \xc3\xa0 ce motif.\r\n'
expect_file crochets-statut.txt $'0\r\n'
expect_file crochets-sortie.txt $'[essai] demi.dat \xe2\x86\x92 .\\Varnel entier 12 x 180.dat : 31 points\r\n'
echo "demis\\*.dat : deux convertis, un refusé (statut 1) ; un motif sans fichier nommé (statut 1) ;" \
  "un nom à crochets pris tel quel (statut 0)"

echo "== Console : page de code, accents"
# A console of its own, on a pseudo-terminal: Wine's console then stands for Windows'.
bat console.bat <<'EOF'
chcp
varnel-entier -c demi.dat etranger.dat
chcp
EOF
# Wine's chcp speaks the user's language (« Page de codes active ») : its words are read in English.
said="$(in_english script -qfc "wine cmd /c console.bat" /dev/null | tr -d '\r' | sed 's/\x1b\[[0-9;?]*[a-zA-Z]//g')"
pages="$(grep -o 'code page: [0-9]*' <<<"$said" || true)"
[ "$(wc -l <<<"$pages")" = 2 ] && [ "$(sed -n 1p <<<"$pages")" = "$(sed -n 2p <<<"$pages")" ] ||
  { echo "$said" >&2; fail "La page de code de la console a changé, ou n'a pas été lue."; }
grep -qF "demi.dat → .\\Varnel entier 12 x 180.dat : 31 points" <<<"$said" ||
  { echo "$said" >&2; fail "La console ne montre pas la ligne du fichier converti, accents compris."; }
echo "page de code avant et après : $(sed -n 1p <<<"$pages" | sed 's/code page: //') ;" \
  "la console montre « → » et « é »"

echo "== La fenêtre, depuis cmd et comme l'Explorateur la lance"
bat fenetre.bat <<'EOF'
varnel-entier demi.dat autre.dat 2> fenetre-erreurs.txt
> fenetre-statut.txt echo %ERRORLEVEL%
EOF
bat explorateur.bat <<'EOF'
start "" "%~dp0varnel-entier\varnel-entier.exe" "%~dp0demi.dat"
EOF
# The windows belong to the display of the Wine session that shows them: the earlier programs'
# session, which had none, is over first.
wineserver -w
xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  set -euo pipefail
  trap "wineserver -k 2>/dev/null || true" EXIT
  window() {
    "$WINDOW_NAMED" "^Génération de fichiers DAT" 60
  }
  # From cmd, the names alone: the window opens, and the prompt comes back while it is open.
  wine cmd /c fenetre.bat
  wid=$(window)
  [ -n "$wid" ] || { echo "varnel-entier FICHIER n'\''a pas ouvert la fenêtre." >&2; exit 1; }
  [ -n "$("$WINDOW_NAMED" "^Génération de fichiers DAT" 5)" ] ||
    { echo "La fenêtre était fermée quand cmd a rendu la main." >&2; exit 1; }
  echo "varnel-entier demi.dat : la fenêtre ouverte, cmd a rendu la main"
  wineserver -k; sleep 1
  # As Explorer starts it: the window, and no console.
  wine cmd /c explorateur.bat
  wid=$(window)
  [ -n "$wid" ] || { echo "start \"\" varnel-entier.exe n'\''a pas ouvert la fenêtre." >&2; exit 1; }
  sleep 2
  if xwininfo -root -tree | grep -iE "conhost|wineconsole|cmd\.exe"; then
    echo "Une console s'\''est ouverte avec la fenêtre." >&2
    exit 1
  fi
  echo "start \"\" varnel-entier.exe demi.dat : la fenêtre, sans console"
'
expect_file fenetre-statut.txt $'0\r\n'
expect_file fenetre-erreurs.txt $'varnel-entier : \xc2\xab autre.dat \xc2\xbb n\x27est pas ouvert : la fen\xc3\xaatre ouvre un seul fichier (-c convertit plusieurs fichiers).\r\n'
echo "La ligne de commande Windows se comporte comme un programme de console."
