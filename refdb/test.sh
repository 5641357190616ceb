#!/usr/bin/env bash
# Behaviour checks of the reference database: the procedures through psql, the client role's
# rights, one ODBC round trip, and the cluster script itself.
#
#   refdb/test.sh DIR PORT
#
# Starts a test cluster in DIR on 127.0.0.1:PORT, runs the checks and stops the cluster again.
# The last line printed is "N passed, M failed"; the exit status is non-zero when a check failed.
set -uo pipefail # no -e: one failing check must not end the run

HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
REFDB="$HERE/../scripts/refdb"
[ $# -eq 2 ] || { echo "usage: refdb/test.sh DIR PORT" >&2; exit 2; }
DIR="$(realpath -m -- "$1")"
PORT="$2"
CLIENT_PWD="${KELD_DB_PWD:-ColdWinter??}"
PSQL=/usr/lib/postgresql/15/bin/psql
[ -x "$PSQL" ] || PSQL="$(command -v psql)"
TMP="$(mktemp -d)"

passed=0
failed=0

cleanup() {
    "$REFDB" stop "$DIR" >/dev/null 2>&1 || true
    rm -rf "$TMP"
}
trap cleanup EXIT

fail() {
    failed=$((failed + 1))
    echo "FAIL $1"
    [ -z "${2:-}" ] || printf '%s\n' "$2" | sed 's/^/     /'
}

# expect NAME EXPECTED ACTUAL
expect() {
    if [ "$2" == "$3" ]; then
        passed=$((passed + 1))
    else
        fail "$1" "expected: $2"$'\n'"actual:   $3"
    fi
}

# expect_match NAME REGEX ACTUAL
expect_match() {
    if [[ "$3" =~ $2 ]]; then
        passed=$((passed + 1))
    else
        fail "$1" "expected to match: $2"$'\n'"actual: $3"
    fi
}

# psql as the superuser (its password in the cluster's password file) on the database, as
# "scripts/refdb psql" runs it but without its checks of the cluster, which cost more than the
# query. Q_VIA_REFDB=1 goes through the script itself.
su_psql() {
    if [ -n "${Q_VIA_REFDB:-}" ]; then
        "$REFDB" psql "$DIR" "$@"
    else
        PGPASSFILE="$DIR/superuser.pgpass" PGOPTIONS="-c search_path=keld,public" PGCLIENTENCODING=UTF8 \
            PGCONNECT_TIMEOUT=5 \
            "$PSQL" -X -h 127.0.0.1 -p "$PORT" -U postgres -d DriverNV "$@"
    fi
}

# psql as the client role.
client_psql() {
    PGPASSWORD="$CLIENT_PWD" PGCLIENTENCODING=UTF8 PGCONNECT_TIMEOUT=5 \
        "$PSQL" -X -h 127.0.0.1 -p "$PORT" -U Narev -d DriverNV "$@"
}

# Superuser query; rows joined by ";", columns by "|".
q() {
    su_psql -qAt -F '|' -R ';' -v ON_ERROR_STOP=1 -c "$1" 2>&1
}

# The same as the client role.
client_q() {
    client_psql -qAt -F '|' -R ';' -v ON_ERROR_STOP=1 -c "$1" 2>&1
}

# Checks whose queries run in one psql session, one after the other (a connection costs more than
# most queries): check KIND NAME EXPECTED SQL collects one (KIND: expect or expect_match), and
# run_checks [client_psql] runs the collected ones as the superuser or the client role. The SQL may
# be several statements and psql commands (a \gset and its :variable); the lines it prints are
# joined by " / ". A failing statement ends neither the session nor the run: its error is the
# actual value.
CHECKS=()
check() {
    CHECKS+=("$1" "$2" "$3" "$4")
}
run_checks() {
    local runner="${1:-su_psql}" script="" i n=-1 line
    local -a got=()
    for ((i = 0; i < ${#CHECKS[@]}; i += 4)); do
        script+="\\echo @@check"$'\n'"${CHECKS[i + 3]}"$'\n'";"$'\n'
    done
    # psql flushes its results before it writes an error, so an error lands in its own check.
    while IFS= read -r line; do
        if [ "$line" = "@@check" ]; then
            n=$((n + 1))
            got[n]=""
        elif [ "$n" -ge 0 ]; then
            got[n]+="${got[n]:+ / }$line"
        fi
    done < <(printf '%s' "$script" | "$runner" -qAt -F '|' -R ';' -f - 2>&1)
    for ((i = 0; i < ${#CHECKS[@]}; i += 4)); do
        "${CHECKS[i]}" "${CHECKS[i + 1]}" "${CHECKS[i + 2]}" "${got[i / 4]-<not run>}"
    done
    CHECKS=()
}

reset_db() {
    "$REFDB" reset "$DIR" || fail "reset of $DIR"
}

# Everything that a refused mileage transfer must leave alone.
MILEAGE_STATE="SELECT (SELECT string_agg(partner_id || ':' || mileage, ',' ORDER BY partner_id) FROM partners)
           || ' / ' || (SELECT string_agg(customer_no || ':' || mileage, ',' ORDER BY customer_no) FROM customers)
           || ' / ' || (SELECT count(*) FROM partner_mileage_log)
           || ' / ' || (SELECT count(*) FROM customer_mileage_log)
           || ' / ' || (SELECT count(*) FROM mileage_transfers)"
mileage_state() {
    q "$MILEAGE_STATE"
}

ORDER_COLUMNS="order_no, state, amount, driver_no, departure, destination, ordered_at, ended_at"

echo "== starting the test cluster in $DIR on port $PORT"
if ! "$REFDB" start "$DIR" "$PORT" --test; then
    echo "0 passed, 1 failed"
    exit 1
fi

TODAY="$(q "SELECT current_date - date '1900-01-01'")"

# --- files written by start ---------------------------------------------------------------------

expect "connection.txt holds the client's connection string" \
    "DRIVER={KELD PostgreSQL};SERVER=127.0.0.1;PORT=$PORT;UID=Narev;PWD=$CLIENT_PWD;DATABASE=DriverNV;" \
    "$(cat "$DIR/connection.txt")"
driver="$(sed -n 's/^Driver *= *//p' "$DIR/odbcinst.ini")"
expect "odbcinst.ini names the driver section" "[KELD PostgreSQL]" "$(grep -F '[KELD PostgreSQL]' "$DIR/odbcinst.ini")"
expect "odbcinst.ini points at an existing psqlodbcw.so" "yes" \
    "$([ -f "$driver" ] && [[ "$driver" == */psqlodbcw.so ]] && echo yes || echo "no: '$driver'")"
expect "odbc.ini exists and is empty" "yes" "$([ -f "$DIR/odbc.ini" ] && [ ! -s "$DIR/odbc.ini" ] && echo yes || echo no)"
expect "connection.txt is readable by its owner only" "600" "$(stat -c %a "$DIR/connection.txt")"
# The driver's logs would write the password in the clear.
expect "odbcinst.ini turns the driver's logs off" "CommLog=0 Debug=0 / CommLog=0 Debug=0" \
    "$(for section in 'KELD PostgreSQL' 'PostgreSQL Unicode'; do
           sed -n "/^\[$section\]/,/^\[/p" "$DIR/odbcinst.ini" | grep -E '^(CommLog|Debug) *=' | tr -d ' ' | paste -sd' '
       done | paste -sd'/' | sed 's|/| / |')"
expect "odbcinst.ini turns the driver manager's pooling on" "Pooling=Yes / CPTimeout=120" \
    "$(sed -n '/^\[ODBC\]/,/^\[/p' "$DIR/odbcinst.ini" | grep -E '^Pooling *=' | tr -d ' ') / $(
       sed -n '/^\[KELD PostgreSQL\]/,/^\[/p' "$DIR/odbcinst.ini" | grep -E '^CPTimeout *=' | tr -d ' ')"
expect "the server listens on loopback only" "127.0.0.1" "$(q "SHOW listen_addresses")"
expect "superuser.pgpass is readable by its owner only" "600" "$(stat -c %a "$DIR/superuser.pgpass")"
expect_match "the superuser is not trusted: without its password it is refused" "no password supplied" \
    "$(PGPASSFILE=/dev/null "$PSQL" -X -w -h 127.0.0.1 -p "$PORT" -U postgres -d DriverNV -c "SELECT 1" 2>&1)"

# --- time conversions ---------------------------------------------------------------------------

while IFS='|' read -r name sql want; do
    check expect "time: $name" "$want" "SELECT $sql"
done <<'EOF'
1900-01-01 00:00 is day 0|keld.day_count(timestamp '1900-01-01 00:00')|0
2017-09-25 12:00 is 43001.5|keld.day_count(timestamp '2017-09-25 12:00')|43001.5
2017-05-10 06:00 is 42863.25|keld.day_count(timestamp '2017-05-10 06:00')|42863.25
a missing time is 0|keld.day_count(NULL)|0
day 42863 starts 2017-05-10|keld.day_start(42863)::timestamp|2017-05-10 00:00:00
day 0 starts 1900-01-01|keld.day_start(0)::timestamp|1900-01-01 00:00:00
an absurd day number does not fail|keld.day_start(2147483647) > now()|t
EOF
run_checks

# --- xf_VersionGet --------------------------------------------------------------------------------

expect "version: 106 and the updater version for KELD" "106|1.0.0.4" \
    "$(q "SELECT version, updater_version FROM xf_versionget('KELD')")"
expect "version: the server time is now, as a day count" "t" \
    "$(q "SELECT abs(server_time - keld.day_count(now())) < 1.0 / 1440 FROM xf_versionget('KELD')")"
expect "version: an unknown product gives no row" "0" "$(q "SELECT count(*) FROM xf_versionget('KELDX')")"
expect "version: the product code is compared exactly" "0" "$(q "SELECT count(*) FROM xf_versionget('keld')")"

# --- xf_Login_Check_Partner -------------------------------------------------------------------------

reset_db
q "SELECT keld.set_partner_password('closedshop', 'closed99')" >/dev/null
q "INSERT INTO partners (partner_id, group_id, login_id, pw_hash, name)
   VALUES (1004, 10, 'o''brien', keld.crypt('it''s me', keld.gen_salt('bf')), '오브라이언 펍')" >/dev/null

BAD='아이디 또는 비밀번호가 올바르지 않습니다.'
OFF='사용이 중지된 가맹점입니다. 본사로 문의해 주세요.'
# ID and password as SQL literals | column 1 | column 5 (group)
while IFS='|' read -r id pw col1 col5; do
    check expect "login $id / $pw" "$col1|$col5" "SELECT result, group_id FROM xf_login_check_partner($id, $pw)"
done <<EOF
'demoshop'|'demo1234'|1001|10
'demoshop'|'demo12345'|$BAD|0
'demoshop'|'DEMO1234'|$BAD|0
'demoshop'|''|$BAD|0
'demoshop'|NULL|$BAD|0
'DemoShop'|'demo1234'|$BAD|0
'demoshop '|'demo1234'|$BAD|0
'nobody'|'demo1234'|$BAD|0
''|''|$BAD|0
'closedshop'|'wrong'|$BAD|0
'closedshop'|'closed99'|$OFF|0
'o''brien'|'it''s me'|1004|10
'o''brien'|'its me'|$BAD|0
EOF
run_checks

expect "login: success gives the shop's fifteen columns" \
    "1001|서면 한우마을|김민수|605-81-12345|10|부산 본부|4059200|2157700|0518081234|50000|부산광역시 부산진구 서면로 68|5|3|2|10" \
    "$(q "SELECT * FROM xf_login_check_partner('demoshop', 'demo1234')")"
expect "login: a refusal is one row of fifteen columns, zeros after the text" \
    "$BAD||||0||0|0||0||0|0|0|0" \
    "$(q "SELECT * FROM xf_login_check_partner('demoshop', 'x')")"
expect "login: passwords are stored as bcrypt hashes" "0" \
    "$(q 'SELECT count(*) FROM partners WHERE pw_hash !~ $re$^\$2[abxy]\$\d\d\$$re$ OR pw_hash LIKE $re$%demo1234%$re$')"

# --- xf_App_Customer_OrderSet -----------------------------------------------------------------------

reset_db
before="$(q "SELECT count(*) FROM orders")"
expect "order: a valid order is accepted" "1|접수 되었습니다." \
    "$(q "SELECT * FROM xf_app_customer_orderset(10, 1001, '010-1234-5678', '부산광역시 부산진구 서면로 68',
          'O''Neil 씨 댁, 해운대구 (센텀)', 4059200, 2157700, 2, 3, '메모 ''따옴표'' \\ }', 1, 2, 0)")"
expect "order: stored in state 0, stamped now, with every value as sent" \
    "1001|010-1234-5678|부산광역시 부산진구 서면로 68|O'Neil 씨 댁, 해운대구 (센텀)|4059200|2157700|2|3|메모 '따옴표' \\ }|1|2|0|0|0|0|t|t" \
    "$(q "SELECT partner_id, phone, departure, destination, pos_x, pos_y, call_no, call_count, memo,
                 transmission, driver_sex, state, amount, driver_no, option_code,
                 ordered_at BETWEEN now() - interval '1 minute' AND now(), ended_at IS NULL
            FROM orders ORDER BY order_no DESC LIMIT 1")"
expect "order: it is listed first among today's orders" "0|부산광역시 부산진구 서면로 68" \
    "$(q "SELECT state, departure FROM xf_partner_todayorderget_partnerweb(10, 1001, 255) LIMIT 1")"
expect "order: an empty destination is accepted" "1" \
    "$(q "SELECT code FROM xf_app_customer_orderset(10, 1001, '0518081234', '서면로 68', '', 4059200, 2157700, 1, 1, '', 0, 0, 0)")"
before=$((before + 2))

# name | arguments
while IFS='|' read -r name args; do
    check expect "order refused: $name" "t|t" "SELECT code <> 1, message <> '' FROM xf_app_customer_orderset($args)"
done <<'EOF'
empty departure|10, 1001, '010-1234-5678', '', 'dest', 4059200, 2157700, 1, 1, '', 0, 0, 0
blank departure|10, 1001, '010-1234-5678', '   ', 'dest', 4059200, 2157700, 1, 1, '', 0, 0, 0
shop of another group|20, 1001, '010-1234-5678', 'dep', 'dest', 4059200, 2157700, 1, 1, '', 0, 0, 0
group of another shop|10, 2001, '010-1234-5678', 'dep', 'dest', 4059200, 2157700, 1, 1, '', 0, 0, 0
unknown shop|10, 9999, '010-1234-5678', 'dep', 'dest', 4059200, 2157700, 1, 1, '', 0, 0, 0
disabled shop|10, 1003, '010-1234-5678', 'dep', 'dest', 4059200, 2157700, 1, 1, '', 0, 0, 0
no phone|10, 1001, '', 'dep', 'dest', 4059200, 2157700, 1, 1, '', 0, 0, 0
phone with letters|10, 1001, 'call 0101234567', 'dep', 'dest', 4059200, 2157700, 1, 1, '', 0, 0, 0
too few digits|10, 1001, '1234-567', 'dep', 'dest', 4059200, 2157700, 1, 1, '', 0, 0, 0
no coordinates|10, 1001, '010-1234-5678', 'dep', 'dest', 0, 0, 1, 1, '', 0, 0, 0
coordinates out of range|10, 1001, '010-1234-5678', 'dep', 'dest', 9000000, 2157700, 1, 1, '', 0, 0, 0
no calls|10, 1001, '010-1234-5678', 'dep', 'dest', 4059200, 2157700, 1, 0, '', 0, 0, 0
eleven calls|10, 1001, '010-1234-5678', 'dep', 'dest', 4059200, 2157700, 1, 11, '', 0, 0, 0
call number above the count|10, 1001, '010-1234-5678', 'dep', 'dest', 4059200, 2157700, 3, 2, '', 0, 0, 0
call number 0|10, 1001, '010-1234-5678', 'dep', 'dest', 4059200, 2157700, 0, 2, '', 0, 0, 0
transmission 2|10, 1001, '010-1234-5678', 'dep', 'dest', 4059200, 2157700, 1, 1, '', 2, 0, 0
driver sex 3|10, 1001, '010-1234-5678', 'dep', 'dest', 4059200, 2157700, 1, 1, '', 0, 3, 0
EOF
run_checks
expect "order: refusals stored nothing" "$before" "$(q "SELECT count(*) FROM orders")"

# Texts longer than the client sends or shows, and departures blank in any script, are refused
# with code 0 and store nothing; blanks around an accepted text are not stored. One session.
# Blanks: tab, line feed, no-break space, ideographic space (an input method's), zero-width space.
BLANKS="U&'\0009\000A\00A0\3000\200B'"
PHONE32='+82 (10) 1234-5678 . . . . . . .'
DEP_TOO_LONG='0 출발지는 1023자까지 입력할 수 있습니다.'
NO_DEP='0 출발지를 입력해 주세요.'
expect "order texts: limits and blanks" \
    "refusals as expected
nothing stored
accepted: 1023|1023|1023|$PHONE32 ; 서면로 68|1||010-1234-5678" \
    "$(q "CREATE TEMP TABLE c (n serial, name text, phone text, dep text, dest text, memo text, want text);
          INSERT INTO c (name, phone, dep, dest, memo, want) VALUES
            ('departure 1,024', '0518081234', repeat('가', 1024), '', '', '$DEP_TOO_LONG'),
            ('departure 5 MB', '0518081234', repeat('가', 1747627), '', '', '$DEP_TOO_LONG'),
            ('destination 1,024', '0518081234', 'dep', repeat('x', 1024), '', '0 도착지는 1023자까지 입력할 수 있습니다.'),
            ('memo 1,024', '0518081234', 'dep', '', repeat('m', 1024), '0 메모는 1023자까지 입력할 수 있습니다.'),
            ('memo 20 MB', '0518081234', 'dep', '', repeat('m', 20971520), '0 메모는 1023자까지 입력할 수 있습니다.'),
            ('phone 33', '010-1234-5678' || repeat(' .', 10), 'dep', '', '', '0 연락처는 32자까지 입력할 수 있습니다.'),
            ('phone and 1 MB of blanks', '010-1234-5678' || repeat(' ', 1048576), 'dep', '', '', '0 연락처는 32자까지 입력할 수 있습니다.'),
            ('departure of blanks', '0518081234', $BLANKS, '', '', '$NO_DEP'),
            ('departure of tab and line feed', '0518081234', E'\t\n', '', '', '$NO_DEP'),
            ('departure of ideographic spaces', '0518081234', U&'\3000\3000', '', '', '$NO_DEP'),
            ('departure of a no-break space', '0518081234', U&'\00A0', '', '', '$NO_DEP');
          SELECT coalesce(string_agg(format('%s: %s %s', name, o.code, o.message), ' / ' ORDER BY n)
                              FILTER (WHERE concat_ws(' ', o.code, o.message) <> want),
                          'refusals as expected')
            FROM c CROSS JOIN LATERAL xf_app_customer_orderset(10, 1001, phone, dep, dest, 4059200, 2157700,
                                                               1, 1, memo, 0, 0, 0) o;
          SELECT CASE count(*) WHEN $before THEN 'nothing stored' ELSE count(*) - $before || ' stored' END FROM orders;
          SELECT code FROM xf_app_customer_orderset(10, 1001, '$PHONE32' || repeat(' ', 3),
              repeat('가', 1023), repeat('x', 1023), 4059200, 2157700, 1, 1, repeat('m', 1023), 0, 0, 0)
           WHERE code <> 1;
          SELECT code FROM xf_app_customer_orderset(10, 1001, $BLANKS || '010-1234-5678' || repeat(' ', 100),
              U&' 서면로 68\3000', ' 1 ', 4059200, 2157700, 1, 1, E'\t', 0, 0, 0) WHERE code <> 1;
          SELECT 'accepted: ' || string_agg(CASE WHEN char_length(departure) > 100
                    THEN concat_ws('|', char_length(departure), char_length(destination), char_length(memo), phone)
                    ELSE concat_ws('|', departure, destination, memo, phone) END, ' ; ' ORDER BY order_no)
            FROM orders WHERE order_no > (SELECT max(order_no) - 2 FROM orders)")"

# --- xf_Partner_TodayOrderGet_PartnerWeb ------------------------------------------------------------

reset_db
q "INSERT INTO orders (partner_id, phone, departure, pos_x, pos_y, state, ordered_at)
   VALUES (1001, '0518081234', 'state 100', 1, 1, 100, now()),
          (1001, '0518081234', 'state -1', 1, 1, -1, now())" >/dev/null
# filter | states listed, in order
while IFS='|' read -r filter want; do
    check expect "today's orders with filter $filter" "$want" \
        "SELECT string_agg(state::text, ',' ORDER BY state) FROM xf_partner_todayorderget_partnerweb(10, 1001, $filter)"
done <<'EOF'
255|-1,0,0,0,1,2,3,4,5,6,6,7,8,100
7|0,0,0,1,2
56|3,4,5
64|6,6
128|-1,7,8,100
135|-1,0,0,0,1,2,7,8,100
1|0,0,0
6|1,2
0|
-1|-1,0,0,0,1,2,3,4,5,6,6,7,8,100
EOF
run_checks
expect "today's orders: another group lists nothing" "0" \
    "$(q "SELECT count(*) FROM xf_partner_todayorderget_partnerweb(20, 1001, 255)")"
expect "today's orders: a disabled shop lists nothing" "0" \
    "$(q "UPDATE partners SET enabled = false WHERE partner_id = 1001;
          SELECT count(*) FROM xf_partner_todayorderget_partnerweb(10, 1001, 255)")"
reset_db
q "INSERT INTO orders (partner_id, phone, departure, pos_x, pos_y, state, ordered_at)
   VALUES (1001, '0518081234', 'last moment of yesterday', 1, 1, 0, current_date - interval '1 microsecond'),
          (1001, '0518081234', 'midnight', 1, 1, 0, current_date::timestamptz),
          (1001, '0518081234', 'tomorrow', 1, 1, 0, current_date + 1)" >/dev/null
expect "today's orders: from local midnight to midnight" "midnight" \
    "$(q "SELECT string_agg(departure, ',') FROM xf_partner_todayorderget_partnerweb(10, 1001, 255)
           WHERE departure IN ('last moment of yesterday', 'midnight', 'tomorrow')")"
expect "today's orders: only the shop's own" "0" \
    "$(q "SELECT count(*) FROM xf_partner_todayorderget_partnerweb(10, 1001, 255) t
            JOIN orders o USING (order_no) WHERE o.partner_id <> 1001")"
expect "today's orders: newest first, times as day counts, none while not ended" "t|t|t" \
    "$(q "WITH r AS (SELECT *, lag(ordered_at) OVER () AS prev FROM xf_partner_todayorderget_partnerweb(10, 1001, 255))
          SELECT bool_and(prev IS NULL OR prev >= ordered_at),
                 bool_and(ordered_at >= $TODAY AND ordered_at < $TODAY + 1),
                 bool_and((state BETWEEN 0 AND 5) = (ended_at IS NULL)) FROM r")"

# --- xf_OrderDel_PartnerWeb ---------------------------------------------------------------------------

reset_db
# state | cancelled?
while IFS='|' read -r state cancels; do
    sql="INSERT INTO orders (partner_id, phone, departure, pos_x, pos_y, state)
         VALUES (1001, '0518081234', 'cancel test', 1, 1, $state) RETURNING order_no \\gset
         SELECT code = 1, message <> '' FROM xf_orderdel_partnerweb(10, 1001, :order_no);
         SELECT state, ended_at IS NOT NULL FROM orders WHERE order_no = :order_no"
    if [ "$cancels" = yes ]; then
        check expect "cancel in state $state" "t|t / 7|t" "$sql"
    else
        check expect "cancel refused in state $state" "f|t / $state|f" "$sql"
    fi
done <<'EOF'
0|yes
1|yes
2|yes
3|no
4|no
5|no
6|no
7|no
8|no
100|no
-1|no
EOF
run_checks
other="$(q "SELECT order_no FROM orders WHERE partner_id = 1002 AND state = 0 LIMIT 1")"
own="$(q "SELECT order_no FROM orders WHERE partner_id = 1001 AND state = 0 LIMIT 1")"
expect "cancel refused: another shop's order" "f|0" \
    "$(q "SELECT code = 1, (SELECT state FROM orders WHERE order_no = $other) FROM xf_orderdel_partnerweb(10, 1001, $other)")"
expect "cancel refused: the right shop with another group" "f|0" \
    "$(q "SELECT code = 1, (SELECT state FROM orders WHERE order_no = $own) FROM xf_orderdel_partnerweb(20, 1001, $own)")"
expect "cancel refused: an unknown order" "f" "$(q "SELECT code = 1 FROM xf_orderdel_partnerweb(10, 1001, 999999)")"
expect "cancel: a second cancel of the same order is refused" "1 / f|7" \
    "$(q "SELECT code FROM xf_orderdel_partnerweb(10, 1001, $own)") / $(q "SELECT code = 1, (SELECT state FROM orders WHERE order_no = $own) FROM xf_orderdel_partnerweb(10, 1001, $own)")"

# --- xf_Partner_OrderListGet_PartnerWeb ---------------------------------------------------------------

reset_db
q "INSERT INTO orders (partner_id, phone, departure, pos_x, pos_y, state, ordered_at, ended_at)
   VALUES (1001, '0518081234', 'before', 1, 1, 6, '2017-05-09 23:59:59', '2017-05-10 00:30'),
          (1001, '0518081234', 'first day', 1, 1, 6, '2017-05-10 12:00', '2017-05-10 18:00'),
          (1001, '0518081234', 'last day', 1, 1, 7, '2017-05-12 23:00', '2017-05-12 23:10'),
          (1001, '0518081234', 'centre cancel', 1, 1, 8, '2017-05-11 21:00', '2017-05-11 21:05'),
          (1001, '0518081234', 'open', 1, 1, 2, '2017-05-11 20:00', NULL),
          (1001, '0518081234', 'after', 1, 1, 6, '2017-05-13 00:00', '2017-05-13 01:00'),
          (1002, '0517567788', 'other shop', 1, 1, 6, '2017-05-11 12:00', '2017-05-11 13:00')" >/dev/null
# group, shop, first day, day after last, choice | departures, newest first
while IFS='|' read -r args want; do
    check expect "order list ($args)" "$want" "SELECT string_agg(departure, ',') FROM xf_partner_orderlistget_partnerweb($args)"
done <<'EOF'
10, 1001, 42863, 42866, 0|last day,centre cancel,open,first day
10, 1001, 42863, 42866, 1|first day
10, 1001, 42863, 42866, 2|last day,centre cancel
10, 1001, 42863, 42864, 0|first day
10, 1001, 42863, 42863, 0|
10, 1001, 42866, 42863, 0|
10, 1001, 42863, 42866, 5|last day,centre cancel,open,first day
20, 1001, 42863, 42866, 0|
10, 1002, 42863, 42866, 0|other shop
EOF
run_checks
expect "order list: the eight columns, times as day counts" \
    "$(q "SELECT order_no FROM orders WHERE departure = 'first day'")|6|0|0|first day||42863.5|42863.75" \
    "$(q "SELECT * FROM xf_partner_orderlistget_partnerweb(10, 1001, 42863, 42864, 0)")"
expect "order list: an order not ended has no end time" "t" \
    "$(q "SELECT ended_at IS NULL FROM xf_partner_orderlistget_partnerweb(10, 1001, 42864, 42865, 0) WHERE departure = 'open'")"
expect "order list: today's demo orders are in today's range" "12" \
    "$(q "SELECT count(*) FROM xf_partner_orderlistget_partnerweb(10, 1001, $TODAY, $TODAY + 1, 0)")"

# --- xf_App_Partner_User_Search_PartnerWeb --------------------------------------------------------------

reset_db
# search text as SQL literal | customer IDs found, in order
while IFS='|' read -r text want; do
    check expect "customer search $text" "$want" \
        "SELECT string_agg(customer_id, ',') FROM xf_app_partner_user_search_partnerweb(10, 1001, $text)"
done <<'EOF'
'1234'|choi.mj,jung_sw,kimcs,kimcs2
'010-1234'|kimcs,kimcs2
'01012345678'|kimcs
'010 1234 5678'|kimcs
'KIMCS'|kimcs,kimcs2
'o''n'|O'Neil
'(051) 747'|choi.mj
'3333.4444'|O'Neil
'_'|jung_sw,kang_very_long_customer_identifier_0001,lee_yh
'%'|
'gone'|
'sea_lover'|
''|
'   '|
'park77'|park77
U&'\3000kimcs\00A0'|kimcs,kimcs2
U&'\3000\0009'|
EOF
run_checks
expect "customer search: a customer without phone has a null phone" "107|t|hanjy" \
    "$(q "SELECT customer_no, phone IS NULL, customer_id FROM xf_app_partner_user_search_partnerweb(10, 1001, 'hanjy')")"
expect "customer search: three columns, number, phone as stored, ID" "101|010-1234-5678|kimcs" \
    "$(q "SELECT * FROM xf_app_partner_user_search_partnerweb(10, 1001, '01012345678')")"
expect "customer search: another group finds nothing" "0" \
    "$(q "SELECT count(*) FROM xf_app_partner_user_search_partnerweb(20, 1001, 'kimcs')")"
expect "customer search: the other shop finds its own customer" "201" \
    "$(q "SELECT string_agg(customer_no::text, ',') FROM xf_app_partner_user_search_partnerweb(10, 1002, '1234-5678')")"

# --- xf_App_Partner_MileageToCustomer -------------------------------------------------------------------

reset_db
expect "mileage: a transfer answers done and the new balance" "1|마일리지가 적립되었습니다.|47000" \
    "$(q "SELECT * FROM xf_app_partner_mileagetocustomer(10, 1001, 102, 1500)")"
expect "mileage: the shop pays twice, the customer gets the points" "47000|2000" \
    "$(q "SELECT (SELECT mileage FROM partners WHERE partner_id = 1001), (SELECT mileage FROM customers WHERE customer_no = 102)")"
expect "mileage: one transfer and one ledger entry on each side, linked" \
    "1001|102|1500|3000 ; 50000|47000|고객적립|t ; 500|2000|lee_yh|t" \
    "$(q "SELECT partner_id, customer_no, points, shop_points FROM mileage_transfers ORDER BY transfer_no DESC LIMIT 1") ; $(
       q "SELECT bal_before, bal_after, info, transfer_no = (SELECT max(transfer_no) FROM mileage_transfers)
            FROM partner_mileage_log ORDER BY entry_no DESC LIMIT 1") ; $(
       q "SELECT bal_before, bal_after, info, transfer_no = (SELECT max(transfer_no) FROM mileage_transfers)
            FROM customer_mileage_log ORDER BY entry_no DESC LIMIT 1")"

reset_db
state0="$(mileage_state)"
# arguments | expected code and balance
while IFS='|' read -r args want; do
    check expect_match "mileage refused ($args)" "^$want\$" "SELECT * FROM xf_app_partner_mileagetocustomer($args)"
    check expect "mileage refused ($args) changed nothing" "$state0" "$MILEAGE_STATE"
done <<'EOF'
10, 1001, 102, 0|0\|.+\|50000
10, 1001, 102, -5|0\|.+\|50000
10, 1001, 201, 100|-2\|.+\|50000
10, 1001, 999999, 100|-2\|.+\|50000
10, 1001, 110, 100|-2\|.+\|50000
10, 1001, 102, 25001|-4\|현재 마일리지가 부족합니다.\|50000
10, 1001, 102, 2147483647|-4\|.+\|50000
20, 1001, 102, 100|-1\|.+\|0
10, 1003, 102, 100|-1\|.+\|0
10, 9999, 102, 100|-1\|.+\|0
EOF
run_checks
q "UPDATE partners SET mileage = 3000 WHERE partner_id = 1001" >/dev/null
expect "mileage: a balance of exactly twice the points is enough" "1|0" \
    "$(q "SELECT code, balance FROM xf_app_partner_mileagetocustomer(10, 1001, 103, 1500)")"
q "UPDATE partners SET mileage = 50000 WHERE partner_id = 1001;
   UPDATE customers SET mileage = 2147483000 WHERE customer_no = 104" >/dev/null
state1="$(mileage_state)"
expect "mileage: a customer balance beyond the integer range is refused" "0|50000 / $state1" \
    "$(q "SELECT code, balance FROM xf_app_partner_mileagetocustomer(10, 1001, 104, 1000)") / $(mileage_state)"
expect "mileage: one point beyond the integer range is refused" "0|50000 / $state1" \
    "$(q "SELECT code, balance FROM xf_app_partner_mileagetocustomer(10, 1001, 104, 648)") / $(mileage_state)"
expect "mileage: a customer balance of exactly the integer limit is accepted" "1|48706 / 2147483647" \
    "$(q "SELECT code, balance FROM xf_app_partner_mileagetocustomer(10, 1001, 104, 647)") / $(
       q "SELECT mileage FROM customers WHERE customer_no = 104")"

# Two transfers at once: the first holds its transaction open after transferring, until the
# second is seen waiting for it; the second must then see the lowered balance. Each alone would be
# affordable, both not.
reset_db
q "UPDATE partners SET mileage = 1000 WHERE partner_id = 1001" >/dev/null
transfers0="$(q "SELECT count(*) FROM mileage_transfers")"
# session_where STATE-CONDITION QUERY-PATTERN: waits (up to 10 s) until one other session is so.
session_where() {
    for _ in $(seq 200); do
        [ "$(q "SELECT count(*) FROM pg_stat_activity
                 WHERE $1 AND query LIKE '$2' AND pid <> pg_backend_pid()")" = 1 ] && return 0
        sleep 0.05
    done
    return 1
}
mkfifo "$TMP/first.sql"
su_psql -qAt -v ON_ERROR_STOP=1 <"$TMP/first.sql" >"$TMP/first" 2>&1 &
first_pid=$!
trap '' PIPE # should the first session have ended early, its checks fail, not the whole run
exec 8>"$TMP/first.sql"
printf '%s\n' "BEGIN;" "SELECT code FROM xf_app_partner_mileagetocustomer(10, 1001, 101, 300);" >&8
session_where "state = 'idle in transaction'" '%mileagetocustomer(10, 1001, 101, 300)%'
q "SELECT code, balance FROM xf_app_partner_mileagetocustomer(10, 1001, 102, 300)" >"$TMP/second" 8>&- &
second_pid=$!
waited=no
session_where "wait_event_type = 'Lock'" '%mileagetocustomer(10, 1001, 102, 300)%' && waited=yes
printf '%s\n' "COMMIT;" >&8
exec 8>&-
trap - PIPE
wait "$first_pid" "$second_pid"
expect "mileage at once: the first transfer is done" "1" "$(head -n 1 "$TMP/first")"
expect "mileage at once: the second waits for the first" "yes" "$waited"
expect "mileage at once: the second waits, then is refused on the new balance" "-4|400" "$(cat "$TMP/second")"
expect "mileage at once: the shop is not overdrawn, one transfer stored" "400|$((transfers0 + 1))" \
    "$(q "SELECT (SELECT mileage FROM partners WHERE partner_id = 1001), (SELECT count(*) FROM mileage_transfers)")"

# --- mileage lists ----------------------------------------------------------------------------------------

reset_db
expect "shop mileage list: all entries, newest first, chained" "7|52000|50000|고객적립|t|50000" \
    "$(q "WITH r AS (SELECT * FROM xf_partner_mileage_list_partnerweb(10, 1001, 0, $TODAY + 1))
          SELECT (SELECT count(*) FROM r), f.bal_before, f.bal_after, f.info,
                 (SELECT bool_and(logged_at <= lag_at) FROM (SELECT logged_at, lag(logged_at, 1, logged_at) OVER () AS lag_at FROM r) x),
                 (SELECT sum(bal_after - bal_before) FROM r)
            FROM (SELECT * FROM r LIMIT 1) f")"
expect "shop mileage list: today's range holds today's transfer only" "52000|50000" \
    "$(q "SELECT bal_before, bal_after FROM xf_partner_mileage_list_partnerweb(10, 1001, $TODAY, $TODAY + 1)")"
expect "shop mileage list: a range ending before it starts is empty" "0" \
    "$(q "SELECT count(*) FROM xf_partner_mileage_list_partnerweb(10, 1001, $TODAY + 1, $TODAY)")"
q "INSERT INTO partner_mileage_log (partner_id, logged_at, bal_before, bal_after, info, memo)
   VALUES (1001, '2017-05-10 12:00', 100, 90, '조정', 'test entry'),
          (1001, '2017-05-11 00:00', 90, 80, '조정', 'next day')" >/dev/null
expect "shop mileage list: the five columns, time as a day count" "100|90|조정|42863.5|test entry" \
    "$(q "SELECT * FROM xf_partner_mileage_list_partnerweb(10, 1001, 42863, 42864)")"
expect "shop mileage list: another group lists nothing" "0" \
    "$(q "SELECT count(*) FROM xf_partner_mileage_list_partnerweb(20, 1001, 0, $TODAY + 1)")"

q "SELECT * FROM xf_app_partner_mileagetocustomer(10, 1002, 202, 100)" >/dev/null
expect "transfer list: the shop's transfers only, as customer entries" \
    "jung_sw,kimcs,choi.mj,park77,lee_yh,kimcs" \
    "$(q "SELECT string_agg(info, ',') FROM xf_partner_mileagetocustomer_list_partnerweb(10, 1001, 0, $TODAY + 1)")"
expect "transfer list: before, after, customer, day count, memo" "0|1000|jung_sw|t|정수원 적립 1,000P (가맹점 차감 2,000P)" \
    "$(q "SELECT bal_before, bal_after, info, logged_at >= $TODAY, memo
            FROM xf_partner_mileagetocustomer_list_partnerweb(10, 1001, $TODAY, $TODAY + 1)")"
expect "transfer list: the other shop sees its own transfer" "sea_lover" \
    "$(q "SELECT string_agg(info, ',') FROM xf_partner_mileagetocustomer_list_partnerweb(10, 1002, 0, $TODAY + 1)")"
q "WITH t AS (INSERT INTO mileage_transfers (partner_id, customer_no, points, shop_points, done_at)
              VALUES (1001, 101, 10, 20, '2017-05-10 12:00'), (1001, 101, 10, 20, '2017-05-11 00:00')
              RETURNING transfer_no, done_at)
   INSERT INTO customer_mileage_log (customer_no, partner_id, logged_at, bal_before, bal_after, info, memo, transfer_no)
   SELECT 101, 1001, done_at, 0, 10, 'kimcs', to_char(done_at, 'DD HH24:MI'), transfer_no FROM t" >/dev/null
expect "transfer list: days p_from .. p_to - 1, midnight of p_to left out" "10 12:00" \
    "$(q "SELECT string_agg(memo, ',') FROM xf_partner_mileagetocustomer_list_partnerweb(10, 1001, 42863, 42864)")"

# --- xf_Partner_Coupon_List_Get_PartnerWeb --------------------------------------------------------------

reset_db
expect "coupons: current first, then not yet valid, then used and expired" \
    "사용가능,사용가능,사용가능,사용전,사용완료,기간만료,기간만료" \
    "$(q "SELECT string_agg(state, ',') FROM xf_partner_coupon_list_get_partnerweb(10, 1001)")"
q "INSERT INTO coupons (partner_id, code, name, content, terms, note, issuer, starts_at, ends_at)
   VALUES (1001, 'C-1', '이름', '내용', '조건', '비고', '발행', '2017-05-10 00:00', '2017-05-10 18:00')" >/dev/null
expect "coupons: the eleven columns" "1001|42863|42863.75|C-1|내용|이름|조건|비고|발행|기간만료" \
    "$(q "SELECT shop_id, starts_at, ends_at, code, content, name, terms, note, issuer, state
            FROM xf_partner_coupon_list_get_partnerweb(10, 1001) WHERE code = 'C-1'")"
expect "coupons: eleven columns per row" "11" \
    "$(q "SELECT count(*) FROM information_schema.parameters WHERE specific_name LIKE 'xf_partner_coupon_list_get_partnerweb%' AND parameter_mode = 'OUT'")"
expect "coupons: another group lists nothing" "0" "$(q "SELECT count(*) FROM xf_partner_coupon_list_get_partnerweb(20, 1001)")"
expect "coupons: the other shop lists its own" "KD-WELCOME-1002" \
    "$(q "SELECT string_agg(code, ',') FROM xf_partner_coupon_list_get_partnerweb(10, 1002)")"

# --- demo data follows the calendar ---------------------------------------------------------------------

reset_db
q "UPDATE demo_meta SET base_date = base_date - 3;
   UPDATE orders SET ordered_at = ordered_at - interval '3 days', ended_at = ended_at - interval '3 days'" >/dev/null
expect "demo: a copy made days later moves the demo to today" "0 / 3 / 12" \
    "$(q "SELECT count(*) FROM xf_partner_todayorderget_partnerweb(10, 1001, 255)") / $(
       q "SELECT keld.demo_rebase()") / $(
       q "SELECT count(*) FROM xf_partner_todayorderget_partnerweb(10, 1001, 255)")"
reset_db
# As if the template was written late yesterday and copied today before that time of day: a plain
# day shift would put today's demo orders ahead of now, above every order placed after the copy.
q "UPDATE demo_meta SET base_date = current_date - 1, built_at = current_date - interval '1 minute';
   UPDATE orders SET ordered_at = ordered_at + (current_date - interval '1 minute' - now()),
                     ended_at = ended_at + (current_date - interval '1 minute' - now())" >/dev/null
expect "demo: a copy made next day before the template's time of day keeps today's orders in the past" "1 / 12 / t / t" \
    "$(q "SELECT keld.demo_rebase()") / $(
       q "SELECT count(*) FROM xf_partner_todayorderget_partnerweb(10, 1001, 255)") / $(
       q "SELECT bool_and(ordered_at <= now() AND coalesce(ended_at, ordered_at) <= now()) FROM orders") / $(
       q "SELECT bool_and(ended_at >= ordered_at) FROM orders WHERE ended_at IS NOT NULL")"
reset_db
expect "demo: today's orders of the demo shop cover every state" "0,1,2,3,4,5,6,7,8" \
    "$(q "SELECT string_agg(DISTINCT state::text, ',') FROM xf_partner_todayorderget_partnerweb(10, 1001, 255)")"
expect "demo: the demo shop's past orders end in every final state over six months" "6,7,8 / t" \
    "$(q "SELECT string_agg(DISTINCT state::text, ',') FROM xf_partner_orderlistget_partnerweb(10, 1001, $TODAY - 183, $TODAY, 0)") / $(
       q "SELECT count(DISTINCT date_trunc('month', ordered_at)) >= 6 FROM orders WHERE partner_id = 1001 AND ordered_at < current_date")"
expect "demo: coupons with a name and a content near their limits, a shop of four digits" "61 / 250 / 1,001" \
    "$(q "SELECT max(length(name)) FROM xf_partner_coupon_list_get_partnerweb(10, 1001)") / $(
       q "SELECT max(length(content)) FROM xf_partner_coupon_list_get_partnerweb(10, 1001)") / $(
       q "SELECT DISTINCT thousands(shop_id) FROM xf_partner_coupon_list_get_partnerweb(10, 1001)")"

