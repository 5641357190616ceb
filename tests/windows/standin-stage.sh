#!/usr/bin/env bash
# Stages a stand-in for the Windows client, laid out as the real build stages it, to test the
# installer without the client: KELD.exe and Zrrn.exe are standin.c (a window titled CKELDApp), the
# MinGW runtime DLLs are the cross compiler's, Qt's Korean texts the host's, the fonts from
# package/windows/stage-fonts. Qt's DLLs and plugins come from QT_PREFIX (a cross-built qtbase) when
# it is given, else they are small placeholder files.
#   tests/windows/standin-stage.sh STAGE_DIR [QT_PREFIX]
set -euo pipefail
[ $# -ge 1 ] && [ $# -le 2 ] || { echo "usage: $0 STAGE_DIR [QT_PREFIX]" >&2; exit 2; }
stage=$1 qt=${2:-}
src=$(cd "$(dirname "$0")/../.." && pwd)
cc=x86_64-w64-mingw32-gcc-posix
command -v $cc >/dev/null || { echo "$0: $cc is not installed (g++-mingw-w64-x86-64-posix)" >&2; exit 1; }
mkdir -p "$stage/platforms" "$stage/styles" "$stage/translations"
$cc -municode -mwindows -O2 -Wall -Wextra -Werror -o "$stage/KELD.exe" "$src/tests/windows/standin.c"
cp "$stage/KELD.exe" "$stage/Zrrn.exe"
gcc_dir=$(dirname "$($cc -print-libgcc-file-name)")
for dll in "$gcc_dir/libstdc++-6.dll" "$gcc_dir/libgcc_s_seh-1.dll" \
           /usr/x86_64-w64-mingw32/lib/libwinpthread-1.dll; do
    [ -f "$dll" ] || { echo "$0: $dll is missing" >&2; exit 1; }
    cp "$dll" "$stage/"
done
cp /usr/share/qt6/translations/qtbase_ko.qm "$stage/translations/"
if [ -n "$qt" ]; then
    for lib in Core Gui Widgets Network; do cp "$qt/bin/Qt6$lib.dll" "$stage/"; done
    cp "$qt/plugins/platforms/qwindows.dll" "$stage/platforms/"
    cp "$qt/plugins/styles/qwindowsvistastyle.dll" "$stage/styles/"
else
    for file in Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll Qt6Network.dll libsodium-23.dll \
                platforms/qwindows.dll styles/qwindowsvistastyle.dll; do
        echo "stand-in for $file" >"$stage/$file"
    done
fi
"$src/package/windows/stage-fonts" "$stage"
