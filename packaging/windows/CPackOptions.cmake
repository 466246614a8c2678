# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Varnel entier authors
# Read by CPack for each generator: the installer's name is its own.
if(CPACK_GENERATOR STREQUAL "NSIS")
  set(CPACK_PACKAGE_FILE_NAME "varnel-entier-${CPACK_PACKAGE_VERSION}-installation")
endif()