# --- the client role --------------------------------------------------------------------------------------

reset_db
expect "client role: may call the procedures" "106" "$(client_q "SELECT version FROM xf_versionget('KELD')")"
expect "client role: may call the test echo" "it's" "$(client_q "SELECT * FROM xf_test_echo('it''s')")"
while IFS='|' read -r name sql; do
    check expect_match "client role may not: $name" "permission denied" "$sql"
done <<'EOF'
read a table|SELECT count(*) FROM keld.partners
change a table|UPDATE keld.partners SET mileage = 999999
call an internal function|SELECT * FROM keld.transfer_mileage(10, 1001, 101, 1, now())
call pgcrypto|SELECT keld.crypt('a', 'b')
create a table|CREATE TABLE public.mine (i integer)
EOF
run_checks client_psql
expect "client role: may execute exactly the procedures and the test functions" "15" \
    "$(q "SELECT count(*) FROM pg_proc WHERE pronamespace = 'public'::regnamespace AND has_function_privilege('Narev', oid, 'EXECUTE')")"
expect "procedures: all eleven run as owner with a fixed search_path" "11" \
    "$(q "SELECT count(*) FROM pg_proc WHERE pronamespace = 'public'::regnamespace AND proname LIKE 'xf\\_%' AND proname NOT LIKE 'xf\\_test\\_%'
          AND prosecdef AND array_to_string(proconfig, ',') LIKE 'search_path=%'")"
