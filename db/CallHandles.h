#pragma once
// The ODBC handles the calls connect through. A call takes a connection handle, connects it, and
// gives it back disconnected; the next call connects it again. Handles are allocated once and kept
// for the life of the process, with one environment for all of them: the driver manager (unixODBC
// 2.3.11) opens character converters for every new handle and never closes them, about 19 KiB a
// handle, which a counter making thousands of calls a day would otherwise pile up. There are never
// more connection handles than calls that were open at one time.
#include "db/Odbc.h"

namespace keld {

// The environment of every call (ODBC 3), allocated by the first call after the pooling switch
// was set (SetUpConnectionPooling). Null when the driver manager refuses one; the next call tries
// again.
SQLHENV CallEnvironment(bool pooling);

// A connection handle on the call environment that is not connected: one given back earlier, or
// a new one. Null when none can be allocated.
SQLHDBC TakeConnectionHandle(SQLHENV env);

// Gives back a handle taken above that is not connected (disconnected, or its connect failed).
void GiveBackConnectionHandle(SQLHDBC dbc);

} // namespace keld
