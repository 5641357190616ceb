#pragma once
// The update server's log: one line at a time on standard output, with the local time.
#include <QString>

class QHostAddress;

namespace keld::update {

void LogLine(const QString& line);
// A client as its log lines name it: "address:port".
QString PeerText(const QHostAddress& address, quint16 port);

} // namespace keld::update