expect_match "client role: a wrong password is refused" "password authentication failed" \
    "$(CLIENT_PWD=wrong client_q "SELECT 1")"
log_lines="$(wc -l <"$DIR/pg.log")"
client_q "SELECT * FROM xf_login_check_partner('demoshop', 'Canary-7745', 'surplus')" >/dev/null
expect "a failing call leaves its arguments out of the server's log" "0" \
    "$(tail -n +"$((log_lines + 1))" "$DIR/pg.log" | grep -c 'Canary-7745')"

# --- what a session carries, and logins bound to one shop ------------------------------------------------

# Every procedure once for each of the group's two shops, as the given login: one line per call,
# "ok" for a list that was read, the code of a write (with the text when it is not 1), column 1 of
# a sign-in, or the SQLSTATE and text of an error. Each call runs in a subtransaction of its own.
# The first and last lines are what the session carries (settings, temporary objects, locks).
calls_as() {
    local login="$1" pwd="$2" order_1001 order_1002
    # The order each shop cancels: its newest one still received.
    order_1001="$(q "SELECT max(order_no) FROM orders WHERE partner_id = 1001 AND state = 0")"
    order_1002="$(q "SELECT max(order_no) FROM orders WHERE partner_id = 1002 AND state = 0")"
    sed "s/@ORDER_1001@/$order_1001/; s/@ORDER_1002@/$order_1002/" <<'EOF' |
SELECT carried FROM xf_test_session();
DO $$
DECLARE
    shop integer;
    call text;
    answer text;
BEGIN
    FOREACH shop IN ARRAY ARRAY[1001, 1002] LOOP
        FOREACH call IN ARRAY ARRAY[
            'SELECT ''ok'' FROM (SELECT count(*) FROM xf_partner_todayorderget_partnerweb(10, $1, 255)) x',
            'SELECT ''ok'' FROM (SELECT count(*) FROM xf_partner_orderlistget_partnerweb(10, $1, 0, 99999, 0)) x',
            'SELECT ''ok'' FROM (SELECT count(*) FROM xf_app_partner_user_search_partnerweb(10, $1, ''0'')) x',
            'SELECT ''ok'' FROM (SELECT count(*) FROM xf_partner_mileagetocustomer_list_partnerweb(10, $1, 0, 99999)) x',
            'SELECT ''ok'' FROM (SELECT count(*) FROM xf_partner_mileage_list_partnerweb(10, $1, 0, 99999)) x',
            'SELECT ''ok'' FROM (SELECT count(*) FROM xf_partner_coupon_list_get_partnerweb(10, $1)) x',
            'SELECT concat_ws('' '', code, nullif(message, ''접수 되었습니다.'')) FROM xf_app_customer_orderset(10, $1,
                 ''0518081234'', ''서면로 68'', '''', 4059200, 2157700, 1, 1, '''', 0, 0, 0)',
            'SELECT concat_ws('' '', code, nullif(message, ''오더가 취소되었습니다.'')) FROM xf_orderdel_partnerweb(10, $1,
                 CASE $1 WHEN 1001 THEN @ORDER_1001@ ELSE @ORDER_1002@ END)',
            'SELECT concat_ws('' '', code, CASE WHEN code <> 1 THEN message || '' '' || balance END)
               FROM xf_app_partner_mileagetocustomer(10, $1, CASE $1 WHEN 1001 THEN 101 ELSE 201 END, 10)',
            'SELECT result FROM xf_login_check_partner(CASE $1 WHEN 1001 THEN ''demoshop'' ELSE ''gwangan'' END, ''demo1234'')'
        ] LOOP
            BEGIN
                EXECUTE call INTO answer USING shop;
            EXCEPTION WHEN OTHERS THEN
                answer := SQLSTATE || ' ' || SQLERRM;
            END;
            RAISE NOTICE '%: %', shop, answer;
        END LOOP;
    END LOOP;
