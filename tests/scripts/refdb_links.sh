#!/usr/bin/env bash
# The reference database's scripts, run as root beside a hostile server user: before every step of
# scripts/refdb and bench/pgbouncer, the server's OS user (postgres) fills every folder of the
# cluster (and of its standby) that it may write, down to the data folders' top, with links named
# after the files the scripts write, to root's files elsewhere (and to names that do not exist yet). After each step root's files must be as they were
# and nothing new may stand beside them. Then: no login is trusted (another local user cannot sign
# in as the superuser, on TCP or on the socket, the way to running commands as the server's user),
# and no file the server's user or anyone else may read holds a secret.
#
#   refdb_links.sh SOURCE_DIR CLUSTER_DIR PORT
#
# Root only (as any other user the scripts run the server as that user, who owns everything);
# exits 77 (skipped) otherwise.
set -uo pipefail
src=$1
dir=$2
port=$3
[ "$(id -u)" -eq 0 ] || { echo "refdb_links: not root: skipped (the scripts switch users only as root)"; exit 77; }
id -u postgres >/dev/null 2>&1 || { echo "refdb_links: no postgres user"; exit 1; }
refdb=$src/scripts/refdb
psql=/usr/lib/postgresql/15/bin/psql
[ -x "$psql" ] || psql=$(command -v psql)

failed=0
fail() {
    echo "FAIL $*"
    failed=$((failed + 1))
}

work=$(mktemp -d /tmp/keld-refdb-links.XXXXXX) # root's, mode 700: the files a link may lead to
victims=$work/victims
mkdir "$victims"
cleanup() {
    local pid
    pid=$(cat "$work/pgbouncer.pid" 2>/dev/null)
    [ -z "$pid" ] || kill "$pid" 2>/dev/null
    "$refdb" stop "$dir/standby" >/dev/null 2>&1
    "$refdb" stop "$dir" >/dev/null 2>&1
    [ -n "${KEEP:-}" ] || rm -rf "$work" "$dir"
}
trap cleanup EXIT
rm -rf "$dir"

# Every file the scripts write, by name.
names=(.lock port paused refdb.stamp initdb.log initdb.pw pg.log odbcinst.ini odbc.ini connection.txt
       connection.txt.new superuser.pgpass postgresql.conf.new standby-of basebackup.log pgbouncer.ini
       pgbouncer-users.txt pgbouncer.log pgbouncer.pid pgbouncer.port)
for n in "${names[@]}"; do
    printf 'root file %s\n' "$n" >"$victims/$n"
    chmod 644 "$victims/$n"
done
snapshot() { (cd "$victims" && find . -printf '%p %U %m %s %T@\n' | sort && cat -- * 2>/dev/null | sha256sum); }
before=$(snapshot)

