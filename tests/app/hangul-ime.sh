#!/usr/bin/env bash
# Runs TEST_PROGRAM (tst_hangulime) against a real Korean input method: an X display of its own
# (Xvfb, 1280x800), a session bus of its own and ibus with its Hangul engine, started in Hangul
# mode, all with a throwaway home, so the user's own settings and input method are never touched.
# Skips (77) where ibus, its Hangul engine, Xvfb or xdotool are not installed.
#   hangul-ime.sh TEST_PROGRAM
#   KELD_TEST_WM=openbox   with a window manager on the display
set -euo pipefail
program=$1
for tool in Xvfb xdotool dbus-run-session ibus-daemon ibus gsettings; do
    command -v "$tool" >/dev/null || { echo "$0: skipped: $tool is not installed"; exit 77; }
done
[ -d /usr/share/ibus/component ] && grep -qs hangul /usr/share/ibus/component/*.xml \
    || { echo "$0: skipped: ibus has no Hangul engine (ibus-hangul)"; exit 77; }
work=$(mktemp -d /tmp/keld-hangulime.XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/config" "$work/cache" "$work/run"
chmod 700 "$work/run"
# Inside the session: the display, the method, the program; whatever was started is stopped here.
cat >"$work/session.sh" <<'INNER'
set -u
program=$1 work=$2
pids=()
finish() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; }
trap finish EXIT
Xvfb -displayfd 5 -noreset -screen 0 1280x800x24 5>"$work/display" >"$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
export DISPLAY=:$(cat "$work/display")
if [ -n "${KELD_TEST_WM:-}" ]; then
    "$KELD_TEST_WM" >"$work/wm.log" 2>&1 &
    pids+=($!)
    sleep 1
fi
gsettings set org.freedesktop.ibus.engine.hangul initial-input-mode 'hangul'
ibus-daemon --panel disable --replace >"$work/ibus.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do ibus list-engine 2>/dev/null | grep -q hangul && break; sleep 0.1; done
ibus engine hangul || { echo "ibus did not start its Hangul engine"; cat "$work/ibus.log"; exit 1; }
QT_QPA_PLATFORM=xcb QT_IM_MODULE=ibus "$program"
INNER
status=0
env HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" XDG_RUNTIME_DIR="$work/run" \
    XDG_DATA_HOME="$work/home/.local/share" LC_ALL=C.UTF-8 \
    dbus-run-session -- bash "$work/session.sh" "$program" "$work" </dev/null || status=$?
exit "$status"
