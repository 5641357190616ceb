#pragma once
// The two questions asked around a read server, in PostgreSQL's terms: the primary's WAL position
// after a write, and how far the read server has replayed and how far behind it is. Each is one
// statement on a connection the call already holds, bounded like a call; a server that is not
// PostgreSQL answers neither (the caller then goes by time).
#include "db/Odbc.h"
#include "db/ReadRoute.h"

namespace keld {

// The primary's WAL position now (everything written before it is in the WAL up to there); 0 when
// it gives none. lost: the connection failed or the answer did not come in time; unknown: the
// server does not know the statement (it is not PostgreSQL).
WalPosition AskWritePosition(SQLHDBC dbc, int queryTimeout, bool* lost, bool* unknown);

// The read server's replay state; answered is false when it gives none: failed then says whether
// the read server failed (the connection lost, no answer in time, another error) or does not know
// the statement (it is not PostgreSQL, so it cannot say).
ReplayAnswer AskReplayState(SQLHDBC dbc, int queryTimeout, bool* failed);

} // namespace keld
