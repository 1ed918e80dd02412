; The Windows installer of Kairon, made by scripts/package-windows.sh with NSIS (makensis),
; once for each build: a 64-bit installer with the 64-bit programs and a 32-bit one with the
; 32-bit programs (which a 32-bit Windows needs). It installs for the current user, without
; administrator rights, into %LOCALAPPDATA%\Programs\Kairon: kairon.exe and
; kairon-restore.exe; Explorer's context-menu entry "Set dates with Kairon" (a DropTarget
; verb served by kairon.exe); the Send To shortcut "Kairon (set dates)"; and its entry in
; Apps & features. Its pages: welcome, the license (LICENSE, the GNU GPL version 3), the
; folder, the installation. /S installs and uninstalls silently.
;
; Defined by the script: VERSION, BITS (64 or 32), BUILD (the folder of that build's
; programs), ICON, OUTFILE.

!if ${BITS} == 64
  Target amd64-unicode
!else
  Target x86-unicode
!endif
ManifestDPIAware true
RequestExecutionLevel user
SetCompressor /SOLID lzma

; LogicLib's ${If} without ${Else} leaves a label unused, which makensis mentions.
!pragma warning disable 6012
!include LogicLib.nsh
!include FileFunc.nsh
!include x64.nsh
!include MUI2.nsh

!define PRODUCT "Kairon"
!define PUBLISHER "Kairon developers"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Kairon"
!define VERB_KEY "Software\Classes\AllFilesystemObjects\shell\Kairon.SetDates"
!define VERB_CLSID "{F0A06F17-3F24-45A9-B8C3-90FD65F125DA}"
!define CLSID_KEY "Software\Classes\CLSID\${VERB_CLSID}"
!define SENDTO_LINK "$SENDTO\Kairon (set dates).lnk"
!define JOURNALS_STAY "Kairon has been removed.$\r$\n$\r$\nThe journals of your Starts stay \
in $LOCALAPPDATA\Kairon: a Kairon installed again takes those Starts back with \
kairon-restore.exe. Delete that folder when you no longer need them."
; Explorer reads its menus again after this notice (SHCNE_ASSOCCHANGED).
!define NOTIFY_ASSOCIATIONS "shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)"

Name "${PRODUCT} ${VERSION} (${BITS}-bit)"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Kairon"
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "CompanyName" "${PUBLISHER}"
VIAddVersionKey "FileDescription" "Installs Kairon ${VERSION} (${BITS}-bit) for the current user"
VIAddVersionKey "LegalCopyright" "${PUBLISHER}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "..\..\LICENSE"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; The registry as 64-bit Explorer and COM read it, on a 64-bit Windows (also from the
; 32-bit installer).
Function .onInit
  ${If} ${RunningX64}
    SetRegView 64
  ${EndIf}
FunctionEnd

Function un.onInit
  ${If} ${RunningX64}
    SetRegView 64
  ${EndIf}
FunctionEnd

Section "Kairon"
  ; The folder above the installation is removed again by the uninstaller only when an
  ; installation of Kairon made it. An installation again into the same folder keeps what
  ; the first one found: that folder now exists, made by the first.
  ClearErrors
  ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "InstallLocation"
  ReadRegDWORD $1 HKCU "${UNINSTALL_KEY}" "MadeProgramsFolder"
  ${If} ${Errors}
  ${OrIf} $0 != $INSTDIR
    ${GetParent} "$INSTDIR" $0
    ${IfNot} ${FileExists} "$0\*.*"
      StrCpy $1 "1"
    ${Else}
      StrCpy $1 "0"
    ${EndIf}
  ${EndIf}

  SetOutPath "$INSTDIR"
  File "${BUILD}\kairon.exe"
  File "${BUILD}\kairon-restore.exe"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  ; The context-menu verb on files and folders, for any number of selected items, handed to
  ; the COM class that kairon.exe serves.
  WriteRegStr HKCU "${VERB_KEY}" "" "Set dates with Kairon"
  WriteRegStr HKCU "${VERB_KEY}" "Icon" "$INSTDIR\kairon.exe,0"
  WriteRegStr HKCU "${VERB_KEY}" "MultiSelectModel" "Player"
  WriteRegStr HKCU "${VERB_KEY}\DropTarget" "CLSID" "${VERB_CLSID}"
  WriteRegStr HKCU "${CLSID_KEY}" "" "Kairon: Set dates with Kairon"
  WriteRegStr HKCU "${CLSID_KEY}\LocalServer32" "" '"$INSTDIR\kairon.exe"'

  CreateShortCut "${SENDTO_LINK}" "$INSTDIR\kairon.exe" "--files" "$INSTDIR\kairon.exe" 0 \
    SW_SHOWNORMAL "" "Set the dates of the files with Kairon"

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\kairon.exe,0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "MadeProgramsFolder" $1
  ${GetSize} "$INSTDIR" "/S=0K" $2 $3 $4
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $2

  System::Call "${NOTIFY_ASSOCIATIONS}"
SectionEnd

Section "Uninstall"
  ReadRegDWORD $1 HKCU "${UNINSTALL_KEY}" "MadeProgramsFolder"

  Delete "$INSTDIR\kairon.exe"
  Delete "$INSTDIR\kairon-restore.exe"
  Delete "$INSTDIR\uninstall.exe"
  ; Only when empty: what the user put there stays.
  RMDir "$INSTDIR"
  ${If} $1 = 1
    ${GetParent} "$INSTDIR" $0
    RMDir "$0"
  ${EndIf}

  Delete "${SENDTO_LINK}"
  DeleteRegKey HKCU "${VERB_KEY}"
  DeleteRegKey /ifempty HKCU "Software\Classes\AllFilesystemObjects\shell"
  DeleteRegKey /ifempty HKCU "Software\Classes\AllFilesystemObjects"
  DeleteRegKey HKCU "${CLSID_KEY}"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  System::Call "${NOTIFY_ASSOCIATIONS}"

  ; The undo journals are the user's: they stay, and the user is told where.
  DetailPrint "Your undo journals stay in $LOCALAPPDATA\Kairon."
  MessageBox MB_OK|MB_ICONINFORMATION "${JOURNALS_STAY}" /SD IDOK
SectionEnd
