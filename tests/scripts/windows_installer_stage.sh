#!/usr/bin/env bash
# package/windows/make-installer refuses, before makensis runs, a staged folder that holds anything
# of the demo or a key, links, names NSIS would read as its own, or lacks the program; a good
# folder gives KELD-VERSION-setup.exe (skipped, status 77, without makensis).
#   windows_installer_stage.sh SOURCE_DIR
set -uo pipefail
src=$1
work=$(mktemp -d /tmp/keld-installer-stage.XXXXXX)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
good() { # folder: what the installer needs, as placeholder files
    mkdir -p "$1/platforms" "$1/translations" "$1/fonts"
    for file in KELD.exe Zrrn.exe Qt6Core.dll platforms/qwindows.dll translations/qtbase_ko.qm \
                fonts/NanumGothic.ttf; do
        echo "$file" >"$1/$file"
    done
}
# name | what is done to a good folder | what the message names
cases=$(cat <<'EOF_CASES'
demo settings|echo x >KELD.conf|KELD.conf
demo ODBC settings|echo x >odbc.ini|odbc.ini
secret key|echo x >minisign.key|minisign.key
key in a plugin folder|echo x >platforms/update.KEY|update.KEY
demo folder|mkdir demo-data && echo x >demo-data/a.txt|demo-data
demo in a name|echo x >KELD-Demo.exe|KELD-Demo.exe
link|ln -s KELD.exe KELD2.exe|links
dollar in a name|echo x >'a$INSTDIR.dll'|a$INSTDIR.dll
quote in a name|echo x >'a".dll'|a".dll
space in a name|echo x >'a b.dll'|a b.dll
own uninstaller|echo x >uninstall.exe|uninstall.exe
no program|rm KELD.exe|KELD.exe
no platform plugin|rm platforms/qwindows.dll|qwindows.dll
no fonts|rm -r fonts|NanumGothic.ttf
EOF_CASES
)
n=0
while IFS='|' read -r name change named; do
    n=$((n + 1))
    stage=$work/stage$n
    good "$stage"
    (cd "$stage" && eval "$change")
    out=$("$src/package/windows/make-installer" "$stage" "$work/out$n" 1.0.6 2>&1)
    status=$?
    [ $status -eq 1 ] || fail "$name: exit $status, expected 1: $out"
    grep -qF -- "$named" <<<"$out" || fail "$name: the message does not name $named: $out"
    [ -z "$(ls -A "$work/out$n" 2>/dev/null)" ] || fail "$name: something was written to the output folder"
done <<<"$cases"

good "$work/version"
for version in 1.0 1.0.6.1 "1.0.6;x" ""; do
    if "$src/package/windows/make-installer" "$work/version" "$work/out-version" "$version" >/dev/null 2>&1; then
        fail "version '$version' taken"
    fi
done

command -v makensis >/dev/null || { [ $failures -eq 0 ] && { echo "makensis is not installed: the good folder is not built"; exit 77; }; exit 1; }
good "$work/good"
mkdir -p "$work/good/styles"
echo x >"$work/good/styles/qwindowsvistastyle.dll"
out=$("$src/package/windows/make-installer" "$work/good" "$work/out-good" 1.0.6 2>&1) || fail "a good folder: $out"
[ "$out" = "$work/out-good/KELD-1.0.6-setup.exe" ] || fail "a good folder: printed '$out'"
[ -s "$work/out-good/KELD-1.0.6-setup.exe" ] || fail "a good folder: no KELD-1.0.6-setup.exe"
[ "$(ls -A "$work/out-good")" = KELD-1.0.6-setup.exe ] || fail "a good folder: $(ls -A "$work/out-good")"

[ $failures -eq 0 ] || exit 1
echo "PASS: $n refused folders, bad versions, a good folder built"