END
$$;
SELECT carried FROM xf_test_session();
EOF
        PGPASSWORD="$pwd" PGCLIENTENCODING=UTF8 PGCONNECT_TIMEOUT=5 \
            "$PSQL" -X -qAt -v ON_ERROR_STOP=1 -h 127.0.0.1 -p "$PORT" -U "$login" -d DriverNV 2>&1 |
        sed 's/^NOTICE:  //'
}

# What a call for shop 1002 could change: its orders, balance and ledgers.
shop_1002_state() {
    q "SELECT (SELECT string_agg(order_no || ':' || state, ',' ORDER BY order_no) FROM orders WHERE partner_id = 1002)
           || ' / ' || (SELECT mileage FROM partners WHERE partner_id = 1002)
           || ' / ' || (SELECT count(*) FROM partner_mileage_log WHERE partner_id = 1002)
           || ' / ' || (SELECT count(*) FROM customer_mileage_log WHERE partner_id = 1002)"
}

# expected_calls CARRIED ANSWER... : the lines calls_as prints when every call gives its answer.
expected_calls() {
    local carried="$1" shop answer
    shift
    printf '%s\n' "$carried"
    for shop in 1001 1002; do
        for answer in "${@:1:10}"; do
            echo "$shop: $answer"
        done
        shift 10
    done
    printf '%s' "$carried"
}

