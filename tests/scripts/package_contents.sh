#!/usr/bin/env bash
# Builds the Debian package from this build tree with scripts/package and checks what a shop's
# machine gets: exactly the client, the updater, the desktop entry, the icons and the Debian
# documents; the declared dependencies; the updater's version note kept through stripping; and
# lintian without errors.
#   package_contents.sh SOURCE_DIR BUILD_DIR VERSION
set -euo pipefail
src=$1 build=$2 version=$3
work=$(mktemp -d /tmp/keld-package-test.XXXXXX)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# The development tree trusts the demo key; the package is built here only to be looked at.
KELD_SKIP_DEPS=1 KELD_PACKAGE_ALLOW_DEMO_KEY=1 KELD_PACKAGE_BUILD_DIR=$build "$src/scripts/package" "$work/out" >"$work/package.log" 2>&1 \
    || { cat "$work/package.log" >&2; echo "FAIL: scripts/package" >&2; exit 1; }
deb=$work/out/keld_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || { ls -l "$work/out" >&2; echo "FAIL: no $(basename "$deb")" >&2; exit 1; }

# --- contents: these files and nothing else (no demo key, settings, tests or tools) ---------------
expected=$(sort <<'EOF'
./usr/bin/KELD
./usr/lib/keld/Zrrn
./usr/share/applications/keld.desktop
./usr/share/doc/keld/changelog.gz
./usr/share/doc/keld/copyright
./usr/share/icons/hicolor/16x16/apps/keld.png
./usr/share/icons/hicolor/256x256/apps/keld.png
./usr/share/icons/hicolor/32x32/apps/keld.png
./usr/share/icons/hicolor/48x48/apps/keld.png
./usr/share/man/man1/KELD.1.gz
EOF
)
listing=$(dpkg-deb -c "$deb")
files=$(awk '$1 !~ /^d/ {print $NF}' <<<"$listing" | sort)
[ "$files" = "$expected" ] || fail "package files differ:
$(diff <(echo "$expected") <(echo "$files") || true)"
awk '{print $2}' <<<"$listing" | grep -qv '^root/root$' && fail "files not owned by root: $listing"
for program in ./usr/bin/KELD ./usr/lib/keld/Zrrn; do
    grep -E "^-rwxr-xr-x .* $program\$" <<<"$listing" >/dev/null || fail "$program is not mode 755"
done

# --- metadata --------------------------------------------------------------------------------------
info=$(dpkg-deb -I "$deb")
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = keld ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version), expected $version"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture: $(field Architecture)"
depends=$(field Depends)
# Qt 6 (the widgets and the platform plugins), the ODBC driver manager, QtKeychain, libsodium, a font.
for dep in libqt6core6 libqt6gui6 libqt6widgets6 libqt6network6 qt6-qpa-plugins libodbc2 unixodbc \
           libqt6keychain1 libsodium23 fonts-nanum; do
    [[ ", $depends," =~ [,\ ]$dep[\ ,] ]] || fail "Depends lacks $dep: $depends"
done
recommends=$(field Recommends)
for dep in odbc-postgresql tdsodbc; do
    [[ ", $recommends," =~ [,\ ]$dep[\ ,] ]] || fail "Recommends lacks $dep: $recommends"
done
for dep in $(tr ',|' '\n\n' <<<"$depends, $recommends" | awk '{print $1}' | sort -u); do
    [[ $dep == *demo* || $dep == postgresql* ]] && fail "declares $dep"
done

# --- the installed files themselves --------------------------------------------------------------
mkdir "$work/root"
dpkg-deb -x "$deb" "$work/root"
desktop=$work/root/usr/share/applications/keld.desktop
for line in 'Type=Application' 'Name=KELD' 'Name\[ko\]=.*\p{Hangul}' 'Comment=.' 'Comment\[ko\]=.*\p{Hangul}' \
            'Exec=KELD$' 'Icon=keld$'; do
    LC_ALL=C.UTF-8 grep -qP "^$line" "$desktop" || fail "desktop entry lacks ^$line"
done
python3 - "$work/root/usr/share/icons/hicolor" <<'PY' || fail "icons"
import struct, sys, pathlib
ok = True
for size in (16, 32, 48, 256):
    data = (pathlib.Path(sys.argv[1]) / f"{size}x{size}/apps/keld.png").read_bytes()
    w, h = struct.unpack(">II", data[16:24])
    if data[:8] != b"\x89PNG\r\n\x1a\n" or (w, h) != (size, size):
        print(f"icon {size}x{size} is {w}x{h}", file=sys.stderr); ok = False
sys.exit(0 if ok else 1)
PY
# The client reads the updater's version from this note; stripping must keep it.
readelf --notes "$work/root/usr/lib/keld/Zrrn" | grep -q '^ *KELD ' || fail "the updater lost its version note"
! grep -rlaE 'BEGIN|untrusted comment: minisign (encrypted )?secret key' "$work/root" >/dev/null \
    || fail "a secret key is in the package"

# --- lintian: no errors ----------------------------------------------------------------------------
lint=$(lintian --tag-display-limit 0 "$deb" 2>&1) || true
echo "$lint"
grep -q '^E: ' <<<"$lint" && fail "lintian reports errors"

if [ "$failures" -ne 0 ]; then
    echo "$info" >&2
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "package $(basename "$deb"): contents, metadata and lintian checked"
