#include "ServerLog.h"

#include <QDateTime>
#include <QHostAddress>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace keld::update {

void LogLine(const QString& line)
{
    std::fprintf(stdout, "%s %s\n", qUtf8Printable(QDateTime::currentDateTime().toString(Qt::ISODateWithMs)),
                 qUtf8Printable(line));
    std::fflush(stdout);
}

QString PeerText(const QHostAddress& address, quint16 port)
{
    return u"%1:%2"_s.arg(address.toString()).arg(port);
}

} // namespace keld::update