# A login of its own, created afresh (a cluster kept from earlier runs may hold an older one),
# with the client's rights.
new_login() {
    q "DROP ROLE IF EXISTS $1; CREATE ROLE $1 LOGIN PASSWORD '$2'; GRANT keld_client TO $1" >/dev/null
}

# A call of the mileage transfer for shop 1001 as a login: its code, or the error.
transfer_as() {
    PGPASSWORD="$2" PGCONNECT_TIMEOUT=5 "$PSQL" -X -qAt -h 127.0.0.1 -p "$PORT" -U "$1" -d DriverNV \
        -c "SELECT code FROM xf_app_partner_mileagetocustomer(10, 1001, 101, 10)" 2>&1
}

reset_db
REFUSAL='이 데이터베이스 계정으로는 다른 가맹점의 업무를 할 수 없습니다.'
REFUSED_ALL=("42501 $REFUSAL" "42501 $REFUSAL" "42501 $REFUSAL" "42501 $REFUSAL" "42501 $REFUSAL"
             "42501 $REFUSAL" "-5 $REFUSAL" "-5 $REFUSAL" "-5 $REFUSAL 0" "$REFUSAL")
new_login shop_1001 bound-1001
q "SELECT keld.bind_login('shop_1001', 1001)" >/dev/null
state_1002="$(shop_1002_state)"
bound="$(calls_as shop_1001 bound-1001)"
expect "bound login: its own shop as today, another shop refused with code and text, no session state left" \
    "$(expected_calls "${bound%%$'\n'*}" ok ok ok ok ok ok 1 1 1 1001 "${REFUSED_ALL[@]}")" \
    "$bound"
