#!/usr/bin/env bash
# tests/support/refdb-agent, which runs scripts/refdb for test programs under Wine, on a stand-in
# for the script: arguments reach it literally, a request without the token or for another
# subcommand or folder runs nothing, the bounds hold, and stopping the agent leaves no process.
#   refdb_agent.sh SOURCE_DIR
set -euo pipefail
agent=$1/tests/support/refdb-agent
work=$(mktemp -d /tmp/keld-agent.XXXXXX)
file=$work/agent/agent.txt
finish() {
    "$agent" stop --file "$file" || true
    rm -rf "$work"
}
trap finish EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# The stand-in logs each run; "pause" runs until it is ended, "stop" writes too much.
cat >"$work/refdb" <<'EOF'
#!/usr/bin/env bash
here=$(dirname "$0")
echo "$1" >>"$here/ran"
case "$1" in
    pause) sleep 300 & echo $! >>"$here/sleepers"; wait ;;
    stop) head -c 20000000 /dev/zero ;;
esac
printf '<%s>\n' "$@"
cat
echo "to stderr" >&2
exit 3
EOF
chmod +x "$work/refdb"
dir=$work/cluster
call() {
    status=0
    "$agent" call --file "$file" "$@" >"$work/out" 2>"$work/err" || status=$?
}
# Whether process $1 ends within 5 s (a zombie waiting for init counts as ended).
gone() {
    for _ in $(seq 50); do
        [[ "$(ps -o stat= -p "$1" 2>/dev/null || true)" =~ ^(Z|$) ]] && return 0
        sleep 0.1
    done
    return 1
}
runs() {
    wc -l <"$work/ran" 2>/dev/null || echo 0
}

"$agent" start --script "$work/refdb" --dir "$dir" --file "$file" >/dev/null
[ "$(stat -c %a "$file")" = 600 ] || fail "the agent's file has mode $(stat -c %a "$file")"
[ "$(stat -c %a "$work/agent")" = 700 ] || fail "the agent's folder has mode $(stat -c %a "$work/agent")"
port=$(sed -n 's/^port=//p' "$file")
pid=$(sed -n 's/^pid=//p' "$file")
if command -v ss >/dev/null; then
    [ "$(ss -Hltn "sport = :$port" | awk '{print $4}')" = "127.0.0.1:$port" ] \
        || fail "the agent does not listen on 127.0.0.1 alone: $(ss -Hltn "sport = :$port")"
fi

# Arguments are passed as they are, with stdin; the script's status, stdout and stderr come back.
# shellcheck disable=SC2016 # nothing in it may be expanded, here or on the way
literal='x; $(touch '$work'/pwned) `touch '$work'/pwned` | > '$work'/pwned * "'"'"
call psql "$dir" -c "$literal" < <(printf 'from stdin')
[ "$status" = 3 ] || fail "the script's status came back as $status"
[ "$(cat "$work/out")" = "$(printf '<psql>\n<%s>\n<-c>\n<%s>\nfrom stdin' "$dir" "$literal")" ] \
    || fail "the arguments or stdin changed on the way: $(cat "$work/out")"
[ "$(cat "$work/err")" = "to stderr" ] || fail "stderr came back as: $(cat "$work/err")"
[ ! -e "$work/pwned" ] || fail "an argument went through a shell"

# Refused without running anything: name|what makes the request wrong|expected reason.
sed 's/^token=.*/token=0123456789abcdef/' "$file" >"$work/wrong"
chmod 600 "$work/wrong"
before=$(runs)
while IFS='|' read -r name reason args; do
    if [ "$name" = wrong_token ]; then
        status=0
        "$agent" call --file "$work/wrong" reset "$dir" </dev/null >"$work/out" 2>"$work/err" || status=$?
    else
        # shellcheck disable=SC2086 # the rows' arguments hold no spaces
        call ${args//DIR/$dir} </dev/null
    fi
    [ "$status" != 0 ] || fail "$name: the request was answered with success"
    grep -q "refused: $reason" "$work/err" || fail "$name: not refused for '$reason': $(cat "$work/err")"
done <<'EOF'
wrong_token|wrong token|
start|the subcommand 'start' is not one|start DIR 5432 --test
unknown|the subcommand 'rm' is not one|rm DIR
no_folder|args must be 2 to 64|reset
other_folder|the agent runs commands on its own cluster folder only|reset /tmp
EOF
call reset "$dir" < <(head -c 2000000 /dev/zero)
[ "$status" != 0 ] || fail "a request longer than the bound was answered with success"
[ "$(runs)" = "$before" ] || fail "a refused request ran the script"

# The answer's size and the run time are bounded; a run past its time is ended with its children.
call stop "$dir" </dev/null
grep -q "wrote more than" "$work/err" || fail "an overlong answer is not refused: $(head -c 300 "$work/err")"
start=$SECONDS
call --timeout 1 pause "$dir" </dev/null
if [ "$status" = 0 ] || ! grep -q "ran longer than 1.0 s" "$work/err"; then
    fail "a run past its time is not ended ($status): $(cat "$work/err")"
fi
[ $((SECONDS - start)) -le 10 ] || fail "ending a run past its time took $((SECONDS - start)) s"
gone "$(tail -n 1 "$work/sleepers")" || fail "the ended run left its child running"

# Four connections at a time: a fifth is refused at once. Stopping the agent ends the runs in
# progress and leaves no process behind.
: >"$work/sleepers"
for _ in 1 2 3 4; do
    "$agent" call --file "$file" --timeout 60 pause "$dir" </dev/null >/dev/null 2>&1 &
done
for _ in $(seq 100); do
    [ "$(wc -l <"$work/sleepers")" -lt 4 ] || break
    sleep 0.1
done
[ "$(wc -l <"$work/sleepers")" = 4 ] || fail "four runs at a time are not taken"
call reset "$dir" </dev/null
grep -q "refused: too many connections" "$work/err" || fail "a fifth connection is taken: $(cat "$work/err")"
"$agent" stop --file "$file"
gone "$pid" || fail "the agent still runs after its stop"
[ ! -e "$file" ] || fail "the agent's file is left after its stop"
while read -r sleeper; do
    gone "$sleeper" || fail "a run in progress outlived the agent"
done <"$work/sleepers"
wait # the four calls, answered or cut off by the stop
echo "ok"
