# Sourced by scripts/demo: the geocoding stand-in on loopback, and the client pointed at it.
geo_port=${KELD_DEMO_GEO_PORT:-8806}
note "geocoding stand-in  127.0.0.1:$geo_port"
"$bin/tools/geo-standin/keld-geo-standin" --port "$geo_port" >"$demo/geo-standin.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do
    grep -q '^listening on ' "$demo/geo-standin.log" 2>/dev/null && break
    kill -0 "${pids[-1]}" 2>/dev/null || { cat "$demo/geo-standin.log" >&2; exit 1; }
    sleep 0.1
done
set_key GEO_BASE_URL "http://127.0.0.1:$geo_port"