expect "bound login: nothing of the other shop changed" "$state_1002" "$(shop_1002_state)"
reset_db
shared="$(calls_as Narev "$CLIENT_PWD")"
expect "shared login: acts for every shop as today, no session state left" \
    "$(expected_calls "${shared%%$'\n'*}" ok ok ok ok ok ok 1 1 1 1001 ok ok ok ok ok ok 1 1 1 "$BAD")" \
    "$shared"

# A login that is neither shared nor bound as the role it is now acts for no shop and changes
# nothing: name | SQL (as superuser) that makes shop_1001 so, after it was made and bound to 1001.
while IFS='|' read -r name sql; do
    reset_db
    new_login shop_1001 bound-1001
    q "SELECT keld.bind_login('shop_1001', 1001); $sql" >/dev/null
    before="$(mileage_state) / $(q "SELECT string_agg(order_no || ':' || state, ',' ORDER BY order_no) FROM orders")"
    refused="$(calls_as shop_1001 bound-1001)"
    expect "refused login ($name): every shop refused with code and text" \
        "$(expected_calls "${refused%%$'\n'*}" "${REFUSED_ALL[@]}" "${REFUSED_ALL[@]}")" "$refused"
    expect "refused login ($name): nothing changed" "$before" \
        "$(mileage_state) / $(q "SELECT string_agg(order_no || ':' || state, ',' ORDER BY order_no) FROM orders")"
