; The Windows installer of KELD, built by make-installer (which defines VERSION, SIZE_KB and
; GENERATED, the folder with the file lists made from the staged folder and the icon).
; It installs for the signed-in user only, into %LOCALAPPDATA%\Programs\KELD, without administrator
; rights: the updater runs with the clerk's rights and must be able to replace the program.
Unicode true
Target amd64-unicode

!include MUI2.nsh
!include LogicLib.nsh

!define SHORTCUT "KELD 가맹점 관리"
!define PUBLISHER "KELD developers"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\KELD"
; The client's main window; a running client holds its files open.
!define WINDOW_TITLE "CKELDApp"

Name "KELD"
Caption "${SHORTCUT} ${VERSION}"
OutFile "${GENERATED}\KELD-${VERSION}-setup.exe"
InstallDir "$LOCALAPPDATA\Programs\KELD"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
RequestExecutionLevel user
SetCompressor /SOLID lzma
ManifestDPIAware true
BrandingText "KELD ${VERSION}"
ShowInstDetails nevershow
ShowUninstDetails nevershow

!define MUI_ICON "${GENERATED}\keld.ico"
!define MUI_UNICON "${GENERATED}\keld.ico"
!define MUI_ABORTWARNING
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\KELD.exe"
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
; The first language is the one used where Windows' own is neither.
!insertmacro MUI_LANGUAGE "Korean"
!insertmacro MUI_LANGUAGE "English"

LangString Running ${LANG_KOREAN} "KELD가 실행 중입니다. 프로그램을 종료한 뒤 [다시 시도]를 누르세요."
LangString Running ${LANG_ENGLISH} "KELD is running. Close it, then choose Retry."

VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"
VIAddVersionKey /LANG=${LANG_KOREAN} "ProductName" "KELD"
VIAddVersionKey /LANG=${LANG_KOREAN} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_KOREAN} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_KOREAN} "FileDescription" "${SHORTCUT} 설치"
VIAddVersionKey /LANG=${LANG_KOREAN} "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=${LANG_KOREAN} "LegalCopyright" "© the KELD developers"

; Waits, asking, until the client is closed; quits with status 2 when the clerk cancels (a silent
; run does not wait).
!macro WAIT_FOR_CLIENT_CLOSED
    ${Do}
        FindWindow $0 "" "${WINDOW_TITLE}"
        ${IfThen} $0 = 0 ${|} ${Break} ${|}
        MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$(Running)" /SD IDCANCEL IDRETRY +3
        SetErrorLevel 2
        Quit
    ${Loop}
!macroend

Function .onInit
    SetShellVarContext current
    !insertmacro WAIT_FOR_CLIENT_CLOSED
FunctionEnd

Function un.onInit
    SetShellVarContext current
    !insertmacro WAIT_FOR_CLIENT_CLOSED
FunctionEnd

Section
    ; An installed version goes first, through its own uninstaller, so that files this version no
    ; longer has do not stay behind. It runs in place (_?=) and so returns when it is done.
    ReadRegStr $1 HKCU "${UNINSTALL_KEY}" "InstallLocation"
    ${If} $1 != ""
    ${AndIf} ${FileExists} "$1\uninstall.exe"
        ExecWait '"$1\uninstall.exe" /S _?=$1'
        Delete "$1\uninstall.exe"
        RMDir "$1"
    ${EndIf}

    !include /CHARSET=UTF8 "${GENERATED}\install.nsh"
    SetOutPath "$INSTDIR"
    WriteUninstaller "$INSTDIR\uninstall.exe"
    CreateShortcut "$SMPROGRAMS\${SHORTCUT}.lnk" "$INSTDIR\KELD.exe"

    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${SHORTCUT}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\KELD.exe,0"
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" ${SIZE_KB}
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; Removes what the installer put down and nothing else: the folder may be one the clerk chose, with
; files of their own. The clerk's settings (HKCU\Software\CKELDApp) stay.
Section Uninstall
    !include /CHARSET=UTF8 "${GENERATED}\uninstall.nsh"
    ; A new version the client downloaded beside itself that the updater did not put in place.
    Delete "$INSTDIR\KELD.ex"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    Delete "$SMPROGRAMS\${SHORTCUT}.lnk"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
