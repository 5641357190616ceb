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
// it is used, unless it came back to the pool less than 100 ms ago (a series of calls, which
// would otherwise pay a round trip each). The try runs with the calls' own query timeout: psqlODBC
// sends that timeout to the server whenever it changes, and a change sent over a dead connection
// leaves the connection looking alive to the pool for good; a new connection is tried as well, so
// that its timeout is set while it is certainly alive. force tries a connection in any case.
enum class Liveness
{
    Alive,
    Dead,   // failed at once: keep it until a live one is found, then retire it
    Silent, // no answer within waitSeconds: the server hangs
};
Liveness CheckConnection(SQLHDBC dbc, int queryTimeout, int waitSeconds, bool force);

// Takes a connection found dead out of use for the rest of the process. Disconnecting it would
// not close it: unixODBC puts every released connection back into its pool and hands it out again
// without asking whether it died (and psqlODBC, asked through SQL_ATTR_CONNECTION_DEAD, often says
// it did not), so every later connect would meet it again, one more after each restart of the
// server, and past the attempts a connect makes one would be used. The handle stays allocated and
// connected for the life of the process.
void RetireDeadConnection(SQLHDBC dbc);

// Notes that the connection goes back to the pool now.
void NoteReleased(SQLHDBC dbc);

} // namespace keld