done <<'EOF'
never bound|SELECT keld.bind_login('shop_1001', NULL); DROP ROLE shop_1001; CREATE ROLE shop_1001 LOGIN PASSWORD 'bound-1001'; GRANT keld_client TO shop_1001
dropped and created again|DROP ROLE shop_1001; CREATE ROLE shop_1001 LOGIN PASSWORD 'bound-1001'; GRANT keld_client TO shop_1001
binding removed|SELECT keld.bind_login('shop_1001', NULL)
another role renamed to the bound name|ALTER ROLE shop_1001 RENAME TO shop_1001_old; DROP ROLE IF EXISTS shop_other; CREATE ROLE shop_other LOGIN PASSWORD 'bound-1001'; GRANT keld_client TO shop_other; ALTER ROLE shop_other RENAME TO shop_1001
EOF
q "DROP ROLE IF EXISTS shop_1001_old" >/dev/null

reset_db
new_login shop_1001 bound-1001
q "SELECT keld.bind_login('shop_1001', 1001); ALTER ROLE shop_1001 RENAME TO shop_renamed" >/dev/null
expect "bound login: renamed, it is refused under its new name" "-5" "$(transfer_as shop_renamed bound-1001)"
q "ALTER ROLE shop_renamed RENAME TO shop_1001; SELECT keld.bind_login('shop_1001', 1001)" >/dev/null
expect "bound login: bound again by the operator, it acts for its shop" "1" "$(transfer_as shop_1001 bound-1001)"
expect_match "bind_login: a shared login cannot be bound" "Narev is shared" \
    "$(q "SELECT keld.bind_login('Narev', 1001)")"
