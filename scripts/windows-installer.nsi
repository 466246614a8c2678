; SPDX-License-Identifier: GPL-3.0-or-later
; SPDX-FileCopyrightText: 2026 The Varnel entier authors
; The Windows installer of Varnel entier: the archive's folder installed for the user (no
; administrator needed), a Start-menu entry with the program's icon, the program offered in
; « Ouvrir avec » for .dat files (never made their default program), and an uninstaller that
; removes exactly what was added.
; An option, unchecked by default, puts the program's folder on the user's PATH, so that
; « varnel-entier » converts from any console (/CHEMIN chooses it for a silent install); the
; uninstaller takes back exactly what it added.
; Built by scripts/windows-installer: makensis -DVERSION=... -DSTAGE=... -DICON=... -DOUTFILE=...
; -DLICENCE=...
; A 64-bit installer for a 64-bit program (and Wine runs it without 32-bit support).
Target amd64-unicode
Unicode true
!include "MUI2.nsh"
!include "FileFunc.nsh"
!include "LogicLib.nsh"
!include "Sections.nsh"
!include "StrFunc.nsh"
!include "WinMessages.nsh"
${StrStr}
${UnStrRep}

Name "Varnel entier ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Varnel entier"
RequestExecutionLevel user
SetCompressor /SOLID lzma

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
; Free software asks for no acceptance: the page informs, and « Suivant » goes on.
!define MUI_LICENSEPAGE_TEXT_TOP "Varnel entier est un logiciel libre. Voici ses licences et celles des bibliothèques installées avec lui."
!define MUI_LICENSEPAGE_TEXT_BOTTOM "Vous pouvez utiliser, copier, modifier et redistribuer ces logiciels selon ces licences. Elles sont aussi installées avec le programme (LICENCES.txt et le dossier licences)."
!define MUI_LICENSEPAGE_BUTTON "$(^NextBtn)"
!insertmacro MUI_PAGE_LICENSE "${LICENCE}"
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "French"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\VarnelEntier"
; The program as Explorer knows it, and the type of file it opens.
!define APP_KEY "Software\Classes\Applications\varnel-entier.exe"
!define PROGID "VarnelEntier.dat"
!define PROGID_KEY "Software\Classes\${PROGID}"
!define DAT_KEY "Software\Classes\.dat"

Section "Varnel entier" SecProgram
  SectionIn RO
  SetOutPath "$INSTDIR"
  File /r "${STAGE}\*"
  CreateShortcut "$SMPROGRAMS\Varnel entier.lnk" "$INSTDIR\varnel-entier.exe" "" \
    "$INSTDIR\varnel-entier.exe" 0
  WriteUninstaller "$INSTDIR\desinstaller.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Varnel entier ${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\varnel-entier.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\desinstaller.exe"'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1

  ; « Ouvrir avec » lists the program for .dat files; the (Default) value of .dat, which names
  ; the default program, is never written.
  WriteRegStr HKCU "${APP_KEY}" "FriendlyAppName" "Varnel entier"
  WriteRegStr HKCU "${APP_KEY}\SupportedTypes" ".dat" ""
  WriteRegStr HKCU "${APP_KEY}\DefaultIcon" "" '"$INSTDIR\varnel-entier.exe",0'
  WriteRegStr HKCU "${APP_KEY}\shell\open\command" "" '"$INSTDIR\varnel-entier.exe" "%1"'
  WriteRegStr HKCU "${PROGID_KEY}" "" "Demi-varnel (fichier DAT)"
  WriteRegStr HKCU "${PROGID_KEY}" "FriendlyTypeName" "Demi-varnel (fichier DAT)"
  WriteRegStr HKCU "${PROGID_KEY}\DefaultIcon" "" '"$INSTDIR\varnel-entier.exe",0'
  WriteRegStr HKCU "${PROGID_KEY}\shell\open\command" "" '"$INSTDIR\varnel-entier.exe" "%1"'
  WriteRegStr HKCU "${DAT_KEY}\OpenWithList\varnel-entier.exe" "" ""
  WriteRegNone HKCU "${DAT_KEY}\OpenWithProgids" "${PROGID}"
  ; Explorer reads the associations again.
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
SectionEnd

; The folder at the end of the user's PATH, unless it is there already; what was added is
; written down for the uninstaller.
Section /o "Ajouter au PATH" SecPath
  ReadRegStr $0 HKCU "Environment" "Path"
  ${StrStr} $1 ";$0;" ";$INSTDIR;"
  ${If} $1 == ""
    ${If} $0 == ""
      WriteRegExpandStr HKCU "Environment" "Path" "$INSTDIR"
      WriteRegStr HKCU "${UNINSTALL_KEY}" "PathCreated" "1"
    ${Else}
      WriteRegExpandStr HKCU "Environment" "Path" "$0;$INSTDIR"
    ${EndIf}
    WriteRegStr HKCU "${UNINSTALL_KEY}" "PathAdded" "$INSTDIR"
    SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=5000
  ${EndIf}
SectionEnd

LangString DESC_SecProgram ${LANG_FRENCH} "Le programme, son entrée dans le menu Démarrer et dans « Ouvrir avec » pour les fichiers .dat."
LangString DESC_SecPath ${LANG_FRENCH} "Pour convertir depuis une console (cmd, PowerShell) : « varnel-entier -o entiers demis\*.dat »."
!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
  !insertmacro MUI_DESCRIPTION_TEXT ${SecProgram} $(DESC_SecProgram)
  !insertmacro MUI_DESCRIPTION_TEXT ${SecPath} $(DESC_SecPath)
!insertmacro MUI_FUNCTION_DESCRIPTION_END

; « /CHEMIN » on the command line chooses the PATH option, for silent installs.
Function .onInit
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/CHEMIN" $1
  ${IfNot} ${Errors}
    !insertmacro SelectSection ${SecPath}
  ${EndIf}
FunctionEnd

Section "Uninstall"
  ; The PATH's element that the installer added, and the value itself if it made it.
  ReadRegStr $2 HKCU "${UNINSTALL_KEY}" "PathAdded"
  ${If} $2 != ""
    ReadRegStr $3 HKCU "${UNINSTALL_KEY}" "PathCreated"
    ReadRegStr $0 HKCU "Environment" "Path"
    ${UnStrRep} $0 ";$0;" ";$2;" ";"
    StrCpy $0 $0 "" 1
    StrCpy $0 $0 -1
    ${If} $0 == ""
    ${AndIf} $3 == "1"
      DeleteRegValue HKCU "Environment" "Path"
    ${Else}
      WriteRegExpandStr HKCU "Environment" "Path" "$0"
    ${EndIf}
    SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=5000
  ${EndIf}
  Delete "$SMPROGRAMS\Varnel entier.lnk"
  RMDir /r "$INSTDIR"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  DeleteRegKey HKCU "${APP_KEY}"
  DeleteRegKey HKCU "${PROGID_KEY}"
  DeleteRegKey HKCU "${DAT_KEY}\OpenWithList\varnel-entier.exe"
  DeleteRegValue HKCU "${DAT_KEY}\OpenWithProgids" "${PROGID}"
  ; The keys that held only what the installer added go too; those that other programs use stay.
  DeleteRegKey /ifempty HKCU "${DAT_KEY}\OpenWithList"
  DeleteRegKey /ifempty HKCU "${DAT_KEY}\OpenWithProgids"
  DeleteRegKey /ifempty HKCU "${DAT_KEY}"
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
SectionEnd
