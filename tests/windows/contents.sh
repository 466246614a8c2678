#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Varnel entier authors
# What every published Windows archive must hold: each licence and notice, non-empty; every
# program and DLL named in LICENCES.txt, with its licence; nothing unstripped; the programs'
# protections (address-space randomisation, high-entropy included, no execution of data), their
# manifest that takes long paths, a window program without a console and a console program.
# Usage: tests/windows/contents.sh ARCHIVE.zip   (CTest runs it)
set -euo pipefail
# shellcheck source=common.sh
. "$(dirname "${BASH_SOURCE[0]}")/common.sh"
needs unzip x86_64-w64-mingw32-objdump
zip="$(realpath "$1")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
(cd "$work" && unzip -q "$zip")
stage="$work/varnel-entier"
fail() { echo "$*" >&2; exit 1; }
echo "== $(basename "$zip") ($(stat -c %s "$zip") octets) :"
(cd "$stage" && find . -type f | sed 's|^\./|  |' | LC_ALL=C sort)

for file in LICENCES.txt LISEZMOI.txt licences/GPL-3.txt licences/LGPL-3.txt \
  licences/varnel-entier-COPYING.txt licences/GCC-RUNTIME-LIBRARY-EXCEPTION.txt \
  licences/winpthreads.txt licences/debian/qt6-base.copyright.txt; do
  [ -s "$stage/$file" ] || fail "Licence manquante dans l'archive (ou vide) : $file"
done
while read -r file; do
  [ -s "$file" ] || fail "Fichier vide dans l'archive : ${file#"$stage"/}"
done < <(find "$stage" -type f)
# LICENCES.txt names each program and DLL that it covers (wrapped lines joined).
licences="$(tr -d '\r' <"$stage/LICENCES.txt" | tr '\n' ' ' | tr -s ' ')"
while read -r binary; do
  name="${binary#"$stage"/}"
  grep -qF "${name//\//\\}" <<<"$licences" || fail "LICENCES.txt ne dit rien de $name."
  grep -qE '\.debug_' <<<"$(in_english x86_64-w64-mingw32-objdump -h "$binary")" &&
    fail "Non dépouillé : $name garde des sections de débogage."
done < <(find "$stage" -iname '*.exe' -o -iname '*.com' -o -iname '*.dll' | LC_ALL=C sort)

for program in varnel-entier.exe varnel-entier.com; do
  headers="$(in_english x86_64-w64-mingw32-objdump -p "$stage/$program")"
  flags="$(sed -n '/^DllCharacteristics/,/^[A-Z]/p' <<<"$headers")"
  for flag in DYNAMIC_BASE HIGH_ENTROPY_VA NX_COMPAT; do
    grep -q "$flag" <<<"$flags" || fail "$program a perdu la protection $flag."
  done
  grep -q '<longPathAware[^>]*>true</longPathAware>' <<<"$(in_english strings "$stage/$program")" ||
    fail "$program n'a pas de manifeste qui accepte les chemins longs."
  subsystem=2
  [ "$program" = varnel-entier.com ] && subsystem=3
  grep -qE "^Subsystem\s+0*$subsystem\b" <<<"$headers" ||
    fail "$program n'a pas le sous-système $subsystem (2 : fenêtre, 3 : console)."
done
echo "Licences et avis présents ; chaque programme et DLL nommé dans LICENCES.txt ; tout est" \
  "dépouillé ; .exe (fenêtre) et .com (console) : ASLR (DYNAMIC_BASE, HIGH_ENTROPY_VA)," \
  "DEP (NX_COMPAT), chemins longs."
