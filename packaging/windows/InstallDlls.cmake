# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Varnel entier authors
# Run when the Windows program is installed (packaging/windows/CMakeLists.txt): the DLLs that the
# programs and plugins import, and those they import in turn, read from their import tables by
# MinGW-w64's objdump, copied beside the programs from the folders that hold them; those that
# Windows has itself (the folder of Wine's stand-ins) left out. A DLL found nowhere stops here,
# named. Stripped when the install is (cmake --install --strip, CPack).
# CMake reads objdump's words in English: a French builder's objdump says « Nom DLL », and then
# no DLL would be found at all.
set(ENV{LC_ALL} C.UTF-8)
unset(ENV{LANGUAGE})
set(CMAKE_GET_RUNTIME_DEPENDENCIES_PLATFORM windows+pe)
set(CMAKE_GET_RUNTIME_DEPENDENCIES_TOOL objdump)
set(CMAKE_GET_RUNTIME_DEPENDENCIES_COMMAND "${VARNEL_OBJDUMP}")
string(REGEX REPLACE "([][+.*()^$])" "\\\\\\1" windows "${VARNEL_WINDOWS_OWN_DLLS}")
file(GET_RUNTIME_DEPENDENCIES
     EXECUTABLES ${VARNEL_EXECUTABLES}
     MODULES ${VARNEL_MODULES}
     DIRECTORIES ${VARNEL_DLL_FOLDERS} ${VARNEL_WINDOWS_OWN_DLLS}
     # API sets: names the Windows loader maps to its own DLLs, never files (names in lower case).
     PRE_EXCLUDE_REGEXES "^api-ms-" "^ext-ms-"
     # Windows' own: neither copied nor looked into.
     POST_EXCLUDE_REGEXES "^${windows}/"
     RESOLVED_DEPENDENCIES_VAR found
     UNRESOLVED_DEPENDENCIES_VAR missing
     CONFLICTING_DEPENDENCIES_PREFIX twice)
if(NOT found)
  message(FATAL_ERROR "Aucune DLL importée trouvée par ${VARNEL_OBJDUMP} : le programme importe au moins celles de Qt.")
endif()
if(missing)
  list(JOIN missing ", " missing)
  message(FATAL_ERROR "DLL importées, ni dans les dossiers du programme ni dans Windows : ${missing}")
endif()
# A DLL in two folders (Qt's and the compiler's runtime): the first folder's, as the list has it.
foreach(name IN LISTS twice_FILENAMES)
  list(GET twice_${name} 0 first)
  list(APPEND found "${first}")
endforeach()
set(destination "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${VARNEL_DESTINATION}")
foreach(dll IN LISTS found)
  file(REAL_PATH "${dll}" dll) # its name in its own case
  file(INSTALL "${dll}" DESTINATION "${destination}"
       PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  get_filename_component(name "${dll}" NAME)
  if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND "${VARNEL_STRIP}" --strip-unneeded "${destination}/${name}"
                    COMMAND_ERROR_IS_FATAL ANY)
  endif()
endforeach()
# The plugins are installed as files: stripped here too.
if(CMAKE_INSTALL_DO_STRIP)
  file(GLOB plugins "${destination}/platforms/*.dll" "${destination}/styles/*.dll")
  foreach(plugin IN LISTS plugins)
    execute_process(COMMAND "${VARNEL_STRIP}" --strip-unneeded "${plugin}" COMMAND_ERROR_IS_FATAL ANY)
  endforeach()
endif()
