#include "db/ReplayCheck.h"

#include "db/WaitLimit.h"

#include <QString>

#include <sqlext.h>

namespace keld {

namespace {

// The insert position, not the write position: with asynchronous commit the write's commit record
// may not be written out yet, and a standby that replayed up to the write position would miss it.
constexpr char16_t kPositionSql[] = u"SELECT pg_current_wal_insert_lsn()::text";
// While WAL waits to be replayed, the lag is the age of the last transaction replayed; with none
// waiting the standby is current however long ago that was (a quiet primary).
constexpr char16_t kReplaySql[] =
    u"SELECT pg_is_in_recovery()::int, coalesce(pg_last_wal_replay_lsn()::text, ''), "
    u"(CASE WHEN NOT pg_is_in_recovery() OR pg_last_wal_receive_lsn() IS NOT DISTINCT FROM "
    u"pg_last_wal_replay_lsn() THEN 0 ELSE coalesce(extract(epoch FROM clock_timestamp() - "
    u"pg_last_xact_replay_timestamp()), 1e9) END)::float8";

enum class Outcome
{
    Row,
    Unknown, // the server does not know the statement (SQLSTATE class 42): not PostgreSQL
    Failed,  // any other failure on a live connection
    Lost,    // the connection is gone, or the answer did not come in time
};

// How a failed statement failed: its connection gone (class 08, or the server ended the session),
// the statement unknown to the server (class 42), or otherwise.
Outcome failure(SQLHSTMT stmt)
{
    SQLWCHAR state[6] = {};
    SQLINTEGER native = 0;
    SQLWCHAR text[256];
    SQLSMALLINT length = 0;
    bool unknown = false;
    for (SQLSMALLINT i = 1; i <= 3; ++i) {
        if (!SQL_SUCCEEDED(SQLGetDiagRecW(SQL_HANDLE_STMT, stmt, i, state, &native, text, 256, &length)))
            break;
        const QString code = QString::fromUtf16(reinterpret_cast<const char16_t*>(state));
        if (code.startsWith(QLatin1String("08")) || code.startsWith(QLatin1String("57P0")))
            return Outcome::Lost;
        unknown = unknown || code.startsWith(QLatin1String("42"));
    }
    return unknown ? Outcome::Unknown : Outcome::Failed;
}

// Runs sql on a statement of its own and fetches its one row into what bind bound.
template <class Bind> Outcome askOneRow(SQLHDBC dbc, const char16_t* sql, int queryTimeout, Bind&& bind)
{
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt)))
        return Outcome::Lost;
    SQLSetStmtAttr(stmt, SQL_ATTR_QUERY_TIMEOUT,
                   reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(queryTimeout)), SQL_IS_UINTEGER);
    bind(stmt);
    Outcome outcome = Outcome::Failed;
    {
        const WaitLimit limit(queryTimeout + 1);
        SQLRETURN rc =
            SQLExecDirectW(stmt, const_cast<SQLWCHAR*>(reinterpret_cast<const SQLWCHAR*>(sql)), SQL_NTS);
        if (SQL_SUCCEEDED(rc)) {
            rc = SQLFetch(stmt);
            if (SQL_SUCCEEDED(rc))
                outcome = Outcome::Row;
            while (SQL_SUCCEEDED(rc))
                rc = SQLFetch(stmt);
        }
        if (rc == SQL_ERROR)
            outcome = limit.Cut() ? Outcome::Lost : failure(stmt);
    }
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    return outcome;
}

QString textOf(const SQLWCHAR* buffer, SQLLEN indicator)
{
    if (indicator == SQL_NULL_DATA || indicator < 0)
        return {};
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(buffer));
}

} // namespace

WalPosition AskWritePosition(SQLHDBC dbc, int queryTimeout, bool* lost, bool* unknown)
{
    SQLWCHAR position[32] = {};
    SQLLEN indicator = SQL_NULL_DATA;
    const Outcome outcome = askOneRow(dbc, kPositionSql, queryTimeout, [&](SQLHSTMT stmt) {
        SQLBindCol(stmt, 1, SQL_C_WCHAR, position, sizeof position, &indicator);
    });
    *lost = outcome == Outcome::Lost;
    *unknown = outcome == Outcome::Unknown;
    return outcome == Outcome::Row ? ParseWalPosition(textOf(position, indicator)) : 0;
}

ReplayAnswer AskReplayState(SQLHDBC dbc, int queryTimeout, bool* failed)
{
    SQLINTEGER recovery = 0;
    SQLWCHAR replayed[32] = {};
    double lag = 0;
    SQLLEN i1 = 0, i2 = SQL_NULL_DATA, i3 = 0;
    const Outcome outcome = askOneRow(dbc, kReplaySql, queryTimeout, [&](SQLHSTMT stmt) {
        SQLBindCol(stmt, 1, SQL_C_LONG, &recovery, 0, &i1);
        SQLBindCol(stmt, 2, SQL_C_WCHAR, replayed, sizeof replayed, &i2);
        SQLBindCol(stmt, 3, SQL_C_DOUBLE, &lag, 0, &i3);
    });
    *failed = outcome == Outcome::Lost || outcome == Outcome::Failed;
    ReplayAnswer answer;
    if (outcome != Outcome::Row)
        return answer;
    answer.answered = true;
    answer.inRecovery = recovery != 0;
    answer.replayed = ParseWalPosition(textOf(replayed, i2));
    // A standby that names no replayed position is as far behind as can be.
    answer.lagSeconds = answer.inRecovery && answer.replayed == 0 ? 1e9 : lag;
    return answer;
}

} // namespace keld
