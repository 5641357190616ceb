#pragma once
// What the update server allows a connection, so that slow or idle clients cannot hold it for the
// others. A connection over a limit is ended. One beyond a cap takes the place of an idle or slow
// connection (Displacement.h), or is closed as soon as it arrives when there is none to displace.
#include <QtGlobal>

namespace keld::update {

struct ServerLimits
{
    int requestMs = 5000;       // the whole 8-byte request, counted from the connect
    qint64 minRate = 4096;      // bytes a second the client must take while the file goes out,
    int rateWindowMs = 30000;   // averaged over this window, after a first window of grace
    int connectionMs = 3600000; // everything, from the connect to the close
    int stallMs = 20000;        // while the file goes out, without the client taking any of it
    int lingerMs = 10000;       // after the last byte, for the client to close
    int perAddress = 16;        // connections at once from one address
    qint64 slowRate = 131072;   // below this (bytes a second over the rate window) a connection
                                // counts as slow when room is made; 0: only by taking nothing
    int maxConnections = 1000;  // connections at once in all
};

} // namespace keld::update
