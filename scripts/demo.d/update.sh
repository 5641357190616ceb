# Sourced by scripts/demo: the update server on loopback, serving the demo updater signed with the
# demo key (demo/update-key-DEMO-ONLY, never for real updates), and the client's settings pointing
# at it. Program files to offer go into $demo/update-server/program/<version>, each signed with
#   minisign -S -s demo/update-key-DEMO-ONLY/minisign.key -t "kind:2223 version:<version>" -m FILE
upd_port=${KELD_DEMO_UPDATE_PORT:-18805}
upd_root="$demo/update-server"
mkdir -p "$upd_root/updater" "$upd_root/program"
cp "$bin/tools/updater/Zrrn" "$upd_root/updater/Zrrn.exe"
minisign -S -s "$root/demo/update-key-DEMO-ONLY/minisign.key" -t "kind:2200 version:0" \
    -m "$upd_root/updater/Zrrn.exe" >/dev/null
note "update server       127.0.0.1:$upd_port (log: $demo/update-server.log)"
"$bin/tools/update-server/keld-update-server" --root "$upd_root" --listen 127.0.0.1 --port "$upd_port" \
    >"$demo/update-server.log" 2>&1 &
pids+=($!)
wait_listening "update server" "${pids[-1]}" "$demo/update-server.log"
set_key UPDATE_SERVER 127.0.0.1
set_key UPDATE_PORT "$upd_port"
