# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Varnel entier authors
# Writes CHANGELOG.md as a Debian changelog: one entry per "## VERSION — DATE" heading, each
# "- " item as a "  * " item wrapped to 80 columns, signed by the package's maintainer.
# The newest entry must be the version being packaged.
# cmake -DINPUT=CHANGELOG.md -DOUTPUT=changelog -DPACKAGE=name -DVERSION=x.y.z
#       -DMAINTAINER="Name <mail>" -P DebianChangelog.cmake
cmake_minimum_required(VERSION 3.21)
include(${CMAKE_CURRENT_LIST_DIR}/Changelog.cmake)
read_changelog("${INPUT}" entry)
if(NOT entry_0_VERSION STREQUAL VERSION)
  message(FATAL_ERROR "${INPUT} begins with ${entry_0_VERSION}, not with the version ${VERSION}.")
endif()

function(wrap_item text result)
  string(REPLACE "`" "" text "${text}")
  string(REGEX REPLACE "[ ]+" ";" words "${text}")
  set(line "  *")
  set(wrapped "")
  foreach(word IN LISTS words)
    string(LENGTH "${line} ${word}" length)
    if(length GREATER 80 AND NOT line STREQUAL "  *" AND NOT line STREQUAL "   ")
      string(APPEND wrapped "${line}\n")
      set(line "   ")
    endif()
    string(APPEND line " ${word}")
  endforeach()
  string(APPEND wrapped "${line}\n")
  set(${result} "${wrapped}" PARENT_SCOPE)
endfunction()

set(out "")
math(EXPR last "${entry_COUNT} - 1")
foreach(n RANGE ${last})
  if(n GREATER 0)
    string(APPEND out "\n")
  endif()
  string(APPEND out "${PACKAGE} (${entry_${n}_VERSION}) unstable; urgency=medium\n\n")
  foreach(item IN LISTS entry_${n}_ITEMS)
    wrap_item("${item}" text)
    string(APPEND out "${text}")
  endforeach()
  execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C date -u -R -d "${entry_${n}_DATE} 12:00"
                  OUTPUT_VARIABLE stamp OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  string(APPEND out "\n -- ${MAINTAINER}  ${stamp}\n")
endforeach()
string(REPLACE "<semicolon>" ";" out "${out}")
file(WRITE "${OUTPUT}" "${out}")
