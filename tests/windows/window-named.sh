#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Varnel entier authors
# Prints the first visible window whose name matches PATTERN, waited for up to SECONDS; nothing
# when none came. Asked again and again: xdotool gives up on an error when a window goes while
# it walks the tree, and Wine makes and drops windows as it starts.
# Usage: window-named.sh PATTERN SECONDS   (the checks run on Xvfb call it as $WINDOW_NAMED)
end=$((SECONDS + $2))
while [ "$SECONDS" -lt "$end" ]; do
  wid="$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1)"
  [ -n "$wid" ] && { echo "$wid"; exit 0; }
  sleep 0.1
done
