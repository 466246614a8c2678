# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Varnel entier authors
# Writes the AppStream file from its template: @RELEASES@ becomes one <release> per
# "## VERSION — DATE" heading of CHANGELOG.md, its "- " items as a list; @URL_ELEMENTS@ the
# homepage and the screenshots at the publication address, when there is one.
# cmake -DINPUT=template -DCHANGELOG=CHANGELOG.md -DOUTPUT=file -DURL=address -P AppStreamReleases.cmake
cmake_minimum_required(VERSION 3.21)
include(${CMAKE_CURRENT_LIST_DIR}/Changelog.cmake)
read_changelog("${CHANGELOG}" entry)

function(escape text result)
  string(REPLACE "<semicolon>" ";" text "${text}")
  string(REPLACE "&" "&amp;" text "${text}")
  string(REPLACE "<" "&lt;" text "${text}")
  string(REPLACE ">" "&gt;" text "${text}")
  string(REPLACE "`" "" text "${text}")
  set(${result} "${text}" PARENT_SCOPE)
endfunction()

set(releases "")
math(EXPR last "${entry_COUNT} - 1")
foreach(n RANGE ${last})
  string(APPEND releases
    "    <release version=\"${entry_${n}_VERSION}\" date=\"${entry_${n}_DATE}\">\n"
    "      <description>\n        <ul>\n")
  foreach(item IN LISTS entry_${n}_ITEMS)
    escape("${item}" escaped)
    string(APPEND releases "          <li>${escaped}</li>\n")
  endforeach()
  string(APPEND releases "        </ul>\n      </description>\n    </release>\n")
endforeach()

set(URL_ELEMENTS "")
if(URL)
  string(REGEX REPLACE "/+$" "" base "${URL}")
  string(APPEND URL_ELEMENTS
    "  <url type=\"homepage\">${base}</url>\n"
    "  <screenshots>\n"
    "    <screenshot type=\"default\">\n"
    "      <caption>The window after a half contour was loaded and its whole contour generated</caption>\n"
    "      <caption xml:lang=\"fr\">La fenêtre après le chargement d'un demi-varnel et la génération de son varnel entier</caption>\n"
    "      <image>${base}/fenetre-bureau.png</image>\n"
    "    </screenshot>\n"
    "    <screenshot>\n"
    "      <caption>The same window on Windows</caption>\n"
    "      <caption xml:lang=\"fr\">La même fenêtre sous Windows</caption>\n"
    "      <image>${base}/fenetre-windows.png</image>\n"
    "    </screenshot>\n"
    "  </screenshots>\n")
endif()
set(RELEASES "${releases}")
configure_file("${INPUT}" "${OUTPUT}" @ONLY)
