#pragma once
// One blocking HTTP GET for the geocoding search. The request line carries the target exactly as
// given (percent-escapes are not rewritten), the connection is closed after the answer. The caller's
// thread waits in a local event loop that holds user input back; the whole exchange, from the name
// lookup to the last byte, must end within timeoutMs.
#include "search/GeoData.h"

#include <QByteArray>
#include <QString>

namespace keld {

// baseUrl: "http://host[:port][/prefix]" or "https://...". target: the path and query to send
// (the base URL's path is not added here). On Ok, body holds the answer's body.
GeoStatus HttpGet(const QString& baseUrl, const QByteArray& target, int timeoutMs, qint64 maxBody,
                  QByteArray& body);

} // namespace keld
