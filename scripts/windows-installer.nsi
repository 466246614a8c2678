; SPDX-License-Identifier: GPL-3.0-or-later
; The Windows installer of Varnel entier: the archive's folder installed for the user (no
; administrator needed), a Start-menu entry with the program's icon, and an uninstaller.
; Built by scripts/windows-installer: makensis -DSTAGE=... -DICON=... -DOUTFILE=...
; A 64-bit installer for a 64-bit program (and Wine runs it without 32-bit support).
Target amd64-unicode
!include "MUI2.nsh"

Name "Varnel entier 1.0.2"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Varnel entier"
RequestExecutionLevel user
SetCompressor /SOLID lzma

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "French"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\VarnelEntier"

Section "Varnel entier"
  SetOutPath "$INSTDIR"
  File /r "${STAGE}\*"
  CreateShortcut "$SMPROGRAMS\Varnel entier.lnk" "$INSTDIR\varnel-entier.exe" "" \
    "$INSTDIR\varnel-entier.exe" 0
  WriteUninstaller "$INSTDIR\desinstaller.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Varnel entier 1.0.2"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "1.0.2"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\varnel-entier.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\desinstaller.exe"'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  Delete "$SMPROGRAMS\Varnel entier.lnk"
  RMDir /r "$INSTDIR"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
