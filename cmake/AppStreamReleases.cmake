# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Varnel entier authors
# Writes the AppStream file from its template: @RELEASES@ becomes one <release> per
# "## VERSION — DATE" heading of CHANGELOG.md, its "- " items as a list; @URL_ELEMENTS@ the
# homepage and the screenshots at the publication address, when there is one.
# cmake -DINPUT=template -DCHANGELOG=CHANGELOG.md -DOUTPUT=file -DURL=address -P AppStreamReleases.cmake
cmake_minimum_required(VERSION 3.21)
file(READ "${CHANGELOG}" text)
string(REPLACE ";" "<semicolon>" text "${text}")
string(REPLACE "\n" ";" lines "${text}")

function(escape text result)
  string(REPLACE "<semicolon>" ";" text "${text}")
  string(REPLACE "&" "&amp;" text "${text}")
  string(REPLACE "<" "&lt;" text "${text}")
  string(REPLACE ">" "&gt;" text "${text}")
  string(REPLACE "`" "" text "${text}")
  set(${result} "${text}" PARENT_SCOPE)
endfunction()

set(releases "")
set(item "")
set(open FALSE)
macro(close_item)
  if(item)
    escape("${item}" escaped)
    string(APPEND releases "          <li>${escaped}</li>\n")
    set(item "")
  endif()
endmacro()
macro(close_release)
  close_item()
  if(open)
    string(APPEND releases "        </ul>\n      </description>\n    </release>\n")
  endif()
endmacro()
foreach(line IN LISTS lines)
  if(line MATCHES "^## ([0-9][^ ]*) — ([0-9]+-[0-9]+-[0-9]+)")
    close_release()
    string(APPEND releases "    <release version=\"${CMAKE_MATCH_1}\" date=\"${CMAKE_MATCH_2}\">\n"
                           "      <description>\n        <ul>\n")
    set(open TRUE)
  elseif(open AND line MATCHES "^- (.*)")
    close_item()
    set(item "${CMAKE_MATCH_1}")
  elseif(item AND line MATCHES "^  +(.*)")
    string(APPEND item " ${CMAKE_MATCH_1}")
  endif()
endforeach()
close_release()
if(NOT releases)
  message(FATAL_ERROR "${CHANGELOG} has no entry of the form « ## VERSION — DATE ».")
endif()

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
