# Sourced by the Wine test scripts (WINEPREFIX set): what a test needs to see a prefix as a clerk's
# Windows has it, whatever the user's name. Windows' texts are read in UTF-16, so that a profile
# named in Hangul comes out whole: what `wine cmd /c echo %LOCALAPPDATA%` prints goes through the
# console's code page and turns such a name into question marks. wine, winepath and reg take their
# arguments in the Unix locale, which must be a UTF-8 one (C.UTF-8, or wine_korean_locale's).

# wine_throwaway_prefix WORK: Wine only in a prefix of its own, WORK/prefix: its own home (no menu
# entries or links in the user's) and temporary folder (the server's socket), no Mono or Gecko
# downloads, no shell integration.
wine_throwaway_prefix() {
    mkdir -p "$1/home" "$1/tmp"
    export WINEPREFIX=$1/prefix WINEARCH=win64 WINEDEBUG=-all HOME=$1/home TMPDIR=$1/tmp \
        XDG_CONFIG_HOME=$1/home/.config XDG_DATA_HOME=$1/home/.local/share \
        XDG_CACHE_HOME=$1/home/.cache WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
}

# own_display WORK: an X display of its own (Xvfb, 1280x800), for the whole-update test on Linux
# too; -noreset: the server must not reset, refusing newcomers, whenever its last program ends.
# Sets xvfb (its pid) and DISPLAY; fails when it does not start, with WORK/xvfb.log saying why.
own_display() {
    Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 1280x800x24 3>"$1/display" 2>"$1/xvfb.log" &
    xvfb=$!
    for _ in $(seq 100); do [ -s "$1/display" ] && break; sleep 0.1; done
    [ -s "$1/display" ] || return 1
    export DISPLAY=:$(head -n1 "$1/display")
}

# wine_korean_locale DIR: the locale ko_KR.UTF-8, made into DIR (Debian's "locales" has its source)
# and used from there (LOCPATH), so that Wine runs as a Korean Windows: Korean texts, and the ANSI
# code page 949, in which a Hangul profile name can be written. Under another locale Wine writes the
# folder of a shortcut's program with question marks for the Hangul and cannot start it.
wine_korean_locale() {
    mkdir -p "$1"
    [ -d "$1/ko_KR.UTF-8" ] || localedef -i ko_KR -f UTF-8 "$1/ko_KR.UTF-8" >/dev/null 2>&1 ||
        { echo "wine_korean_locale: localedef cannot make ko_KR.UTF-8 (Debian package locales)" >&2; return 1; }
    # For the programs the script starts; bash itself looks locales up without LOCPATH and would
    # warn that it has none: it keeps its own.
    export LOCPATH=$1
    { export LC_ALL=ko_KR.UTF-8; } 2>/dev/null
}

# wine_reg_values KEY: "NAME<TAB>VALUE" lines of a key's values, texts as they are, numbers as
# dword:XXXXXXXX; nothing when the key is missing. Read through an exported file, which is UTF-16.
wine_reg_values() {
    local file=keld-values-$$.reg
    rm -f "$WINEPREFIX/drive_c/$file"
    wine reg export "$1" "C:\\$file" >/dev/null 2>&1 || return 0
    iconv -f UTF-16LE -t UTF-8 "$WINEPREFIX/drive_c/$file" | tr -d '\r' |
        sed -n -e 's/^"\([^"]*\)"="\(.*\)"$/\1\t\2/p' -e 's/^"\([^"]*\)"=\(dword:[0-9a-f]*\)$/\1\t\2/p' |
        sed 's/\\\(.\)/\1/g'
    rm -f "$WINEPREFIX/drive_c/$file"
}

# wine_user_folder NAME: a folder variable of the prefix's user as Windows sets it (LOCALAPPDATA,
# APPDATA, USERPROFILE), e.g. C:\users\홍길동\AppData\Local.
wine_user_folder() {
    wine_reg_values 'HKCU\Volatile Environment' | awk -F'\t' -v n="$1" '$1 == n { print $2; exit }'
}

# lnk_target FILE: the program a shortcut (.lnk) names, from its item list, whose names are UTF-16:
# the path beside it is in the ANSI code page, which may not hold the profile's name.
lnk_target() {
    python3 - "$1" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
if len(data) < 0x4E or struct.unpack_from("<I", data, 0x14)[0] & 1 == 0:
    sys.exit(1)  # no item list
at, parts = 0x4E, []
while True:
    size = struct.unpack_from("<H", data, at)[0]
    if size == 0:
        break
    item = data[at + 2:at + size]
    at += size
    if item[0] & 0x70 == 0x20:  # a drive: "C:\"
        parts.append(item[1:].split(b"\0")[0].decode("latin-1").rstrip("\\"))
    elif item[0] & 0x70 == 0x30:  # a folder or a file: its long name ends the item's extension block
        body, end = item[:-2], len(item) - 4
        start = end
        while start >= 2 and body[start - 2:start] != b"\0\0":
            start -= 2
        parts.append(body[start:end].decode("utf-16-le"))
print("\\".join(parts))
PY
}

# wine_prefix_processes PATTERN: the processes of this prefix whose command line (Wine shows a
# Windows program's) matches PATTERN: a program's, or any Windows program but Wine's own
# ('^[A-BD-Z]:\\|^C:\\[^w]').
wine_prefix_processes() {
    local pid
    for pid in $(pgrep -f '\.exe' || true); do
        grep -qzxF "WINEPREFIX=$WINEPREFIX" "/proc/$pid/environ" 2>/dev/null &&
            tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | grep -qE "$1" && echo "$pid"
    done
    return 0
}