expect "shared logins: the client's login only" "Narev" "$(q "SELECT string_agg(login, ',') FROM shared_logins")"

# The rights belong to a role no one logs in as; the logins are members of that role only.
expect "rights role: cannot log in, is a member of nothing" "f|0" \
    "$(q "SELECT rolcanlogin, (SELECT count(*) FROM pg_auth_members WHERE member = r.oid) FROM pg_roles r
           WHERE rolname = 'keld_client'")"
expect "logins: members of the rights role only, no login a member of another" \
    "Narev:keld_client;shop_1001:keld_client" \
    "$(q "SELECT r.rolname || ':' || string_agg(g.rolname, ',' ORDER BY g.rolname)
            FROM pg_auth_members m JOIN pg_roles r ON r.oid = m.member JOIN pg_roles g ON g.oid = m.roleid
           WHERE r.rolname IN ('Narev', 'shop_1001') OR g.rolcanlogin
           GROUP BY r.rolname ORDER BY r.rolname")"

# A pooled connection keeps showing its last statement while it idles: here a sign-in of the
# shared login in a session that stays open. A shop's login sees no other login's statements.
PGPASSWORD="$CLIENT_PWD" PGCLIENTENCODING=UTF8 "$PSQL" -X -qAt -h 127.0.0.1 -p "$PORT" -U Narev -d DriverNV \
    -c "SELECT result FROM xf_login_check_partner('demoshop', 'Canary-4471')" -c '\! sleep 20' >/dev/null 2>&1 &
idle_pid=$!
for _ in $(seq 50); do
    [ "$(q "SELECT count(*) FROM pg_stat_activity WHERE usename = 'Narev' AND state = 'idle'
              AND query LIKE '%Canary-4471%'")" = 1 ] && break
    sleep 0.2
done
expect "activity: the superuser sees the shared login's idle session and its last statement" "1" \
    "$(q "SELECT count(*) FROM pg_stat_activity WHERE usename = 'Narev' AND query LIKE '%Canary-4471%'")"
expect "activity: a shop's login sees no other login's statements" "<insufficient privilege> / 0" \
    "$(PGPASSWORD=bound-1001 PGCONNECT_TIMEOUT=5 "$PSQL" -X -qAt -h 127.0.0.1 -p "$PORT" -U shop_1001 -d DriverNV \
        -c "SELECT string_agg(DISTINCT query, ',') FROM pg_stat_activity WHERE usename = 'Narev'" \
        -c "SELECT count(*) FROM pg_stat_activity
             WHERE usename IS DISTINCT FROM current_user AND query IS DISTINCT FROM '<insufficient privilege>'" \
        2>&1 | paste -sd'/' | sed 's|/| / |')"
kill "$idle_pid" 2>/dev/null
wait "$idle_pid" 2>/dev/null

# --- through ODBC -----------------------------------------------------------------------------------------

if command -v isql >/dev/null; then
    odbc() {
        printf '%s\n' "$1" | ODBCSYSINI="$DIR" ODBCINI="$DIR/odbc.ini" \
            isql -k "$(cat "$DIR/connection.txt")" -b -d'|' 2>&1 | tr -d '\r'
    }
    expect_match "odbc: the call escape reaches the procedure" '^106\|[0-9]{5}\.[0-9]+\|1\.0\.0\.4$' \
        "$(odbc "{ call xf_VersionGet('KELD')}")"
    expect_match "odbc: sign-in as the demo shop" '^1001\|서면 한우마을\|' \
        "$(odbc "{ call xf_Login_Check_Partner('demoshop','demo1234')}")"
    expect "odbc: a quoted text comes back whole" "a'b)}{ call x()}\\?" \
        "$(odbc "{ call xf_test_echo('a''b)}{ call x()}\\?')}")"
else
    fail "odbc checks: isql not found (install unixodbc)"
fi

# --- the cluster script -----------------------------------------------------------------------------------

Q_VIA_REFDB=1 # "scripts/refdb psql" is checked too

q "UPDATE versions SET version = 1" >/dev/null
# A shop's login given its rights the way once advised: as a member of the shared login.
q "DROP ROLE IF EXISTS shop_old; CREATE ROLE shop_old LOGIN; GRANT \"Narev\" TO shop_old" >/dev/null
"$REFDB" start "$DIR" "$PORT" --test || fail "start on a running cluster"
expect "start on a running cluster resets the database" "106" "$(q "SELECT version FROM versions")"
expect "start makes a member of the shared login a member of the rights role instead" "keld_client" \
    "$(q "SELECT string_agg(g.rolname, ',') FROM pg_auth_members m JOIN pg_roles g ON g.oid = m.roleid
           WHERE m.member = 'shop_old'::regrole")"
q "DROP ROLE shop_old" >/dev/null

q "UPDATE versions SET version = 2" >/dev/null
"$REFDB" pause "$DIR" || fail "pause"
expect_match "pause: the server takes the connection but answers nothing" "timeout expired" \
    "$(PGPASSFILE="$DIR/superuser.pgpass" PGCONNECT_TIMEOUT=2 "$PSQL" -X -h 127.0.0.1 -p "$PORT" -U postgres \
        -d DriverNV -c "SELECT 1" 2>&1)"
expect_match "reset of a paused server explains itself" "paused" "$("$REFDB" reset "$DIR" 2>&1)"
"$REFDB" resume "$DIR" || fail "resume"
expect "resume: the data is kept" "2" "$(q "SELECT version FROM versions")"
"$REFDB" pause "$DIR" || fail "pause again"
"$REFDB" stop "$DIR" || fail "stop of a paused server"
"$REFDB" resume "$DIR" || fail "resume of a stopped server"
expect "resume starts a stopped server" "2" "$(q "SELECT version FROM versions")"

"$REFDB" start "$DIR" "$PORT" || fail "start without --test"
expect "start without --test leaves out the test functions" "0" "$(q "SELECT count(*) FROM pg_proc WHERE proname = 'xf_test_echo'")"
"$REFDB" start "$DIR" "$PORT" --test || fail "start with --test again"
expect "start with --test brings them back" "1" "$(q "SELECT count(*) FROM pg_proc WHERE proname = 'xf_test_echo'")"

"$REFDB" stop "$DIR"
expect "stop twice is fine" "0" "$("$REFDB" stop "$DIR" >/dev/null 2>&1; echo $?)"
expect_match "reset of a stopped cluster explains itself" "not running" "$("$REFDB" reset "$DIR" 2>&1)"

if [ "$(id -u)" -eq 0 ]; then
    chmod 711 "$TMP"
    mkdir -m 700 "$TMP/closed"
    expect_match "start below a folder closed to postgres explains itself" "cannot reach .*closed is not searchable" \
        "$("$REFDB" start "$TMP/closed/db" "$PORT" 2>&1)"
fi

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
