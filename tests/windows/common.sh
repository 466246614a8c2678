# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Varnel entier authors
# shellcheck shell=bash
# Sourced by the tests of the Windows program (tests/windows/*.sh, run by CTest under the label
# « windows »): where the sources are, the tools' English words (scripts/deps.sh), and a check
# that cannot run here said so: CTest shows it skipped (77), or failed where every check must
# run (VARNEL_TESTS_OBLIGATOIRES=1).
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
# shellcheck source=../../scripts/deps.sh
. "$root/scripts/deps.sh"
# Every tool these checks read (unzip, objdump, Wine's reg and cmd) speaks English here, whatever
# language ctest was started in.
export LC_ALL=C.UTF-8
unset LANGUAGE
export SHOT="$root/scripts/window-shot"
# The scripts run on Xvfb find their windows with it (window-named.sh says why).
export WINDOW_NAMED="$root/tests/windows/window-named.sh"

not_run_here() { # REASON
  echo "[not run here] $1" >&2
  [ "${VARNEL_TESTS_OBLIGATOIRES:-}" = 1 ] && exit 1
  exit 77
}

# The tools that every check of the program under Wine uses.
needs() { # COMMAND...
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || not_run_here "$tool n'est pas installé (scripts/windows l'installe)."
  done
}

