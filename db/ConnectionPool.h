#pragma once
// Connection reuse through the ODBC driver manager. CDbQuery still connects and disconnects for
// every call; with pooling on, the driver manager keeps a released connection and hands it back
// to the next connect with the same connection string.
#ifdef _WIN32
#include <windows.h>
#endif
#include <sql.h>

namespace keld {

// Switches the driver manager's pooling on or off for the whole process. Only the first call acts,
// and it must come before the process allocates its first environment handle. (The Windows driver
// manager follows this switch; unixODBC ignores it and pools when its odbcinst.ini says
// "Pooling = Yes".)
void SetUpConnectionPooling(bool on);

// A pooled connection can die while it waits in the pool (the server restarted, the network
// dropped it, an operator ended the session). The pool asks the driver before it hands one out,
// but the driver answers from what it last saw, so the call that gets it would fail although a
// fresh connection would work. A connection is therefore tried with a trivial statement before
// it is used, unless it came back to the pool less than 100 ms ago with the same query timeout (a
// series of calls, which would otherwise pay a round trip each). psqlODBC sends a changed timeout
// to the server before the statement, and a connection that turns out dead there is not marked
// dead: the pool would go on handing it out. So the try runs with the timeout the connection last
// ran with (a new connection: the calls' own), and a changed timeout reaches the server only over
// a connection that has just answered. force tries a connection in any case.
enum class Liveness
{
    Alive,
    Dead,   // failed at once: drop it (DropLostConnection)
    Silent, // no answer within waitSeconds: the server hangs (the connection was cut)
};
Liveness CheckConnection(SQLHDBC dbc, int queryTimeout, int waitSeconds, bool force);

// Takes a connection found lost out of use and frees what it holds. One whose driver knows it is
// dead (SQL_ATTR_CONNECTION_DEAD) is disconnected: the pool asks that of every connection it
// meets before it hands one out and closes a dead one (unixODBC 2.3.11's search of its pool; the
// Windows driver manager does the same). One the driver still takes for alive must not go back to
// the pool, which would hand it out again: at most kKeptLost of them are kept, connected; beyond
// that the oldest goes back all the same, where a connect that meets it tries it first and finds it
// dead. Returns the handle that is now disconnected, for the stock of handles, or null.
[[nodiscard]] SQLHDBC DropLostConnection(SQLHDBC dbc);
constexpr int kKeptLost = 8;

// Notes that the connection goes back to the pool now, after a call with that query timeout.
void NoteReleased(SQLHDBC dbc, int queryTimeout);

} // namespace keld
