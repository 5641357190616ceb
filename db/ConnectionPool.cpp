#include "db/ConnectionPool.h"

#include "db/WaitLimit.h"

#include <sqlext.h>

#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <optional>

namespace keld {

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kJustReleased = std::chrono::milliseconds(100);
constexpr auto kForgetAfter = std::chrono::minutes(30); // the pool closes idle ones long before

// When each physical connection (the driver's own handle, which the pool keeps) was last released,
// and the query timeout its last call ran with.
struct Release
{
    Clock::time_point at;
    int queryTimeout = 0;
};

struct Released
{
    std::mutex mutex;
    std::map<SQLULEN, Release> last;
};

Released& TheReleased()
{
    static auto* released = new Released; // used until the process ends
    return *released;
}

// Gives 0 when the driver manager cannot tell the handle. NoteReleased stores no stamp for 0, so
// such a connection never counts as just released and is probed.
SQLULEN DriverHandle(SQLHDBC dbc)
{
    SQLULEN handle = 0;
    SQLSMALLINT length = 0;
    return SQL_SUCCEEDED(SQLGetInfo(dbc, SQL_DRIVER_HDBC, &handle, sizeof handle, &length)) ? handle : 0;
}

std::optional<Release> LastRelease(SQLULEN handle)
{
    Released& released = TheReleased();
    std::lock_guard lock(released.mutex);
    const auto it = released.last.find(handle);
    return it == released.last.end() ? std::nullopt : std::optional(it->second);
}

void Forget(SQLULEN handle)
{
    Released& released = TheReleased();
    std::lock_guard lock(released.mutex);
    released.last.erase(handle);
}

// Lost connections whose driver does not know they are dead (DropLostConnection).
struct Kept
{
    std::mutex mutex;
    std::deque<SQLHDBC> connections;
};

Kept& TheKept()
{
    static auto* kept = new Kept; // used until the process ends
    return *kept;
}

bool DriverKnowsDead(SQLHDBC dbc)
{
    SQLULEN dead = SQL_CD_FALSE; // a driver may write only 32 bits of it
    return SQL_SUCCEEDED(SQLGetConnectAttr(dbc, SQL_ATTR_CONNECTION_DEAD, &dead, SQL_IS_UINTEGER, nullptr)) &&
           dead == SQL_CD_TRUE;
}

// Disconnects a lost connection; false when the driver manager refuses.
bool Disconnect(SQLHDBC dbc)
{
    return SQL_SUCCEEDED(SQLDisconnect(dbc));
}

} // namespace

void SetUpConnectionPooling(bool on)
{
    static std::once_flag once;
    std::call_once(once, [on] {
        SQLSetEnvAttr(
            SQL_NULL_HENV, SQL_ATTR_CONNECTION_POOLING,
            reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(on ? SQL_CP_ONE_PER_DRIVER : SQL_CP_OFF)),
            SQL_IS_UINTEGER);
    });
}

Liveness CheckConnection(SQLHDBC dbc, int queryTimeout, int waitSeconds, bool force)
{
    const std::optional<Release> last = LastRelease(DriverHandle(dbc));
    if (!force && last && last->queryTimeout == queryTimeout && Clock::now() - last->at < kJustReleased)
        return Liveness::Alive;
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt)))
        return Liveness::Dead;
    const auto tryWith = [&](int timeout) {
        SQLSetStmtAttr(stmt, SQL_ATTR_QUERY_TIMEOUT,
                       reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(timeout)), SQL_IS_UINTEGER);
        SQLWCHAR probe[] = {u'S', u'E', u'L', u'E', u'C', u'T', u' ', u'1', 0};
        const WaitLimit limit(waitSeconds);
        SQLRETURN rc = SQLExecDirectW(stmt, probe, SQL_NTS);
        if (SQL_SUCCEEDED(rc)) {
            do
                rc = SQLFetch(stmt);
            while (SQL_SUCCEEDED(rc));
            SQLFreeStmt(stmt, SQL_CLOSE);
            if (rc == SQL_NO_DATA)
                return Liveness::Alive;
        }
        return limit.Cut() ? Liveness::Silent : Liveness::Dead;
    };
    // First with the timeout in effect on the connection, then, if the calls' differs, once more
    // with theirs, so that the change goes over a connection that has just answered.
    Liveness liveness = tryWith(last ? last->queryTimeout : queryTimeout);
    if (liveness == Liveness::Alive && last && last->queryTimeout != queryTimeout)
        liveness = tryWith(queryTimeout);
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    return liveness;
}

SQLHDBC DropLostConnection(SQLHDBC dbc)
{
    // A new connection may come to have the same driver handle.
    Forget(DriverHandle(dbc));
    if (DriverKnowsDead(dbc) && Disconnect(dbc))
        return dbc;
    SQLHDBC oldest = SQL_NULL_HDBC;
    {
        Kept& kept = TheKept();
        std::lock_guard lock(kept.mutex);
        kept.connections.push_back(dbc);
        if (kept.connections.size() > std::size_t(kKeptLost)) {
            oldest = kept.connections.front();
            kept.connections.pop_front();
        }
    }
    if (oldest && !Disconnect(oldest)) {
        Kept& kept = TheKept();
        std::lock_guard lock(kept.mutex);
        kept.connections.push_front(oldest); // still connected: it cannot be used again, nor freed
        return SQL_NULL_HDBC;
    }
    return oldest;
}

void NoteReleased(SQLHDBC dbc, int queryTimeout)
{
    const SQLULEN handle = DriverHandle(dbc);
    if (handle == 0)
        return;
    const auto now = Clock::now();
    Released& released = TheReleased();
    std::lock_guard lock(released.mutex);
    released.last[handle] = {now, queryTimeout};
    if (released.last.size() > 256)
        std::erase_if(released.last,
                      [now](const auto& entry) { return now - entry.second.at > kForgetAfter; });
}

} // namespace keld
