; The Windows installer of KELD, built by make-installer (which defines VERSION, SIZE_KB and
; GENERATED, the folder with the file lists made from the staged folder and the icon).
; It installs for the signed-in user only, into %LOCALAPPDATA%\Programs\KELD, without administrator
; rights: the updater runs with the clerk's rights and must be able to replace the program.
;
; The shop's settings go where the client reads them, for the user who installs
; (HKCU\Software\CKELDApp\KELD\SETTING): from the command line of a silent install,
;   KELD-<version>-setup.exe /S /DBSERVER=address /DBPORT=port /UPDATESERVER=address /UPDATEPORT=port
;   KELD-<version>-setup.exe /S /DBCONNECTION="whole ODBC connection string"
;   KELD-<version>-setup.exe /S /SETTINGS=file.ini     ([SETTING] with the client's own key names)
; and from the settings page when it runs by hand. A value not given leaves the stored one as it is.
; Anything secret belongs in the file: a command line is seen by other programs and kept in shell
; histories and by distribution tools. Exit status: 0 installed, 2 KELD is running, 3 a setting
; given is refused (nothing installed).
Unicode true
Target amd64-unicode

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include nsDialogs.nsh
!include Sections.nsh

!define SHORTCUT "KELD 가맹점 관리"
!define PUBLISHER "KELD developers"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\KELD"
; The client's settings (organisation CKELDApp, program KELD, group SETTING).
!define PROGRAM_KEY "Software\CKELDApp\KELD"
!define SETTINGS_KEY "${PROGRAM_KEY}\SETTING"
; The remembered password: a generic credential of the Credential Manager (login/SecretStore).
!define PASSWORD_CREDENTIAL "CKELDApp/KELD/USER_PW"
; The client's main window; a running client holds its files open.
!define WINDOW_TITLE "CKELDApp"
!define POINTER_SIZE 8 ; amd64

Name "KELD"
Caption "${SHORTCUT} ${VERSION}"
OutFile "${GENERATED}\KELD-${VERSION}-setup.exe"
InstallDir "$LOCALAPPDATA\Programs\KELD"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
RequestExecutionLevel user
SetCompressor /SOLID lzma
ManifestDPIAware true
XPStyle on
BrandingText "KELD ${VERSION}"
ShowInstDetails nevershow
ShowUninstDetails nevershow
; The uninstaller's choice would read "space required: 0.0 KB"; a per-user program of 57 MB needs no sum.
SpaceTexts none

; What the settings page and the command line give.
Var DbServer
Var DbPort
Var DbConnection
Var UpdateServer
Var UpdatePort
Var SettingsFile  ; /SETTINGS=, as a full path
Var CmdDbServer   ; what the command line gives, over what the file gives
Var CmdDbPort
Var CmdDbConnection
Var CmdUpdateServer
Var CmdUpdatePort
Var ServerGiven   ; 1: this run names the server, so a stored DB_CONNECTION no longer stands for it
Var ShownServer   ; the server the page showed first
Var StoredConnection ; 1: a DB_CONNECTION is stored already
Var ServerField
Var PortField
Var UpdateServerField
Var UpdatePortField

!define MUI_ICON "${GENERATED}\keld.ico"
!define MUI_UNICON "${GENERATED}\keld.ico"
!define MUI_ABORTWARNING
!insertmacro MUI_PAGE_DIRECTORY
Page custom SettingsPage SettingsPageLeave
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\KELD.exe"
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!define MUI_COMPONENTSPAGE_TEXT_TOP "$(UnChooseText)"
!define MUI_COMPONENTSPAGE_NODESC
!insertmacro MUI_UNPAGE_COMPONENTS
!insertmacro MUI_UNPAGE_INSTFILES
; The first language is the one used where Windows' own is neither.
!insertmacro MUI_LANGUAGE "Korean"
!insertmacro MUI_LANGUAGE "English"

LangString Running ${LANG_KOREAN} "KELD가 실행 중입니다. 프로그램을 종료한 뒤 [다시 시도]를 누르세요."
LangString Running ${LANG_ENGLISH} "KELD is running. Close it, then choose Retry."
LangString SettingsTitle ${LANG_KOREAN} "서버 설정"
LangString SettingsTitle ${LANG_ENGLISH} "Servers"
LangString SettingsSubtitle ${LANG_KOREAN} "이 PC의 KELD가 연결할 데이터베이스 서버와 업데이트 서버를 입력하세요."
LangString SettingsSubtitle ${LANG_ENGLISH} "The database server and the update server this PC's KELD connects to."
LangString DbServerLabel ${LANG_KOREAN} "데이터베이스 서버 주소:"
LangString DbServerLabel ${LANG_ENGLISH} "Database server address:"
LangString UpdateServerLabel ${LANG_KOREAN} "업데이트 서버 주소:"
LangString UpdateServerLabel ${LANG_ENGLISH} "Update server address:"
LangString PortLabel ${LANG_KOREAN} "포트:"
LangString PortLabel ${LANG_ENGLISH} "Port:"
LangString SettingsNote ${LANG_KOREAN} "비워 둔 칸은 이 PC에 저장된 값(없으면 KELD의 기본값)이 그대로 쓰입니다. 나중에 바꿀 때는 설치를 다시 실행하세요."
LangString SettingsNote ${LANG_ENGLISH} "An empty field keeps what this PC has stored (else KELD's default). To change it later, run the setup again."
LangString ConnectionNote ${LANG_KOREAN} "이 PC에는 연결 문자열(DB_CONNECTION)이 설정되어 있어 그것이 쓰입니다. 서버 주소를 바꾸면 연결 문자열은 지워집니다."
LangString ConnectionNote ${LANG_ENGLISH} "This PC has a connection string (DB_CONNECTION), which is used. Changing the server address removes it."
LangString NoServer ${LANG_KOREAN} "데이터베이스 서버 주소가 없으면 KELD가 시작되지 않습니다. 주소 없이 설치할까요?"
LangString NoServer ${LANG_ENGLISH} "Without a database server address KELD does not start. Install without one?"
LangString BadPort ${LANG_KOREAN} "포트는 1에서 65535 사이의 숫자입니다:"
LangString BadPort ${LANG_ENGLISH} "A port is a number from 1 to 65535:"
LangString TooLong ${LANG_KOREAN} "설치 프로그램의 인수가 너무 깁니다 (1023자까지)."
LangString TooLong ${LANG_ENGLISH} "An argument of the setup is too long (1023 characters at most)."
LangString NoSettingsFile ${LANG_KOREAN} "설정 파일이 없습니다:"
LangString NoSettingsFile ${LANG_ENGLISH} "No such settings file:"
LangString UnChooseText ${LANG_KOREAN} "프로그램과 함께 지울 것을 고르세요. 설정을 남겨 두면 다시 설치했을 때 서버를 다시 넣지 않아도 됩니다."
LangString UnChooseText ${LANG_ENGLISH} "Choose what goes with the program. Settings kept spare a new install the servers."
LangString UnProgramSection ${LANG_KOREAN} "KELD 프로그램"
LangString UnProgramSection ${LANG_ENGLISH} "The KELD program"
LangString UnPasswordSection ${LANG_KOREAN} "저장된 비밀번호 (자격 증명 관리자)"
LangString UnPasswordSection ${LANG_ENGLISH} "The remembered password (Credential Manager)"
LangString UnSettingsSection ${LANG_KOREAN} "설정 (서버 주소, 저장된 아이디 등)"
LangString UnSettingsSection ${LANG_ENGLISH} "The settings (server addresses, remembered ID and others)"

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

; Refuses the run with a message (by hand) or status 3 (silent): nothing is installed.
!macro REFUSE TEXT
    MessageBox MB_OK|MB_ICONSTOP "${TEXT}" /SD IDOK
    SetErrorLevel 3
    Quit
!macroend

; NAME VAR: the value of the command-line argument $R7 into VAR when the argument is NAME=value.
!macro TAKE_ARGUMENT NAME VAR
    StrLen $R6 "${NAME}="
    StrCpy $R5 $R7 $R6
    ${If} $R5 == "${NAME}="
        StrCpy ${VAR} $R7 "" $R6
        ${IfThen} "${NAME}" == "/DBSERVER" ${|} StrCpy $ServerGiven 1 ${|}
    ${EndIf}
!macroend

; KEY VAR: the value of KEY in the settings file into VAR, when the file has one.
!macro TAKE_FILE_VALUE KEY VAR
    ${If} $SettingsFile != ""
        ReadINIStr $R8 "$SettingsFile" "SETTING" "${KEY}"
        ${If} $R8 != ""
            StrCpy ${VAR} $R8
            ${IfThen} "${KEY}" == "DB_SERVER" ${|} StrCpy $ServerGiven 1 ${|}
        ${EndIf}
    ${EndIf}
!macroend

; KEY: a setting the file gives and the page does not show, written as the file has it.
!macro COPY_FILE_VALUE KEY
    ReadINIStr $R8 "$SettingsFile" "SETTING" "${KEY}"
    ${IfThen} $R8 != "" ${|} WriteRegStr HKCU "${SETTINGS_KEY}" "${KEY}" $R8 ${|}
!macroend

; $R0: a port as typed; sets the error flag unless it is empty or a whole number from 1 to 65535.
Function CheckPort
    ClearErrors
    ${If} $R0 == ""
        Return
    ${EndIf}
    StrLen $R1 $R0
    ${If} $R1 > 5
        SetErrors
        Return
    ${EndIf}
    IntOp $R2 $R0 + 0
    IntFmt $R3 "%d" $R2
    ${If} $R3 != $R0
    ${OrIf} $R2 < 1
    ${OrIf} $R2 > 65535
        SetErrors
    ${EndIf}
FunctionEnd

!macro CHECK_PORT VALUE
    StrCpy $R0 "${VALUE}"
    Call CheckPort
!macroend

; The command line as Windows splits it (CommandLineToArgvW), so that "/DBCONNECTION=a b" and
; /DBCONNECTION="a b" both give a b: a distribution tool or a script may quote either way.
Function ReadCommandLine
    System::Call 'kernel32::GetCommandLineW() p .r0'
    System::Call 'shell32::CommandLineToArgvW(p r0, *i .r1) p .r2'
    ${If} $2 P= 0
        Return
    ${EndIf}
    ${For} $3 1 $1
        ${IfThen} $3 >= $1 ${|} ${Break} ${|}
        IntPtrOp $4 $3 * ${POINTER_SIZE}
        IntPtrOp $4 $2 + $4
        System::Call '*$4(p .r5)'
        System::Call 'kernel32::lstrlenW(p r5) i .r6'
        ${If} $6 >= ${NSIS_MAX_STRLEN}
            System::Call 'kernel32::LocalFree(p r2)'
            !insertmacro REFUSE "$(TooLong)"
        ${EndIf}
        System::Call '*$5(&w${NSIS_MAX_STRLEN} .R7)'
        !insertmacro TAKE_ARGUMENT /SETTINGS $SettingsFile
        !insertmacro TAKE_ARGUMENT /DBSERVER $CmdDbServer
        !insertmacro TAKE_ARGUMENT /DBPORT $CmdDbPort
        !insertmacro TAKE_ARGUMENT /DBCONNECTION $CmdDbConnection
        !insertmacro TAKE_ARGUMENT /UPDATESERVER $CmdUpdateServer
        !insertmacro TAKE_ARGUMENT /UPDATEPORT $CmdUpdatePort
    ${Next}
    StrCpy $R7 ""
    System::Call 'kernel32::LocalFree(p r2)'
FunctionEnd

Function .onInit
    SetShellVarContext current
    !insertmacro WAIT_FOR_CLIENT_CLOSED

    ; What is stored already, then the settings file, then the command line.
    ReadRegStr $DbServer HKCU "${SETTINGS_KEY}" "DB_SERVER"
    ReadRegStr $DbPort HKCU "${SETTINGS_KEY}" "DB_PORT"
    ReadRegStr $UpdateServer HKCU "${SETTINGS_KEY}" "UPDATE_SERVER"
    ReadRegStr $UpdatePort HKCU "${SETTINGS_KEY}" "UPDATE_PORT"
    ReadRegStr $R0 HKCU "${SETTINGS_KEY}" "DB_CONNECTION"
    StrCpy $StoredConnection 0
    ${IfThen} $R0 != "" ${|} StrCpy $StoredConnection 1 ${|}
    StrCpy $ServerGiven 0
    StrCpy $DbConnection ""

    StrCpy $SettingsFile ""
    StrCpy $CmdDbServer ""
    StrCpy $CmdDbPort ""
    StrCpy $CmdDbConnection ""
    StrCpy $CmdUpdateServer ""
    StrCpy $CmdUpdatePort ""
    Call ReadCommandLine
    ${If} $SettingsFile != ""
        ; A relative name is the caller's folder's (a bare name would be read from C:\Windows).
        System::Call 'kernel32::GetFullPathNameW(w "$SettingsFile", i ${NSIS_MAX_STRLEN}, w .R7, p 0) i .R6'
        ${IfThen} $R6 > 0 ${|} StrCpy $SettingsFile $R7 ${|}
        ${IfNot} ${FileExists} "$SettingsFile"
            !insertmacro REFUSE "$(NoSettingsFile) $SettingsFile"
        ${EndIf}
    ${EndIf}
    ; A server named by the file or the command line (even the stored one again) is to be used.
    !insertmacro TAKE_FILE_VALUE DB_SERVER $DbServer
    !insertmacro TAKE_FILE_VALUE DB_PORT $DbPort
    !insertmacro TAKE_FILE_VALUE DB_CONNECTION $DbConnection
    !insertmacro TAKE_FILE_VALUE UPDATE_SERVER $UpdateServer
    !insertmacro TAKE_FILE_VALUE UPDATE_PORT $UpdatePort
    ${IfThen} $CmdDbServer != "" ${|} StrCpy $DbServer $CmdDbServer ${|}
    ${IfThen} $CmdDbPort != "" ${|} StrCpy $DbPort $CmdDbPort ${|}
    ${IfThen} $CmdDbConnection != "" ${|} StrCpy $DbConnection $CmdDbConnection ${|}
    ${IfThen} $CmdUpdateServer != "" ${|} StrCpy $UpdateServer $CmdUpdateServer ${|}
    ${IfThen} $CmdUpdatePort != "" ${|} StrCpy $UpdatePort $CmdUpdatePort ${|}
    StrCpy $CmdDbConnection ""
    StrCpy $ShownServer $DbServer

    !insertmacro CHECK_PORT $DbPort
    ${If} ${Errors}
        !insertmacro REFUSE "$(BadPort) DBPORT=$DbPort"
    ${EndIf}
    !insertmacro CHECK_PORT $UpdatePort
    ${If} ${Errors}
        !insertmacro REFUSE "$(BadPort) UPDATEPORT=$UpdatePort"
    ${EndIf}
FunctionEnd

Function SettingsPage
    !insertmacro MUI_HEADER_TEXT "$(SettingsTitle)" "$(SettingsSubtitle)"
    nsDialogs::Create 1018
    Pop $0
    ${IfThen} $0 == error ${|} Abort ${|}
    ${NSD_CreateLabel} 0 0 75% 10u "$(DbServerLabel)"
    Pop $0
    ${NSD_CreateText} 0 11u 75% 12u "$DbServer"
    Pop $ServerField
    ${NSD_CreateLabel} 78% 0 22% 10u "$(PortLabel)"
    Pop $0
    ${NSD_CreateNumber} 78% 11u 22% 12u "$DbPort"
    Pop $PortField
    ${NSD_Edit_SetCueBannerText} $PortField 0 "4217"
    ${NSD_CreateLabel} 0 32u 75% 10u "$(UpdateServerLabel)"
    Pop $0
    ${NSD_CreateText} 0 43u 75% 12u "$UpdateServer"
    Pop $UpdateServerField
    ${NSD_CreateLabel} 78% 32u 22% 10u "$(PortLabel)"
    Pop $0
    ${NSD_CreateNumber} 78% 43u 22% 12u "$UpdatePort"
    Pop $UpdatePortField
    ${NSD_Edit_SetCueBannerText} $UpdatePortField 0 "8805"
    ${NSD_CreateLabel} 0 66u 100% 20u "$(SettingsNote)"
    Pop $0
    ${If} $DbConnection != ""
    ${OrIf} $StoredConnection = 1
        ${NSD_CreateLabel} 0 90u 100% 20u "$(ConnectionNote)"
        Pop $0
    ${EndIf}
    ${NSD_SetFocus} $ServerField
    nsDialogs::Show
FunctionEnd

Function SettingsPageLeave
    ${NSD_GetText} $ServerField $R4
    ${NSD_GetText} $PortField $R5
    ${NSD_GetText} $UpdateServerField $R6
    ${NSD_GetText} $UpdatePortField $R7
    !insertmacro CHECK_PORT $R5
    ${If} ${Errors}
        MessageBox MB_OK|MB_ICONEXCLAMATION "$(BadPort) $R5"
        Abort
    ${EndIf}
    !insertmacro CHECK_PORT $R7
    ${If} ${Errors}
        MessageBox MB_OK|MB_ICONEXCLAMATION "$(BadPort) $R7"
        Abort
    ${EndIf}
    ${If} $R4 == ""
    ${AndIf} $DbConnection == ""
    ${AndIf} $StoredConnection = 0
        MessageBox MB_YESNO|MB_ICONQUESTION|MB_DEFBUTTON2 "$(NoServer)" IDYES +2
        Abort
    ${EndIf}
    ${IfThen} $R4 != $ShownServer ${|} StrCpy $ServerGiven 1 ${|}
    StrCpy $DbServer $R4
    StrCpy $DbPort $R5
    StrCpy $UpdateServer $R6
    StrCpy $UpdatePort $R7
FunctionEnd

Section
    ; An installed version goes first, through its own uninstaller, so that files this version no
    ; longer has do not stay behind. It runs in place (_?=) and so returns when it is done; the
    ; remembered password and the settings stay.
    ReadRegStr $1 HKCU "${UNINSTALL_KEY}" "InstallLocation"
    ${If} $1 != ""
    ${AndIf} ${FileExists} "$1\uninstall.exe"
        ExecWait '"$1\uninstall.exe" /S /UPGRADE _?=$1'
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

    ; The shop's settings, for this user. The client takes a whole connection string over the
    ; server, so one left from before goes when this run names the server.
    ${If} $DbConnection != ""
        WriteRegStr HKCU "${SETTINGS_KEY}" "DB_CONNECTION" $DbConnection
    ${ElseIf} $ServerGiven = 1
        DeleteRegValue HKCU "${SETTINGS_KEY}" "DB_CONNECTION"
    ${EndIf}
    ${IfThen} $DbServer != "" ${|} WriteRegStr HKCU "${SETTINGS_KEY}" "DB_SERVER" $DbServer ${|}
    ${IfThen} $DbPort != "" ${|} WriteRegStr HKCU "${SETTINGS_KEY}" "DB_PORT" $DbPort ${|}
    ${IfThen} $UpdateServer != "" ${|} WriteRegStr HKCU "${SETTINGS_KEY}" "UPDATE_SERVER" $UpdateServer ${|}
    ${IfThen} $UpdatePort != "" ${|} WriteRegStr HKCU "${SETTINGS_KEY}" "UPDATE_PORT" $UpdatePort ${|}
    ${If} $SettingsFile != ""
        !insertmacro COPY_FILE_VALUE DB_DRIVER
        !insertmacro COPY_FILE_VALUE DB_PORT_STYLE
        !insertmacro COPY_FILE_VALUE DB_UID
        !insertmacro COPY_FILE_VALUE DB_PWD
        !insertmacro COPY_FILE_VALUE DB_DATABASE
        !insertmacro COPY_FILE_VALUE UPDATE_PUBLIC_KEY
        !insertmacro COPY_FILE_VALUE GEO_BASE_URL
        !insertmacro COPY_FILE_VALUE GEO_API_KEY
        ; The file's password does not stay in this process longer than it must.
        StrCpy $R8 ""
    ${EndIf}
    StrCpy $DbConnection ""
SectionEnd

; Removes what the installer put down and nothing else: the folder may be one the clerk chose, with
; files of their own.
Section "un.$(UnProgramSection)" UnProgram
    SectionIn RO
    !include /CHARSET=UTF8 "${GENERATED}\uninstall.nsh"
    ; A new version the client downloaded beside itself that the updater did not put in place, and
    ; what an update handed to the updater (its store: the program, the version, the sign).
    Delete "$INSTDIR\KELD.ex"
    DeleteRegKey HKCU "Software\CKELDApp\Zrrn"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    Delete "$SMPROGRAMS\${SHORTCUT}.lnk"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd

; Chosen unless a new setup runs the uninstaller: the password opens the shop's account, and a PC
; the program leaves (given to another, sent for repair) must not keep it. A silent uninstall, as a
; fleet tool or "Apps" runs it, removes it too; the clerk types it once after a new install.
Section "un.$(UnPasswordSection)" UnPassword
    ; An old version's password in the clear goes in any case.
    DeleteRegValue HKCU "${SETTINGS_KEY}" "USER_PW"
    ; CRED_TYPE_GENERIC; ERROR_NOT_FOUND (1168): there was none.
    System::Call 'advapi32::CredDeleteW(w "${PASSWORD_CREDENTIAL}", i 1, i 0) i .r0 ?e'
    Pop $1
    ${If} $0 <> 0
    ${OrIf} $1 = 1168
        ; The tick and the client's note that a password may be stored go with it; when the
        ; removal failed they stay, and the client tries again when the tick is taken off.
        DeleteRegValue HKCU "${SETTINGS_KEY}" "CHECK_PW"
        DeleteRegValue HKCU "${SETTINGS_KEY}" "PW_STORED"
    ${EndIf}
SectionEnd

; Not chosen, and kept by a silent uninstall: the settings name the shop's servers and hold nothing
; of the clerk's, and a remove-then-install (a distribution tool's repair, a new version shipped as
; a setup) then gives a client that starts with no one at the PC. /REMOVESETTINGS or this box
; takes them.
Section /o "un.$(UnSettingsSection)" UnSettings
    DeleteRegKey HKCU "${PROGRAM_KEY}"
    DeleteRegKey /ifempty HKCU "Software\CKELDApp"
SectionEnd

Function un.onInit
    SetShellVarContext current
    !insertmacro WAIT_FOR_CLIENT_CLOSED
    ; /UPGRADE: a new setup removes this version before it installs itself, and the clerk keeps
    ; everything. /REMOVESETTINGS: a silent uninstall takes the settings too.
    ${GetParameters} $R9
    ClearErrors
    ${GetOptions} $R9 "/UPGRADE" $R8
    ${IfNot} ${Errors}
        !insertmacro UnselectSection ${UnPassword}
    ${EndIf}
    ClearErrors
    ${GetOptions} $R9 "/REMOVESETTINGS" $R8
    ${IfNot} ${Errors}
        !insertmacro SelectSection ${UnSettings}
    ${EndIf}
FunctionEnd