# As postgres, a link for every name in every folder of the cluster it may write, to a file of root's
# (round "existing") or to a name that does not exist yet (round "new").
plant() {
    local kind=$1 folder n target
    [ -d "$dir" ] || return 0
    while IFS= read -r -d '' folder; do
        # Within a data folder the server's user follows its own links only.
        [[ "$folder" != */data/* ]] || continue
        runuser -u postgres -- test -w "$folder" || continue
        for n in "${names[@]}"; do
            target=$victims/$n
            [ "$kind" = existing ] || target=$victims/new-$n
            runuser -u postgres -- ln -sfn "$target" "$folder/$n" 2>/dev/null
        done
    done < <(find "$dir" -xdev -type d -print0 2>/dev/null)
}
# The links left in the server's own folders are the server user's business: cleared between steps.
unplant() {
    find "$dir" -xdev -type l -lname "$victims/*" -delete 2>/dev/null
}

round=0
# step NAME COMMAND...: links planted, the command run, root's files checked.
step() {
    local name=$1 kind=existing
    shift
    round=$((round + 1))
    [ $((round % 2)) -eq 1 ] || kind=new
    plant "$kind"
    if ! out=$("$@" 2>&1); then
        fail "$name: failed: $out"
    fi
    local now
    now=$(snapshot)
    [ "$now" = "$before" ] || fail "$name (links to $kind files): root's files elsewhere changed:" \
        "$(diff <(echo "$before") <(echo "$now") | grep '^>' | grep -v sha256 | paste -sd' ')"
    unplant
}

"$refdb" start "$dir" "$port" >/dev/null || { fail "start"; exit 1; }
step "start again" "$refdb" start "$dir" "$port"
step "reset" "$refdb" reset "$dir"
step "psql" "$refdb" psql "$dir" -qAt -c "SELECT 1"
step "pause" "$refdb" pause "$dir"
step "resume" "$refdb" resume "$dir"
step "stop" "$refdb" stop "$dir"
step "resume a stopped server" "$refdb" resume "$dir"
step "start on another port" "$refdb" start "$dir" "$((port + 1))"
step "start back on its port" "$refdb" start "$dir" "$port"
# A standby inside the cluster's folder, on the port the cluster left.
step "standby" "$refdb" standby "$dir" "$dir/standby" "$((port + 1))"
step "standby again" "$refdb" standby "$dir" "$dir/standby" "$((port + 1))"
step "standby: psql" "$refdb" psql "$dir/standby" -qAt -c "SELECT pg_wal_replay_pause()"
step "standby: pause" "$refdb" pause "$dir/standby"
step "standby: stop" "$refdb" stop "$dir/standby"
step "standby: resume" "$refdb" resume "$dir/standby"
step "bench/pgbouncer start" "$src/bench/pgbouncer" start "$dir" "$port" 10
pid=$(cat "$dir/pgbouncer.pid" 2>/dev/null)
if [ -n "$pid" ] && grep -qa pgbouncer "/proc/$pid/cmdline" 2>/dev/null; then
    echo "$pid" >"$work/pgbouncer.pid"
    bouncer_port=$(cat "$dir/pgbouncer.port")
    [ "$(PGPASSWORD='ColdWinter??' "$psql" -X -qAt -h 127.0.0.1 -p "$bouncer_port" -U Narev -d DriverNV \
            -c "SELECT version FROM xf_versionget('KELD')" 2>&1)" = 106 ] || fail "bench/pgbouncer: no call through it: $(cat "$dir/pgbouncer.log")"
else
    fail "bench/pgbouncer: no PgBouncer process named in $dir/pgbouncer.pid"
fi

# No login is trusted: another local user is refused as the superuser, with or without a password
# file of its own, on TCP and on the socket.
for host in 127.0.0.1 "$dir/run"; do
    out=$(cd / && runuser -u nobody -- env PGPASSFILE=/dev/null PGCONNECT_TIMEOUT=5 "$psql" -X -w -h "$host" \
        -p "$port" -U postgres -d postgres -c "SELECT 1" 2>&1)
    [ $? -ne 0 ] || fail "another user signs in as the superuser on $host without a password"
done
for hba in "$dir/data/pg_hba.conf" "$dir/standby/data/pg_hba.conf"; do
    grep -qw trust "$hba" && fail "$hba trusts a login: $(grep -w trust "$hba")"
done

# Secrets: the client's password, the superuser's, the SCRAM secret PgBouncer checks against and
# the replication role's password the standby signs in with.
superuser=$(sed -n 's/^\*:\*:\*:postgres://p' "$dir/superuser.pgpass" 2>/dev/null)
[ -n "$superuser" ] || fail "no superuser password in $dir/superuser.pgpass"
replica=$(sed -n "s/.*password=\([0-9a-f]*\).*/\1/p" "$dir/standby/data/postgresql.auto.conf" 2>/dev/null)
[ -n "$replica" ] || fail "no replication password in the standby's postgresql.auto.conf"
while IFS= read -r -d '' f; do
    if grep -qaF -e 'ColdWinter??' -e 'SCRAM-SHA-256$' ${superuser:+-e "$superuser"} ${replica:+-e "$replica"} "$f"; then
        fail "$f holds a secret and others may read it ($(stat -c %A "$f"))"
    fi
done < <(find "$dir" -xdev -type f -perm -o+r -print0)
open=$(find "$dir" -xdev \( -type f -o -type d \) -perm /022 -printf '%p %M\n')
[ -z "$open" ] || fail "others may write: $open"

echo "$round steps with links planted; $failed failed"
[ "$failed" -eq 0 ]
