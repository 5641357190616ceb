# Sourced by scripts/demo: the geocoding stand-in on loopback, and the client pointed at it.
geo_port=${KELD_DEMO_GEO_PORT:-8806}
note "geocoding stand-in  127.0.0.1:$geo_port"
"$bin/tools/geo-standin/keld-geo-standin" --port "$geo_port" >"$demo/geo-standin.log" 2>&1 &
pids+=($!)
wait_listening "geocoding stand-in" "${pids[-1]}" "$demo/geo-standin.log"
set_key GEO_BASE_URL "http://127.0.0.1:$geo_port"
