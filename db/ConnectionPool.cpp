/*
 * Decides whether a connection can be used, and keeps the records this needs. NoteReleased stamps
 * the driver's own handle with the time of release; CheckConnection skips its probe while that
 * stamp is fresh and otherwise runs a one-row query to its end. The stamps and the retired
 * connections have a mutex each and last as long as the process.
 */
#include "db/ConnectionPool.h"

#include "db/WaitLimit.h"

#include <sqlext.h>

#include <chrono>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace keld {

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kJustReleased = std::chrono::milliseconds(100);
constexpr auto kForgetAfter = std::chrono::minutes(30); // the pool closes idle ones long before

// When each physical connection (the driver's own handle, which the pool keeps) was last released.
struct Released
{
    std::mutex mutex;
    std::map<SQLULEN, Clock::time_point> at;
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

bool JustReleased(SQLHDBC dbc)
{
    const SQLULEN handle = DriverHandle(dbc);
    Released& released = TheReleased();
    std::lock_guard lock(released.mutex);
    const auto it = released.at.find(handle);
    return it != released.at.end() && Clock::now() - it->second < kJustReleased;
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
    if (!force && JustReleased(dbc))
        return Liveness::Alive;
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt)))
        return Liveness::Dead;
    SQLSetStmtAttr(stmt, SQL_ATTR_QUERY_TIMEOUT,
                   reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(queryTimeout)), SQL_IS_UINTEGER);
    SQLWCHAR probe[] = {u'S', u'E', u'L', u'E', u'C', u'T', u' ', u'1', 0};
    bool answered = false;
    bool silent = false;
    {
        const WaitLimit limit(waitSeconds);
        SQLRETURN rc = SQLExecDirectW(stmt, probe, SQL_NTS);
        if (SQL_SUCCEEDED(rc)) {
            // Reading on until SQL_NO_DATA shows that the whole answer arrived; an error in the
            // middle of the fetch leaves answered false.
            do
                rc = SQLFetch(stmt);
            while (SQL_SUCCEEDED(rc));
            answered = rc == SQL_NO_DATA;
        }
        // A failed probe counts as silent only if the wait limit cut it; a failure that came back
        // by itself means dead.
        silent = !answered && limit.Cut();
    }
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    if (answered)
        return Liveness::Alive;
    return silent ? Liveness::Silent : Liveness::Dead;
}

void RetireDeadConnection(SQLHDBC dbc)
{
    static auto* retired = new std::pair<std::mutex, std::vector<SQLHDBC>>; // for the process's life
    std::lock_guard lock(retired->first);
    retired->second.push_back(dbc);
}

// Call this while dbc is still connected: the driver's handle can only be asked for on an open
// connection.
void NoteReleased(SQLHDBC dbc)
{
    const SQLULEN handle = DriverHandle(dbc);
    if (handle == 0)
        return;
    const auto now = Clock::now();
    Released& released = TheReleased();
    std::lock_guard lock(released.mutex);
    released.at[handle] = now;
    // Old stamps are swept only once there are more than 256. Dropping one after 30 minutes
    // changes no result, because it stopped counting after 100 ms.
    if (released.at.size() > 256)
        std::erase_if(released.at, [now](const auto& entry) { return now - entry.second > kForgetAfter; });
}

} // namespace keld
